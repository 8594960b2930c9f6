#include "vemra/signin/handoff.hpp"

#include "utf8/utf8.hpp"

namespace vemra::signin {

std::string percent_encode(std::string_view text) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        auto byte = static_cast<unsigned char>(c);
        bool unreserved = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                          (c >= '0' && c <= '9') || c == '-' || c == '.' || c == '_' || c == '~';
        if (unreserved) {
            out.push_back(c);
        } else {
            out.push_back('%');
            out.push_back(kHex[byte >> 4]);
            out.push_back(kHex[byte & 0xF]);
        }
    }
    return out;
}

std::string next_path(std::string_view address) {
    std::string_view text = utf8::trim_white_space(address);
    if (auto scheme = text.find("://"); scheme != std::string_view::npos) {
        text.remove_prefix(scheme + 3);
    }
    auto at = text.find_first_of("/?#");
    if (at == std::string_view::npos) {
        return "/";
    }
    std::string result;
    if (text[at] != '/') {
        result = "/";
    }
    result += text.substr(at);
    // Never "//host": the hand-off may only lead to a path on the web origin.
    std::size_t drop = 0;
    while (result.size() - drop > 1 && result.compare(drop, 2, "//") == 0) {
        ++drop;
    }
    return result.substr(drop);
}

std::string session_url(std::string_view web_origin, std::string_view ticket,
                        std::string_view next) {
    std::string url(web_origin);
    url += "/api/sso/session?ticket=";
    url += percent_encode(ticket);
    url += "&next=";
    url += percent_encode(next);
    return url;
}

}  // namespace vemra::signin
