#pragma once
// UTF-8 text: one scalar value at a time, validity, replacement of ill-formed
// sequences and Unicode white space.
//
// An ill-formed sequence is read as its maximal subpart: the longest start of
// a well-formed sequence found there (at least one byte); the byte that breaks
// it starts the next unit. A decoder writes one U+FFFD for each such unit.

#include <cstddef>
#include <string>
#include <string_view>

namespace utf8 {

// One unit read from the start of a text.
struct Decoded {
    char32_t value;      // U+FFFD for an ill-formed unit
    std::size_t length;  // bytes read: at least 1, 0 only for an empty text
    bool valid;
};

// Reads the unit at the start of `text`: a scalar value, or the maximal
// subpart of an ill-formed sequence (a bad lead byte, a sequence cut short, an
// overlong form, a surrogate or a value above U+10FFFF). An empty text reads
// as an invalid unit of length 0.
Decoded decode(std::string_view text);

// Appends the UTF-8 form of the scalar value `c` (not a surrogate, at most
// U+10FFFF).
void append(std::string& out, char32_t c);

bool is_valid(std::string_view text);

// `text` with one U+FFFD in place of each ill-formed unit.
std::string replace_invalid(std::string_view text);

// The Unicode White_Space property.
bool is_white_space(char32_t c);

// `text` without Unicode white space at either end; an ill-formed byte is
// never white space, so it stops the trimming.
std::string_view trim_white_space(std::string_view text);

// The first `count` units of `text` (all of it when it is shorter), where an
// ill-formed byte counts as one unit by itself.
std::string_view first_scalars(std::string_view text, std::size_t count);

}  // namespace utf8
