#include "vemra/signin/marker.hpp"

#include <charconv>
#include <string>

#include "marker_file.hpp"
#include "utf8/utf8.hpp"
#include "vemra/signin/dir.hpp"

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

std::int64_t read_signed_out_at(const std::filesystem::path& dir) {
    if (!is_private_signin_dir(dir)) {
        return 0;
    }
    auto content = marker_file::read_regular(dir / kMarkerFileName);
    return content ? parse_signed_out_at(*content) : 0;
}

std::expected<void, MarkerWriteError> write_signed_out_at(const std::filesystem::path& dir,
                                                          std::int64_t value) {
    return marker_file::write_regular(dir / kMarkerFileName, std::to_string(value) + "\n");
}

}  // namespace vemra::signin
