/*
 * Every reader here goes through decode, which takes one unit off the front of a view and reports
 * how many bytes it spans. The loops advance by that length, which is at least 1 for non-empty
 * text, so they end. Trimming and prefixing return views into the caller's bytes, which must
 * outlive the result.
 */
#include "utf8/utf8.hpp"

namespace utf8 {
namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

// Length of the white-space scalar that ends `s`, or 0.
std::size_t trailing_space(std::string_view s) {
    // Tries ever longer suffixes, since a scalar takes at most four bytes. For a text ending in E3
    // 80 80, lengths 1 and 2 are invalid and length 3 gives U+3000.
    for (std::size_t len = 1; len <= 4 && len <= s.size(); ++len) {
        Decoded d = decode(s.substr(s.size() - len));
        // The length must match too: in a space followed by a stray 80, the two-byte suffix
        // decodes as a valid space of length 1, which does not end the text.
        if (d.valid && d.length == len)
            return is_white_space(d.value) ? len : 0;
    }
    return 0;
}

}  // namespace

Decoded decode(std::string_view text) {
    if (text.empty())
        return {0xFFFD, 0, false};
    // Plain char may be signed, so bytes from 0x80 up would compare as negative without the cast.
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(0);
    if (lead < 0x80)
        return {lead, 1, true};
    std::size_t need = 0;
    char32_t cp = 0;
    // The range of the second byte; later bytes are 0x80 to 0xBF.
    unsigned char lower = 0x80;
    unsigned char upper = 0xBF;
    // C0 and C1 are left out because they could only start overlong forms of values below 0x80.
    if (lead >= 0xC2 && lead <= 0xDF) {
        need = 1;
        cp = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        need = 2;
        cp = lead & 0x0F;
        if (lead == 0xE0)
            lower = 0xA0;  // no overlong forms
        else if (lead == 0xED)
            upper = 0x9F;  // no surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        need = 3;
        cp = lead & 0x07;
        if (lead == 0xF0)
            lower = 0x90;  // no overlong forms
        else if (lead == 0xF4)
            upper = 0x8F;  // nothing above U+10FFFF
    } else {
        return {0xFFFD, 1, false};
    }
    std::size_t length = 1;
    for (std::size_t i = 0; i < need; ++i, ++length) {
        // The size test comes first so that no byte past the end is read. The breaking byte is not
        // counted: E2 82 41 gives length 2, and 41 starts the next unit.
        if (length >= text.size() || byte(length) < lower || byte(length) > upper)
            return {0xFFFD, length, false};
        // The narrowed range holds for the second byte only.
        lower = 0x80;
        upper = 0xBF;
        // E2 82 AC goes from 0x2 to 0x82 to 0x20AC.
        cp = (cp << 6) | (byte(length) & 0x3F);
    }
    return {cp, length, true};
}

void append(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

bool is_valid(std::string_view text) {
    while (!text.empty()) {
        Decoded d = decode(text);
        if (!d.valid)
            return false;
        text.remove_prefix(d.length);
    }
    return true;
}

std::string replace_invalid(std::string_view text) {
    if (is_valid(text))
        return std::string(text);
    std::string out;
    // Only a first estimate: a one-byte bad unit grows to three bytes, and the string reallocates
    // if needed.
    out.reserve(text.size() + 8);
    while (!text.empty()) {
        Decoded d = decode(text);
        out += d.valid ? text.substr(0, d.length) : kReplacement;
        text.remove_prefix(d.length);
    }
    return out;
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
    for (std::size_t n = 0; n < count && at < text.size(); ++n) {
        Decoded d = decode(text.substr(at));
        // Steps one byte even when decode reports a longer ill-formed unit, so E2 82 counts as two
        // here but becomes one U+FFFD in replace_invalid.
        at += d.valid ? d.length : 1;
    }
    return text.substr(0, at);
}

}  // namespace utf8
