#include "vemra/app/window_commands.hpp"

#include <algorithm>
#include <array>
#include <utility>

#include "vemra/app/own_page.hpp"
#include "vemra/pages/pages.hpp"

namespace vemra::app {
namespace {

constexpr std::array<std::pair<std::string_view, WindowOp>, 7> kOps{{
    {"size", WindowOp::Size},
    {"close", WindowOp::Close},
    {"front", WindowOp::Front},
    {"framed", WindowOp::Framed},
    {"frameless", WindowOp::Frameless},
    {"maximize", WindowOp::Maximize},
    {"fullscreen", WindowOp::Fullscreen},
}};

constexpr double kDefaultWidth = 1280;
constexpr double kDefaultHeight = 800;
constexpr double kMaxWidth = 7680;
constexpr double kMaxHeight = 4320;
constexpr std::size_t kMaxLabel = 48;
constexpr std::string_view kDefaultLabel = "vemra-game";

shell::Size limited_size(std::optional<double> width, std::optional<double> height,
                         shell::Size least) {
    return {std::clamp(width.value_or(kDefaultWidth), least.width, kMaxWidth),
            std::clamp(height.value_or(kDefaultHeight), least.height, kMaxHeight)};
}

bool label_char(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
           c == '-';
}

shell::Result<shell::Json> answer(const shell::Status& status) {
    if (!status)
        return shell::fail(status.error());
    return shell::Json(nullptr);
}

}  // namespace

std::optional<WindowOp> window_op(std::string_view name) {
    for (const auto& [text, op] : kOps)
        if (text == name)
            return op;
    return std::nullopt;
}

shell::Size window_ctl_size(std::optional<double> width, std::optional<double> height) {
    return limited_size(width, height, {320, 240});
}

shell::Size child_window_size(std::optional<double> width, std::optional<double> height) {
    return limited_size(width, height, {480, 360});
}

std::string child_window_label(const std::optional<std::string>& label) {
    std::string out;
    // Bytes of a character outside ASCII are never label characters, so the
    // walk can go byte by byte.
    for (char c : label.value_or(std::string(kDefaultLabel))) {
        if (out.size() == kMaxLabel)
            break;
        if (label_char(c))
            out += c;
    }
    return out.empty() ? std::string(kDefaultLabel) : out;
}

std::string_view default_window_title() {
    return "ومرا";
}

std::string child_init_script(const weburl::Url& panel) {
    std::string script = "window.__VE_PANEL_URL=";
    script += pages::quoted_literal(panel.serialize());
    script += ";\n";
    script += pages::page_script();
    return script;
}

shell::Result<shell::Json> window_ctl(const shell::Window& window, std::string_view op_name,
                                      std::optional<double> width, std::optional<double> height) {
    auto op = window_op(op_name);
    if (!op)
        return shell::fail("vemra_window_ctl: unknown op");
    switch (*op) {
        case WindowOp::Size: {
            // Out of fullscreen and maximized state first, so that the size
            // applies; only the size itself counts.
            (void)window.set_fullscreen(false);
            (void)window.unmaximize();
            if (auto sized = window.set_inner_size(window_ctl_size(width, height)); !sized)
                return shell::fail(sized.error());
            (void)window.center();
            return shell::Json(nullptr);
        }
        case WindowOp::Close:
            return answer(window.close());
        case WindowOp::Front:
            (void)window.show();
            return answer(window.focus());
        case WindowOp::Framed:
            return answer(window.set_decorations(true));
        case WindowOp::Frameless:
            return answer(window.set_decorations(false));
        case WindowOp::Maximize:
            return answer(window.maximize());
        case WindowOp::Fullscreen:
            return answer(window.set_fullscreen(true));
    }
    return shell::fail("vemra_window_ctl: unknown op");
}

shell::Result<shell::Json> open_window(const shell::AppHandle& app,
                                       const std::optional<weburl::Url>& panel,
                                       OpenWindowArgs args) {
    if (!panel)
        return shell::fail("vemra_open_window: no panel address");
    auto target = weburl::parse(args.url);
    if (!target)
        return shell::fail("vemra_open_window: bad address");
    if (!target->host || !on_panel_host(*target, *panel))
        return shell::fail("vemra_open_window: foreign host refused");

    std::string label = child_window_label(args.label);
    // An open window of the label (the main window too) only comes forward:
    // it keeps its address, title and size.
    if (auto existing = app.get_window(label)) {
        (void)existing->show();
        (void)existing->focus();
        return shell::Json(nullptr);
    }

    const shell::Size size = child_window_size(args.width, args.height);
    shell::WindowBuilder builder(std::move(label), std::move(*target));
    builder.with_title(args.title ? std::move(*args.title) : std::string(default_window_title()))
        .with_inner_size(size.width, size.height)
        .with_focused(true)
        .with_init_script(child_init_script(*panel));
    // A window of the same label built meanwhile by an overlapping call is
    // refused by the shell; its text is the answer.
    auto window = app.build_window(std::move(builder));
    if (!window)
        return shell::fail(window.error());
    (void)window->focus();
    return shell::Json(nullptr);
}

}  // namespace vemra::app
