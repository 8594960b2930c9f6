#include "vemra/app/own_page.hpp"
#include "vemra/app/startup.hpp"
#include "vemra/build_settings.hpp"

namespace vemra::app {

std::string start_address(std::span<const std::string> args) {
    const std::string panel_text(build::kPanelAddress);
    if (args.size() < 2)
        return panel_text;
    const std::string& first = args[1];
    auto candidate = weburl::parse(first);
    const auto& panel = panel_url();
    if (candidate && panel && candidate->host && on_panel_host(*candidate, *panel))
        return first;
    return panel_text;
}

}  // namespace vemra::app
