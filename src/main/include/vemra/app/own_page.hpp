#pragma once
// Whether a window is the main window showing a page of the panel's host.

#include <optional>
#include <string_view>

#include "shell/window.hpp"

namespace vemra::app {

// True when the window's current address is https on the Panel address's
// host (port, user, path, query and fragment not compared) and its label is
// "main". Every failure (no current address, an address that does not parse)
// makes it false. The label is tested last, so every call asks for the
// current address once.
bool is_own_page(const shell::Window& window);

// The Panel address, parsed without a base on its first use (from any
// thread); none when it does not parse.
const std::optional<weburl::Url>& panel_url();

// Whether `url` is https and its host text is byte for byte the host of the
// parsed Panel address `panel`.
bool on_panel_host(const weburl::Url& url, const weburl::Url& panel);

}  // namespace vemra::app
