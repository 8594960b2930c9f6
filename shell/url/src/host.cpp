// The host parser: IPv6 and IPv4 addresses, domains and opaque hosts, each
// returned in its serialised form.

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "internal.hpp"

namespace weburl::detail {

namespace {

using HostResult = std::expected<std::string, std::string>;

// Forbidden host code points (all ASCII).
bool is_forbidden_host(unsigned char c) {
    switch (c) {
        case 0x00:
        case '\t':
        case '\n':
        case '\r':
        case ' ':
        case '#':
        case '/':
        case ':':
        case '<':
        case '>':
        case '?':
        case '@':
        case '[':
        case '\\':
        case ']':
        case '^':
        case '|':
            return true;
        default:
            return false;
    }
}

int hex_digit(unsigned char c) {
    if (is_ascii_digit(c)) {
        return c - '0';
    }
    return (c | 0x20) - 'a' + 10;
}

// Takes the text between the brackets. Pieces are stored from the left as they are read, and those
// after a "::" are moved to the right end once the total is known.
std::expected<std::array<std::uint16_t, 8>, std::string> parse_ipv6(std::string_view input) {
    // The zero fill matters twice: it supplies the pieces that "::" stands for, and the IPv4
    // branch builds on the old value of a piece.
    std::array<std::uint16_t, 8> address{};
    int piece_index = 0;
    std::optional<int> compress;
    std::size_t pointer = 0;
    const std::size_t n = input.size();
    auto at = [&](std::size_t i) -> int {
        return i < n ? static_cast<unsigned char>(input[i]) : -1;
    };

    if (at(pointer) == ':') {
        if (at(pointer + 1) != ':') {
            return std::unexpected("invalid IPv6 address");
        }
        pointer += 2;
        // The "::" uses up one piece itself. In "::1" the 1 is therefore stored at index 1, equal
        // to `compress`, and moved to index 7 at the end.
        ++piece_index;
        compress = piece_index;
    }
    while (at(pointer) != -1) {
        if (piece_index == 8) {
            return std::unexpected("invalid IPv6 address");
        }
        if (at(pointer) == ':') {
            // A second "::" would make the split of zeros ambiguous, so it fails.
            if (compress) {
                return std::unexpected("invalid IPv6 address");
            }
            // The colon after a piece is consumed with that piece, so a colon seen here is the
            // second one of "::".
            ++pointer;
            ++piece_index;
            compress = piece_index;
            continue;
        }
        int value = 0;
        int length = 0;
        // Four hex digits at most keep the value within 16 bits. A fifth digit ends up at the
        // separator check below and fails there.
        while (length < 4 && at(pointer) != -1 &&
               is_ascii_hex(static_cast<unsigned char>(at(pointer)))) {
            value = value * 0x10 + hex_digit(static_cast<unsigned char>(at(pointer)));
            ++pointer;
            ++length;
        }
        if (at(pointer) == '.') {
            if (length == 0) {
                return std::unexpected("invalid IPv4 part of IPv6 address");
            }
            // The digits were read as hex but belong to a decimal number, so the pointer goes back
            // and they are read again.
            pointer -= static_cast<std::size_t>(length);
            // The IPv4 part fills two pieces, so it can start at index 6 at the latest.
            if (piece_index > 6) {
                return std::unexpected("invalid IPv4 part of IPv6 address");
            }
            int numbers_seen = 0;
            while (at(pointer) != -1) {
                int ipv4_piece = -1;
                if (numbers_seen > 0) {
                    if (at(pointer) == '.' && numbers_seen < 4) {
                        ++pointer;
                    } else {
                        return std::unexpected("invalid IPv4 part of IPv6 address");
                    }
                }
                if (at(pointer) == -1 || !is_ascii_digit(static_cast<unsigned char>(at(pointer)))) {
                    return std::unexpected("invalid IPv4 part of IPv6 address");
                }
                while (at(pointer) != -1 &&
                       is_ascii_digit(static_cast<unsigned char>(at(pointer)))) {
                    const int number = at(pointer) - '0';
                    if (ipv4_piece == -1) {
                        ipv4_piece = number;
                    } else if (ipv4_piece == 0) {
                        return std::unexpected("invalid IPv4 part of IPv6 address");
                    } else {
                        ipv4_piece = ipv4_piece * 10 + number;
                    }
                    if (ipv4_piece > 255) {
                        return std::unexpected("invalid IPv4 part of IPv6 address");
                    }
                    ++pointer;
                }
                // Two decimal numbers share one piece. For "1.2" the piece is first 1, then 1 *
                // 0x100 + 2 = 0x0102, and the index moves on after the second and fourth number.
                address[piece_index] =
                    static_cast<std::uint16_t>(address[piece_index] * 0x100 + ipv4_piece);
                ++numbers_seen;
                if (numbers_seen == 2 || numbers_seen == 4) {
                    ++piece_index;
                }
            }
            if (numbers_seen != 4) {
                return std::unexpected("invalid IPv4 part of IPv6 address");
            }
            // The loop above runs to the end of the input or fails, so no text is left to parse.
            break;
        }
        if (at(pointer) == ':') {
            ++pointer;
            // A single trailing colon, as in "1:", fails. In "1::" the second colon is still there
            // and is handled by the next round.
            if (at(pointer) == -1) {
                return std::unexpected("invalid IPv6 address");
            }
        } else if (at(pointer) != -1) {
            return std::unexpected("invalid IPv6 address");
        }
        address[piece_index] = static_cast<std::uint16_t>(value);
        ++piece_index;
    }
    if (compress) {
        // Moves the pieces read after "::" to the end, last one first so that they keep their
        // order. "1::2" leaves 2 at index 2 with `compress` 2 and piece_index 3, so one swap puts
        // it at index 7 and a zero takes its place.
        int swaps = piece_index - *compress;
        piece_index = 7;
        while (piece_index != 0 && swaps > 0) {
            std::swap(address[piece_index], address[*compress + swaps - 1]);
            --piece_index;
            --swaps;
        }
    } else if (piece_index != 8) {
        return std::unexpected("invalid IPv6 address");
    }
    return address;
}

std::string serialize_ipv6(const std::array<std::uint16_t, 8>& address) {
    // The first longest run of two or more zero pieces is compressed.
    int compress = -1;
    // Starting at 1 keeps a lone zero piece from being compressed, and the strict comparison below
    // keeps the first of two equally long runs.
    int best = 1;
    for (int i = 0; i < 8;) {
        if (address[i] != 0) {
            ++i;
            continue;
        }
        int j = i;
        while (j < 8 && address[j] == 0) {
            ++j;
        }
        if (j - i > best) {
            best = j - i;
            compress = i;
        }
        i = j;
    }
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out = "[";
    bool ignore0 = false;
    for (int i = 0; i < 8; ++i) {
        if (ignore0 && address[i] == 0) {
            continue;
        }
        ignore0 = false;
        if (compress == i) {
            // An earlier piece has already written its own colon, so one more completes the "::";
            // at index 0 both are needed. 1, six zeros and 2 give "[1::2]".
            out += i == 0 ? "::" : ":";
            ignore0 = true;
            continue;
        }
        const std::uint16_t piece = address[i];
        bool started = false;
        for (int shift = 12; shift >= 0; shift -= 4) {
            const int digit = (piece >> shift) & 0xF;
            // Leading zeros are dropped, but the last digit is written even when it is 0, so a
            // zero piece prints as "0".
            if (digit != 0 || started || shift == 0) {
                out.push_back(kHex[digit]);
                started = true;
            }
        }
        if (i != 7) {
            out.push_back(':');
        }
    }
    out.push_back(']');
    return out;
}

// The IPv4 number parser; values beyond 2^32 saturate, which is enough to
// tell them apart from valid ones.
std::optional<std::uint64_t> parse_ipv4_number(std::string_view input) {
    if (input.empty()) {
        return std::nullopt;
    }
    unsigned radix = 10;
    // A lone "0" is too short for either prefix and stays decimal.
    if (input.size() >= 2 && input[0] == '0' && (input[1] == 'x' || input[1] == 'X')) {
        input.remove_prefix(2);
        radix = 16;
    } else if (input.size() >= 2 && input[0] == '0') {
        input.remove_prefix(1);
        radix = 8;
    }
    // Only a bare "0x" gets here with nothing left, and it counts as zero.
    if (input.empty()) {
        return 0;
    }
    // From at most 2^40, one more step of value * 16 + 15 stays far below 2^64, so the sum cannot
    // wrap. The cap is also above 2^32, the highest limit parse_ipv4 compares with.
    constexpr std::uint64_t kCap = std::uint64_t{1} << 40;
    std::uint64_t value = 0;
    for (char ch : input) {
        const auto c = static_cast<unsigned char>(ch);
        unsigned digit = 0;
        if (radix == 16 && is_ascii_hex(c)) {
            digit = static_cast<unsigned>(hex_digit(c));
        } else if (radix == 10 && is_ascii_digit(c)) {
            digit = c - '0';
        } else if (radix == 8 && c >= '0' && c <= '7') {
            digit = c - '0';
        } else {
            return std::nullopt;
        }
        value = value * radix + digit;
        if (value > kCap) {
            value = kCap;
        }
    }
    return value;
}

// The parts are views into `input`. There is one more part than there are dots, so the result is
// never empty and callers can use back() directly.
std::vector<std::string_view> split_dots(std::string_view input) {
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    while (true) {
        const std::size_t dot = input.find('.', start);
        if (dot == std::string_view::npos) {
            parts.push_back(input.substr(start));
            return parts;
        }
        parts.push_back(input.substr(start, dot - start));
        start = dot + 1;
    }
}

bool ends_in_number(std::string_view input) {
    auto parts = split_dots(input);
    // One trailing dot is ignored, so "1.2.3.4." is still treated as an address.
    if (parts.back().empty()) {
        if (parts.size() == 1) {
            return false;
        }
        parts.pop_back();
    }
    const std::string_view last = parts.back();
    if (!last.empty()) {
        // "09" is not valid octal, yet it must count as a number here: parse_ipv4 then rejects the
        // host, which would otherwise pass as a domain.
        bool all_digits = true;
        for (char c : last) {
            all_digits = all_digits && is_ascii_digit(static_cast<unsigned char>(c));
        }
        if (all_digits) {
            return true;
        }
    }
    return parse_ipv4_number(last).has_value();
}

HostResult parse_ipv4(std::string_view input) {
    auto parts = split_dots(input);
    if (parts.back().empty() && parts.size() > 1) {
        parts.pop_back();
    }
    if (parts.size() > 4) {
        return std::unexpected("invalid IPv4 address");
    }
    std::vector<std::uint64_t> numbers;
    for (std::string_view part : parts) {
        auto number = parse_ipv4_number(part);
        if (!number) {
            return std::unexpected("invalid IPv4 address");
        }
        numbers.push_back(*number);
    }
    for (std::size_t i = 0; i + 1 < numbers.size(); ++i) {
        if (numbers[i] > 255) {
            return std::unexpected("invalid IPv4 address");
        }
    }
    // The last number fills all the bytes the others leave. "1.256" has two parts, so the limit is
    // 2^24 and the result is 1.0.1.0.
    if (numbers.back() >= (std::uint64_t{1} << (8 * (5 - numbers.size())))) {
        return std::unexpected("invalid IPv4 address");
    }
    std::uint64_t ipv4 = numbers.back();
    for (std::size_t i = 0; i + 1 < numbers.size(); ++i) {
        ipv4 += numbers[i] << (8 * (3 - i));
    }
    std::string out;
    for (int shift = 24; shift >= 0; shift -= 8) {
        out += std::to_string((ipv4 >> shift) & 0xFF);
        if (shift != 0) {
            out.push_back('.');
        }
    }
    return out;
}

HostResult parse_opaque_host(std::string_view input) {
    // '%' is not forbidden here, so percent-encoded text in an opaque host is kept without
    // decoding.
    for (char c : input) {
        if (is_forbidden_host(static_cast<unsigned char>(c))) {
            return std::unexpected("invalid host character");
        }
    }
    std::string out;
    append_encoded(out, input, EncodeSet::C0Control);
    return out;
}

}  // namespace

// Since parse_host decodes first, a '%' still present in a domain was not part of a valid triple
// or came from "%25"; both are rejected.
bool is_forbidden_domain(unsigned char c) {
    return is_forbidden_host(c) || c < 0x20 || c == '%' || c == 0x7F;
}

HostResult parse_host(std::string_view input, bool is_opaque) {
    // Brackets are checked before `is_opaque`, so IPv6 addresses are parsed the same way for every
    // scheme.
    if (!input.empty() && input.front() == '[') {
        if (input.size() < 2 || input.back() != ']') {
            return std::unexpected("invalid IPv6 address");
        }
        auto address = parse_ipv6(input.substr(1, input.size() - 2));
        if (!address) {
            return std::unexpected(address.error());
        }
        return serialize_ipv6(*address);
    }
    if (is_opaque) {
        return parse_opaque_host(input);
    }
    if (input.empty()) {
        return std::unexpected("empty host");
    }
    const std::string domain = percent_decode(input);
    auto ascii = domain_to_ascii(domain);
    if (!ascii) {
        return ascii;
    }
    // Tested on the decoded and mapped name, so "%31.2" is seen as "1.2" and becomes 1.0.0.2. Once
    // the last part looks numeric, a failure in parse_ipv4 is final and there is no return to the
    // domain form.
    if (ends_in_number(*ascii)) {
        return parse_ipv4(*ascii);
    }
    return ascii;
}

}  // namespace weburl::detail
