// Punycode with the parameters of RFC 3492, section 5.

#include "punycode.hpp"

#include <cstdint>
#include <limits>

namespace weburl::detail {

namespace {

constexpr std::uint32_t kBase = 36;
constexpr std::uint32_t kTmin = 1;
constexpr std::uint32_t kTmax = 26;
constexpr std::uint32_t kSkew = 38;
constexpr std::uint32_t kDamp = 700;
constexpr std::uint32_t kInitialBias = 72;
constexpr std::uint32_t kInitialN = 0x80;
constexpr std::uint32_t kMax = std::numeric_limits<std::uint32_t>::max();

std::uint32_t adapt(std::uint32_t delta, std::uint32_t points, bool first) {
    delta = first ? delta / kDamp : delta / 2;
    delta += delta / points;
    std::uint32_t k = 0;
    while (delta > ((kBase - kTmin) * kTmax) / 2) {
        delta /= kBase - kTmin;
        k += kBase;
    }
    return k + (kBase - kTmin + 1) * delta / (delta + kSkew);
}

char digit_char(std::uint32_t d) {
    return static_cast<char>(d < 26 ? 'a' + d : '0' + (d - 26));
}

std::optional<std::uint32_t> digit_value(char c) {
    if (c >= 'a' && c <= 'z')
        return static_cast<std::uint32_t>(c - 'a');
    if (c >= 'A' && c <= 'Z')
        return static_cast<std::uint32_t>(c - 'A');
    if (c >= '0' && c <= '9')
        return static_cast<std::uint32_t>(c - '0' + 26);
    return std::nullopt;
}

std::uint32_t threshold(std::uint32_t k, std::uint32_t bias) {
    return k <= bias ? kTmin : k >= bias + kTmax ? kTmax : k - bias;
}

}  // namespace

std::optional<std::string> punycode_encode(std::u32string_view input) {
    std::string out;
    for (char32_t c : input) {
        if (c < 0x80)
            out.push_back(static_cast<char>(c));
    }
    const std::uint32_t basic = static_cast<std::uint32_t>(out.size());
    std::uint32_t handled = basic;
    if (basic > 0)
        out.push_back('-');
    std::uint32_t n = kInitialN;
    std::uint32_t delta = 0;
    std::uint32_t bias = kInitialBias;
    while (handled < input.size()) {
        std::uint32_t m = kMax;
        for (char32_t c : input) {
            if (c >= n && c < m)
                m = c;
        }
        if (m - n > (kMax - delta) / (handled + 1))
            return std::nullopt;
        delta += (m - n) * (handled + 1);
        n = m;
        for (char32_t c : input) {
            if (c < n && ++delta == 0)
                return std::nullopt;
            if (c != n)
                continue;
            std::uint32_t q = delta;
            for (std::uint32_t k = kBase;; k += kBase) {
                const std::uint32_t t = threshold(k, bias);
                if (q < t)
                    break;
                out.push_back(digit_char(t + (q - t) % (kBase - t)));
                q = (q - t) / (kBase - t);
            }
            out.push_back(digit_char(q));
            bias = adapt(delta, handled + 1, handled == basic);
            delta = 0;
            ++handled;
        }
        ++delta;
        ++n;
    }
    return out;
}

std::optional<std::u32string> punycode_decode(std::string_view text) {
    std::u32string out;
    const std::size_t dash = text.rfind('-');
    std::size_t at = 0;
    if (dash != std::string_view::npos) {
        for (char c : text.substr(0, dash)) {
            if (static_cast<unsigned char>(c) >= 0x80)
                return std::nullopt;
            out.push_back(static_cast<char32_t>(c >= 'A' && c <= 'Z' ? c + 32 : c));
        }
        at = dash + 1;
    }
    std::uint32_t n = kInitialN;
    std::uint32_t i = 0;
    std::uint32_t bias = kInitialBias;
    while (at < text.size()) {
        const std::uint32_t old_i = i;
        std::uint32_t w = 1;
        for (std::uint32_t k = kBase;; k += kBase) {
            if (at >= text.size())
                return std::nullopt;
            const auto d = digit_value(text[at++]);
            if (!d || *d > (kMax - i) / w)
                return std::nullopt;
            i += *d * w;
            const std::uint32_t t = threshold(k, bias);
            if (*d < t)
                break;
            if (w > kMax / (kBase - t))
                return std::nullopt;
            w *= kBase - t;
        }
        const std::uint32_t length = static_cast<std::uint32_t>(out.size()) + 1;
        bias = adapt(i - old_i, length, old_i == 0);
        if (i / length > kMax - n)
            return std::nullopt;
        n += i / length;
        i %= length;
        if (n > 0x10FFFF || (n >= 0xD800 && n <= 0xDFFF) || n < 0x80)
            return std::nullopt;
        out.insert(out.begin() + i, static_cast<char32_t>(n));
        ++i;
    }
    return out;
}

}  // namespace weburl::detail
