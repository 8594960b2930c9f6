#pragma once
// The installer download's base64 rule written plainly, one character at a
// time, as the reference for the decoder's quicker paths, and an encoder to
// give it data.

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace base64_model {

inline constexpr std::string_view kAlphabet =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// The rule: tab, line feed, carriage return and space skipped; the first "="
// ends the data; any other character outside the alphabet refuses it. Every
// eight bits give a byte; the bits left over at the end are dropped.
inline std::optional<std::string> decode(std::string_view text) {
    std::string out;
    unsigned bits = 0;
    int count = 0;
    for (char c : text) {
        if (c == '=')
            break;
        if (c == '\t' || c == '\n' || c == '\r' || c == ' ')
            continue;
        const std::size_t v = kAlphabet.find(c);
        if (v == std::string_view::npos)
            return std::nullopt;
        bits = (bits << 6) | static_cast<unsigned>(v);
        count += 6;
        if (count >= 8) {
            count -= 8;
            out.push_back(static_cast<char>((bits >> count) & 0xFF));
        }
    }
    return out;
}

// The bytes in base64, padded with "=".
inline std::string encode(std::string_view bytes) {
    std::string out;
    for (std::size_t i = 0; i < bytes.size(); i += 3) {
        std::uint32_t group = 0;
        const std::size_t n = std::min<std::size_t>(3, bytes.size() - i);
        for (std::size_t k = 0; k < 3; ++k)
            group = (group << 8) | (k < n ? static_cast<unsigned char>(bytes[i + k]) : 0u);
        for (std::size_t k = 0; k < 4; ++k)
            out += k <= n ? kAlphabet[(group >> (18 - 6 * k)) & 0x3F] : '=';
    }
    return out;
}

}  // namespace base64_model
