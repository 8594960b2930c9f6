#include <cstdlib>
#include <string_view>

#include "vemra/app_signin/app_signin.hpp"
#include "vemra/text/unicode.hpp"

namespace vemra::app_signin {

bool shared_signin_enabled() {
    const char* raw = std::getenv("VEMRA_SHARED_SIGNIN");
    if (!raw)
        return true;
    std::string_view value(raw);
    if (!text::is_valid_utf8(value))
        return true;
    return text::trim_white_space(value) != "0";
}

}  // namespace vemra::app_signin
