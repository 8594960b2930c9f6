#pragma once
// UTF-8 text helpers. Where the helpers below count or trim, an invalid byte
// counts as one unit and is never white space.

#include <cstddef>
#include <string>
#include <string_view>

namespace vemra::text {

// One scalar value read from the start of a text.
struct Decoded {
    char32_t value;      // U+FFFD for an ill-formed sequence
    std::size_t length;  // bytes read, at least 1
    bool valid;
};

// Decodes the scalar value at the start of `text` (not empty). An ill-formed
// sequence (a bad lead byte, a sequence cut short, an overlong form, a
// surrogate or a value above U+10FFFF) is read as its maximal ill-formed
// subsequence: the byte that breaks it starts the next unit.
Decoded decode_first(std::string_view text);

// Appends the UTF-8 form of the scalar value `c`.
void append_utf8(std::string& out, char32_t c);

bool is_valid_utf8(std::string_view text);

// The Unicode White_Space property.
bool is_white_space(char32_t c);

// `text` without Unicode white space at either end.
std::string_view trim_white_space(std::string_view text);

// The first `count` scalar values of `text` (all of it when it is shorter).
std::string_view first_scalars(std::string_view text, std::size_t count);

}  // namespace vemra::text
