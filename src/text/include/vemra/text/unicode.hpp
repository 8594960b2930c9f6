#pragma once
// UTF-8 text helpers. Invalid bytes count as one unit each and are never
// white space.

#include <cstddef>
#include <string_view>

namespace vemra::text {

bool is_valid_utf8(std::string_view text);

// The Unicode White_Space property.
bool is_white_space(char32_t c);

// `text` without Unicode white space at either end.
std::string_view trim_white_space(std::string_view text);

// The first `count` scalar values of `text` (all of it when it is shorter).
std::string_view first_scalars(std::string_view text, std::size_t count);

}  // namespace vemra::text
