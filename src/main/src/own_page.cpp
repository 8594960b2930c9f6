/*
 * Decides whether an address or a window belongs to the panel, measured against the built-in panel
 * address.
 */
#include "vemra/app/own_page.hpp"

#include "vemra/build_settings.hpp"

namespace vemra::app {

bool on_panel_host(const weburl::Url& url, const weburl::Url& panel) {
    return url.scheme == "https" && url.host == panel.host;
}

const std::optional<weburl::Url>& panel_url() {
    // Parsed once, on first use; a failed parse is kept as none, and is_own_page then refuses
    // every window.
    static const std::optional<weburl::Url> panel = []() -> std::optional<weburl::Url> {
        auto parsed = weburl::parse(build::kPanelAddress);
        if (!parsed)
            return std::nullopt;
        return std::move(*parsed);
    }();
    return panel;
}

bool is_own_page(const shell::Window& window) {
    auto current = window.current_url();
    const auto& panel = panel_url();
    if (!current || !panel)
        return false;
    // The host alone is not enough: child windows can show the same host under other labels.
    return on_panel_host(*current, *panel) && window.label() == "main";
}

}  // namespace vemra::app
