/*
 * Walks UTF-8 text one scalar value at a time to validate, trim and count it. One strict decoder
 * serves all of this: it reads the start of a view and gives value, length and validity, and the
 * callers advance by that length. The views handed back point into the caller's text, which must
 * outlive them.
 */
#include "vemra/text/unicode.hpp"

namespace vemra::text {
namespace {

struct Decoded {
    char32_t value;  // U+FFFD for an invalid sequence
    std::size_t length;
    bool valid;
};

// Decodes the scalar value at the start of `s` (not empty).
Decoded decode(std::string_view s) {
    auto byte = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
    const unsigned char b0 = byte(0);
    if (b0 < 0x80)
        return {b0, 1, true};
    std::size_t len;
    char32_t cp;
    char32_t min;
    // C0 and C1 could only start overlong forms, so they fall to the last branch together with
    // stray continuation bytes.
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        len = 2, cp = b0 & 0x1F, min = 0x80;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        len = 3, cp = b0 & 0x0F, min = 0x800;
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        len = 4, cp = b0 & 0x07, min = 0x10000;
    } else {
        return {0xFFFD, 1, false};
    }
    if (s.size() < len)
        return {0xFFFD, 1, false};
    for (std::size_t i = 1; i < len; ++i) {
        const unsigned char b = byte(i);
        if ((b & 0xC0) != 0x80)
            return {0xFFFD, 1, false};
        cp = (cp << 6) | (b & 0x3F);
    }
    // The minimum catches overlong forms that pass the lead-byte test: E0 80 80 gives 0, below
    // 0x800.
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
        return {0xFFFD, 1, false};
    return {cp, len, true};
}

// Length of the white-space scalar that ends `s`, or 0.
std::size_t trailing_space(std::string_view s) {
    for (std::size_t len = 1; len <= 4 && len <= s.size(); ++len) {
        std::string_view tail = s.substr(s.size() - len);
        Decoded d = decode(tail);
        // For a space followed by a stray 80, the two-byte tail decodes as a valid space of length
        // 1; comparing lengths keeps the stray byte from being trimmed along with it.
        if (d.valid && d.length == len)
            return is_white_space(d.value) ? len : 0;
    }
    return 0;
}

}  // namespace

bool is_valid_utf8(std::string_view text) {
    while (!text.empty()) {
        Decoded d = decode(text);
        if (!d.valid)
            return false;
        text.remove_prefix(d.length);
    }
    return true;
}

bool is_white_space(char32_t c) {
    switch (c) {
        case 0x09:
        case 0x0A:
        case 0x0B:
        case 0x0C:
        case 0x0D:
        case 0x20:
        case 0x85:
        case 0xA0:
        case 0x1680:
        case 0x2028:
        case 0x2029:
        case 0x202F:
        case 0x205F:
        case 0x3000:
            return true;
        default:
            return c >= 0x2000 && c <= 0x200A;
    }
}

std::string_view trim_white_space(std::string_view text) {
    while (!text.empty()) {
        Decoded d = decode(text);
        if (!d.valid || !is_white_space(d.value))
            break;
        text.remove_prefix(d.length);
    }
    while (std::size_t len = trailing_space(text))
        text.remove_suffix(len);
    return text;
}

std::string_view first_scalars(std::string_view text, std::size_t count) {
    std::size_t at = 0;
    // An invalid byte uses up one of the count, like a scalar value.
    for (std::size_t n = 0; n < count && at < text.size(); ++n)
        at += decode(text.substr(at)).length;
    return text.substr(0, at);
}

}  // namespace vemra::text
