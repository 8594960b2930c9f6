// Percent-encode sets, percent decoding and the special schemes.

#include <cstdint>

#include "internal.hpp"

namespace weburl::detail {

bool in_encode_set(unsigned char c, EncodeSet set) {
    // Both ends of the byte range are settled here, so the cases below list only printable ASCII.
    // DEL (0x7F) and the bytes of a multi-byte UTF-8 character are encoded under every set; '~'
    // (0x7E) is in none.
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

// '%' belongs to no set, so "%41" in the input is passed on unchanged instead of becoming "%2541".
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
// `c` must already have passed is_ascii_hex, as there is no failure result. Setting bit 0x20 folds
// the case: 'B' becomes 'b', which gives 1 + 10 = 11.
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
        // Two characters must follow the '%'. For "%4", i + 2 equals the size 2, so the '%' and
        // then the '4' are copied as they are.
        if (c == '%' && i + 2 < text.size() &&
            is_ascii_hex(static_cast<unsigned char>(text[i + 1])) &&
            is_ascii_hex(static_cast<unsigned char>(text[i + 2]))) {
            out.push_back(
                static_cast<char>(hex_value(static_cast<unsigned char>(text[i + 1])) * 16 +
                                  hex_value(static_cast<unsigned char>(text[i + 2]))));
            // With the loop's own increment this skips the whole triple, so a decoded byte is not
            // read again: "%2541" yields "%41", not "A".
            i += 2;
        } else {
            out.push_back(static_cast<char>(c));
        }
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

// The comparison is case-sensitive; the parser's Scheme state lower-cases the scheme first.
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

// "file" is special but has no default port.
bool is_special_scheme(std::string_view scheme) {
    return scheme == "http" || scheme == "https" || scheme == "ws" || scheme == "wss" ||
           scheme == "ftp" || scheme == "file";
}

}  // namespace weburl::detail
