#include "vemra/app_signin/reset.hpp"

namespace vemra::app_signin {

std::optional<bool> reset_window(const shell::Window& window, std::string_view address) {
    (void)window.clear_browsing_data();
    auto target = weburl::parse(address);
    if (!target)
        return std::nullopt;
    return window.navigate(*target).has_value();
}

}  // namespace vemra::app_signin
