#pragma once
// UTF-8 checks and white-space trimming by the Unicode White_Space property.

#include <cstdint>
#include <optional>
#include <string_view>

namespace vemra::signin::detail {

// Decodes one code point at the start of text; nothing when the bytes there are
// not a well-formed UTF-8 sequence. len receives the sequence length.
inline std::optional<char32_t> decode_utf8(std::string_view text, std::size_t& len) {
    if (text.empty()) {
        return std::nullopt;
    }
    auto b = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    unsigned char lead = b(0);
    if (lead < 0x80) {
        len = 1;
        return lead;
    }
    std::size_t n;
    char32_t cp;
    char32_t min;
    if (lead >= 0xC2 && lead <= 0xDF) {
        n = 2, cp = lead & 0x1F, min = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        n = 3, cp = lead & 0x0F, min = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        n = 4, cp = lead & 0x07, min = 0x10000;
    } else {
        return std::nullopt;
    }
    if (text.size() < n) {
        return std::nullopt;
    }
    for (std::size_t i = 1; i < n; ++i) {
        if ((b(i) & 0xC0) != 0x80) {
            return std::nullopt;
        }
        cp = (cp << 6) | (b(i) & 0x3F);
    }
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
        return std::nullopt;
    }
    len = n;
    return cp;
}

inline bool is_utf8(std::string_view text) {
    while (!text.empty()) {
        std::size_t len = 0;
        if (!decode_utf8(text, len)) {
            return false;
        }
        text.remove_prefix(len);
    }
    return true;
}

inline bool is_unicode_space(char32_t c) {
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F ||
           c == 0x205F || c == 0x3000;
}

// Trims white space at both ends; bytes that are not well-formed UTF-8 stop
// the trimming.
inline std::string_view trim_unicode(std::string_view text) {
    while (!text.empty()) {
        std::size_t len = 0;
        auto cp = decode_utf8(text, len);
        if (!cp || !is_unicode_space(*cp)) {
            break;
        }
        text.remove_prefix(len);
    }
    while (!text.empty()) {
        std::size_t start = text.size() - 1;
        while (start > 0 && text.size() - start < 4 &&
               (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80) {
            --start;
        }
        std::size_t len = 0;
        auto cp = decode_utf8(text.substr(start), len);
        if (!cp || start + len != text.size() || !is_unicode_space(*cp)) {
            break;
        }
        text.remove_suffix(len);
    }
    return text;
}

}  // namespace vemra::signin::detail
