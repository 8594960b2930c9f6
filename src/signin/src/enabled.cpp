#include <cstdlib>
#include <string_view>

#include "utf8/utf8.hpp"
#include "vemra/app_signin/app_signin.hpp"

namespace vemra::app_signin {

bool shared_signin_enabled() {
    const char* raw = std::getenv("VEMRA_SHARED_SIGNIN");
    if (!raw)
        return true;
    std::string_view value(raw);
    if (!utf8::is_valid(value))
        return true;
    return utf8::trim_white_space(value) != "0";
}

}  // namespace vemra::app_signin
