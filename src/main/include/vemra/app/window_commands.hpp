#pragma once
// The window commands: vemra_window_ctl on the calling window and
// vemra_open_window for a further window on the panel's host.

#include <optional>
#include <string>
#include <string_view>

#include "shell/app.hpp"
#include "shell/json.hpp"
#include "shell/result.hpp"
#include "shell/window.hpp"
#include "weburl/url.hpp"

namespace vemra::app {

// The ops of vemra_window_ctl.
enum class WindowOp { Size, Close, Front, Framed, Frameless, Maximize, Fullscreen };

// The op named exactly `name` (whole, case-sensitive), or none.
std::optional<WindowOp> window_op(std::string_view name);

// The inner size op "size" asks for: 1280 by 800 when not given, limited to
// 320..7680 by 240..4320; fractions are kept.
shell::Size window_ctl_size(std::optional<double> width, std::optional<double> height);

// The inner size of a new child window: 1280 by 800 when not given, limited
// to 480..7680 by 360..4320; fractions are kept.
shell::Size child_window_size(std::optional<double> width, std::optional<double> height);

// The label of a child window: the ASCII letters, digits, '_' and '-' of
// `label` in order, at most 48 of them; "vemra-game" when none is left or no
// label is given.
std::string child_window_label(const std::optional<std::string>& label);

// The title of a child window opened without one: "ومرا".
std::string_view default_window_title();

// The init script of a child window: `window.__VE_PANEL_URL` set to the
// normalised Panel address as a quoted literal, then the Page script.
std::string child_init_script(const weburl::Url& panel);

// vemra_window_ctl on `window`: null, or the failure that counts for the op,
// or "vemra_window_ctl: unknown op".
shell::Result<shell::Json> window_ctl(const shell::Window& window, std::string_view op,
                                      std::optional<double> width, std::optional<double> height);

// What vemra_open_window is asked for.
struct OpenWindowArgs {
    std::string url;
    std::optional<double> width{};
    std::optional<double> height{};
    std::optional<std::string> label{};
    std::optional<std::string> title{};
};

// vemra_open_window against the parsed Panel address `panel` (none when it
// does not parse): brings an open window of the label forward, or builds a
// new one on `url` when it is https on the panel's host.
shell::Result<shell::Json> open_window(const shell::AppHandle& app,
                                       const std::optional<weburl::Url>& panel,
                                       OpenWindowArgs args);

}  // namespace vemra::app
