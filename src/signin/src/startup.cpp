#include "vemra/app_signin/app_signin.hpp"

namespace vemra::app_signin {

std::optional<std::string> start_signin(std::string_view /*start_address*/) {
    return std::nullopt;
}

}  // namespace vemra::app_signin
