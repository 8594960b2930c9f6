// Fuzz target: the sign-out marker's value.
//
// - Any content reads as strtoll reads it once the content is checked to be
//   valid UTF-8 and, trimmed of Unicode white space, an optional sign and
//   digits only in the signed 64-bit range; as 0 otherwise.
// - A value written as the writer writes it, with white space around, reads
//   back as itself.

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "fuzz_check.hpp"
#include "utf8/utf8.hpp"
#include "vemra/signin/marker.hpp"

namespace {

using fuzz_check::require;
using vemra::signin::parse_signed_out_at;

std::int64_t model_parse(std::string_view content) {
    if (!utf8::is_valid(content))
        return 0;
    const std::string text(utf8::trim_white_space(content));
    std::size_t at = text.starts_with('+') || text.starts_with('-') ? 1 : 0;
    if (at == text.size() || text.find_first_not_of("0123456789", at) != std::string::npos)
        return 0;
    errno = 0;
    const long long value = std::strtoll(text.c_str(), nullptr, 10);
    return errno == ERANGE ? 0 : value;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view content(reinterpret_cast<const char*>(data), size);
    const std::int64_t value = parse_signed_out_at(content);
    const std::int64_t model = model_parse(content);
    require(value == model, "the marker reads as another value",
            {content, std::to_string(value), std::to_string(model)});

    std::uint64_t bits = 0;
    for (std::size_t i = 0; i < std::min<std::size_t>(size, 8); ++i)
        bits = (bits << 8) | data[i];
    const auto written = static_cast<std::int64_t>(bits);
    const std::string text = std::to_string(written) + "\n";
    require(parse_signed_out_at(text) == written, "a written value does not read back", {text});
    require(parse_signed_out_at("\t \r\n" + text + "\r\n") == written,
            "white space around a written value changes it", {text});
    return 0;
}
