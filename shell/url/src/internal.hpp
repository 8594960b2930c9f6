#pragma once
// Pieces shared by the parser's source files: percent-encode sets, percent
// decoding and host parsing.

#include <expected>
#include <string>
#include <string_view>

namespace weburl::detail {

// The percent-encode sets of the URL Standard. Every set contains the C0
// controls and every byte above 0x7E, so encoding a UTF-8 string byte by
// byte is the same as UTF-8 percent-encoding its code points.
enum class EncodeSet { C0Control, Fragment, Query, SpecialQuery, Path, Userinfo };

bool in_encode_set(unsigned char c, EncodeSet set);
// Appends `c` to `out`, as "%XX" (upper-case hex) when it is in `set`.
void append_encoded(std::string& out, unsigned char c, EncodeSet set);
void append_encoded(std::string& out, std::string_view text, EncodeSet set);

// "%XX" sequences become their byte; any other '%' stays as it is.
std::string percent_decode(std::string_view text);

inline bool is_ascii_alpha(unsigned char c) {
    return (c | 0x20) >= 'a' && (c | 0x20) <= 'z';
}
inline bool is_ascii_digit(unsigned char c) {
    return c >= '0' && c <= '9';
}
inline bool is_ascii_hex(unsigned char c) {
    return is_ascii_digit(c) || ((c | 0x20) >= 'a' && (c | 0x20) <= 'f');
}
inline bool is_ascii_alnum(unsigned char c) {
    return is_ascii_alpha(c) || is_ascii_digit(c);
}
inline char ascii_lower(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c;
}
std::string ascii_lowercase(std::string_view text);
// "xn--" in any case: the prefix of a Punycode label.
inline bool starts_with_ace_prefix(std::string_view label) {
    return label.size() >= 4 && ascii_lower(label[0]) == 'x' && ascii_lower(label[1]) == 'n' &&
           label[2] == '-' && label[3] == '-';
}

// The default port of a special scheme, -1 when it has none.
int default_port(std::string_view scheme);
bool is_special_scheme(std::string_view scheme);

// Host parser: returns the serialised host. `is_opaque` is set for
// non-special schemes.
std::expected<std::string, std::string> parse_host(std::string_view input, bool is_opaque);

bool is_forbidden_domain(unsigned char c);

// One label that is not plain ASCII (or starts with "xn--") through UTS #46
// ToASCII (non-transitional, no STD3 rules): the system's layer. The label
// holds no NUL byte.
std::expected<std::string, std::string> label_to_ascii(const std::string& label);

// Domain to ASCII (UTS #46 non-transitional, no STD3 rules, no hyphen or DNS
// length checks), then the forbidden domain code point check.
std::expected<std::string, std::string> domain_to_ascii(std::string_view domain);

}  // namespace weburl::detail
