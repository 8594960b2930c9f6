#pragma once
// The platform's session hand-off address.

#include <string>
#include <string_view>

namespace vemra::signin {

// Every byte but A-Z a-z 0-9 "-._~" as "%" and two upper-case hex digits.
std::string percent_encode(std::string_view text);

// The path, query and fragment of an address; begins with exactly one "/".
std::string next_path(std::string_view address);

// web_origin + "/api/sso/session?ticket=" + percent_encode(ticket) + "&next="
// + percent_encode(next).
std::string session_url(std::string_view web_origin, std::string_view ticket,
                        std::string_view next);

}  // namespace vemra::signin
