// Percent-encode sets, percent decoding and UTF-8 well-formedness.

#include <cstdint>

#include "internal.hpp"

namespace weburl::detail {

bool in_encode_set(unsigned char c, EncodeSet set) {
    if (c < 0x20 || c > 0x7E) {
        return true;
    }
    switch (set) {
        case EncodeSet::C0Control:
            return false;
        case EncodeSet::Fragment:
            return c == ' ' || c == '"' || c == '<' || c == '>' || c == '`';
        case EncodeSet::Query:
            return c == ' ' || c == '"' || c == '#' || c == '<' || c == '>';
        case EncodeSet::SpecialQuery:
            return c == ' ' || c == '"' || c == '#' || c == '<' || c == '>' || c == '\'';
        case EncodeSet::Path:
            return c == ' ' || c == '"' || c == '#' || c == '<' || c == '>' || c == '?' ||
                   c == '`' || c == '{' || c == '}';
        case EncodeSet::Userinfo:
            return c == ' ' || c == '"' || c == '#' || c == '<' || c == '>' || c == '?' ||
                   c == '^' || c == '`' || c == '{' || c == '}' || c == '/' || c == ':' ||
                   c == ';' || c == '=' || c == '@' || c == '[' || c == '\\' || c == ']' ||
                   c == '|';
    }
    return true;
}

void append_encoded(std::string& out, unsigned char c, EncodeSet set) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    if (in_encode_set(c, set)) {
        out.push_back('%');
        out.push_back(kHex[c >> 4]);
        out.push_back(kHex[c & 0x0F]);
    } else {
        out.push_back(static_cast<char>(c));
    }
}

void append_encoded(std::string& out, std::string_view text, EncodeSet set) {
    for (char c : text) {
        append_encoded(out, static_cast<unsigned char>(c), set);
    }
}

namespace {
int hex_value(unsigned char c) {
    if (is_ascii_digit(c)) {
        return c - '0';
    }
    return (c | 0x20) - 'a' + 10;
}
}  // namespace

std::string percent_decode(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c == '%' && i + 2 < text.size() &&
            is_ascii_hex(static_cast<unsigned char>(text[i + 1])) &&
            is_ascii_hex(static_cast<unsigned char>(text[i + 2]))) {
            out.push_back(
                static_cast<char>(hex_value(static_cast<unsigned char>(text[i + 1])) * 16 +
                                  hex_value(static_cast<unsigned char>(text[i + 2]))));
            i += 2;
        } else {
            out.push_back(static_cast<char>(c));
        }
    }
    return out;
}

namespace {
// One UTF-8 unit at text[i]: a well-formed sequence (valid, its length), or
// the bytes a decoder takes for one U+FFFD there (the maximal subpart of a
// well-formed sequence, at least one byte).
struct Utf8Unit {
    std::size_t length;
    bool valid;
};

Utf8Unit utf8_unit(std::string_view text, std::size_t i) {
    const auto b0 = static_cast<unsigned char>(text[i]);
    if (b0 < 0x80) {
        return {1, true};
    }
    std::size_t len = 0;
    unsigned char lo = 0x80, hi = 0xBF;
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        len = 2;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        len = 3;
        lo = b0 == 0xE0 ? 0xA0 : 0x80;
        hi = b0 == 0xED ? 0x9F : 0xBF;  // no surrogates
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        len = 4;
        lo = b0 == 0xF0 ? 0x90 : 0x80;
        hi = b0 == 0xF4 ? 0x8F : 0xBF;
    } else {
        return {1, false};
    }
    std::size_t k = 1;
    for (; k < len && i + k < text.size(); ++k) {
        const auto b = static_cast<unsigned char>(text[i + k]);
        if (k == 1 ? (b < lo || b > hi) : (b < 0x80 || b > 0xBF)) {
            break;
        }
    }
    return {k, k == len};
}
}  // namespace

bool is_valid_utf8(std::string_view text) {
    for (std::size_t i = 0; i < text.size();) {
        const Utf8Unit unit = utf8_unit(text, i);
        if (!unit.valid) {
            return false;
        }
        i += unit.length;
    }
    return true;
}

std::string utf8_sanitize(std::string_view text) {
    if (is_valid_utf8(text)) {
        return std::string(text);
    }
    std::string out;
    out.reserve(text.size() + 8);
    for (std::size_t i = 0; i < text.size();) {
        const Utf8Unit unit = utf8_unit(text, i);
        if (unit.valid) {
            out.append(text.substr(i, unit.length));
        } else {
            out.append("\xEF\xBF\xBD");
        }
        i += unit.length;
    }
    return out;
}

std::string ascii_lowercase(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        c = ascii_lower(c);
    }
    return out;
}

int default_port(std::string_view scheme) {
    if (scheme == "http" || scheme == "ws") {
        return 80;
    }
    if (scheme == "https" || scheme == "wss") {
        return 443;
    }
    if (scheme == "ftp") {
        return 21;
    }
    return -1;
}

bool is_special_scheme(std::string_view scheme) {
    return scheme == "http" || scheme == "https" || scheme == "ws" || scheme == "wss" ||
           scheme == "ftp" || scheme == "file";
}

}  // namespace weburl::detail
