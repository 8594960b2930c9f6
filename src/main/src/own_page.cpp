#include "vemra/app/own_page.hpp"

#include "vemra/build_settings.hpp"

namespace vemra::app {

bool on_panel_host(const weburl::Url& url, const weburl::Url& panel) {
    return url.scheme == "https" && url.host == panel.host;
}

bool is_own_page(const shell::Window& window) {
    auto panel = weburl::parse(build::kPanelAddress);
    auto current = window.current_url();
    if (!current || !panel)
        return false;
    return on_panel_host(*current, *panel) && window.label() == "main";
}

}  // namespace vemra::app
