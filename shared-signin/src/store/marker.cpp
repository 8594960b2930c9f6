#include <charconv>
#include <string>

#include "utf8/utf8.hpp"
#include "vemra/signin/marker.hpp"

namespace vemra::signin {

std::int64_t parse_signed_out_at(std::string_view content) {
    if (!utf8::is_valid(content)) {
        return 0;
    }
    std::string_view text = utf8::trim_white_space(content);
    bool negative = false;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    if (text.empty()) {
        return 0;
    }
    for (char c : text) {
        if (c < '0' || c > '9') {
            return 0;
        }
    }
    // Parse with the sign so that the smallest value is in range.
    std::string digits = negative ? "-" + std::string(text) : std::string(text);
    std::int64_t value = 0;
    auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (ec != std::errc() || end != digits.data() + digits.size()) {
        return 0;
    }
    return value;
}

}  // namespace vemra::signin
