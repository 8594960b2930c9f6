// Domain to ASCII: UTS #46 processing label by label (the system's layer,
// label_to_ascii), then the forbidden domain code point check.

#include "internal.hpp"
#include "utf8/utf8.hpp"

namespace weburl::detail {

namespace {

bool is_ascii(std::string_view text) {
    for (char c : text) {
        if (static_cast<unsigned char>(c) >= 0x80) {
            return false;
        }
    }
    return true;
}

}  // namespace

std::expected<std::string, std::string> domain_to_ascii(std::string_view domain) {
    if (!utf8::is_valid(domain)) {
        return std::unexpected("invalid domain character");
    }
    // ASCII forbidden code points fail whatever the IDNA processing does
    // (it keeps ASCII as it is); checking them first also keeps NUL bytes
    // away from the label layer.
    for (char c : domain) {
        const auto u = static_cast<unsigned char>(c);
        if (u < 0x80 && is_forbidden_domain(u)) {
            return std::unexpected("invalid domain character");
        }
    }

    std::string result;
    result.reserve(domain.size());
    std::size_t start = 0;
    while (true) {
        const std::size_t dot = domain.find('.', start);
        const std::string_view label = domain.substr(
            start, dot == std::string_view::npos ? std::string_view::npos : dot - start);
        if (is_ascii(label) && !starts_with_ace_prefix(label)) {
            result += ascii_lowercase(label);
        } else {
            auto ascii = label_to_ascii(std::string(label));
            if (!ascii) {
                return ascii;
            }
            result += *ascii;
        }
        if (dot == std::string_view::npos) {
            break;
        }
        result.push_back('.');
        start = dot + 1;
    }

    if (result.empty()) {
        return std::unexpected("empty host");
    }
    for (char c : result) {
        const auto u = static_cast<unsigned char>(c);
        if (u >= 0x80 || is_forbidden_domain(u)) {
            return std::unexpected("invalid domain character");
        }
    }
    return result;
}

}  // namespace weburl::detail
