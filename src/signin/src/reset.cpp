#include "vemra/app_signin/reset.hpp"

namespace vemra::app_signin {

std::optional<bool> reset_window(const shell::Window& window, std::string_view address) {
    auto target = weburl::parse(address);
    if (!target) {
        (void)window.clear_browsing_data(nullptr);
        return std::nullopt;
    }
    // The load comes from the end of the clear, so it sends no old cookie; a
    // failed clear is ignored and the address loaded all the same.
    auto cleared = window.clear_browsing_data(
        [window, target = *target](const shell::Status&) { (void)window.navigate(target); });
    if (cleared)
        return true;
    return window.navigate(*target).has_value();
}

}  // namespace vemra::app_signin
