#pragma once
// Punycode (RFC 3492) of one label's code points, without the "xn--" prefix.

#include <optional>
#include <string>
#include <string_view>

namespace weburl::detail {

// None when a value overflows.
std::optional<std::string> punycode_encode(std::u32string_view code_points);

// None for a character outside [a-z0-9-] (after ASCII lower-casing), a bad
// digit sequence, an overflow or a code point above U+10FFFF or a surrogate.
std::optional<std::u32string> punycode_decode(std::string_view text);

}  // namespace weburl::detail
