// Window and web-view label patterns.

#include "shell/acl.hpp"
#include "wildcard.hpp"

namespace shell {

bool Glob::matches(std::string_view label) const {
    return detail::wildcard_match(pattern_, label);
}

}  // namespace shell
