// One label through UTS #46 ToASCII on Windows, on the system's IDNA
// functions. IdnToAscii maps as IDNA2003 did (transitional: "ß" becomes "ss")
// and does not look inside an "xn--" label, so:
// - a label holding a deviation character (ß, final sigma) is mapped in runs
//   around it with IdnToNameprepUnicode, keeps the character and is encoded
//   with our own Punycode; a zero-width joiner or non-joiner, which would
//   need the joining rules, makes the label invalid;
// - an "xn--" label is decoded and valid only when its Unicode form maps back
//   to exactly the same label.

#include <windows.h>

#include <string>

#include "internal.hpp"
#include "punycode.hpp"
#include "utf8/utf8.hpp"

namespace weburl::detail {

namespace {

using Result = std::expected<std::string, std::string>;

Result invalid() {
    return std::unexpected(std::string("invalid international domain name"));
}

std::wstring utf16_of(std::u32string_view code_points) {
    std::wstring out;
    for (char32_t c : code_points) {
        if (c >= 0x10000) {
            c -= 0x10000;
            out.push_back(static_cast<wchar_t>(0xD800 + (c >> 10)));
            out.push_back(static_cast<wchar_t>(0xDC00 + (c & 0x3FF)));
        } else {
            out.push_back(static_cast<wchar_t>(c));
        }
    }
    return out;
}

std::u32string code_points_of(std::wstring_view text) {
    std::u32string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        char32_t c = text[i];
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
            text[i + 1] <= 0xDFFF) {
            c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        }
        out.push_back(c);
    }
    return out;
}

bool is_deviation(char32_t c) {
    return c == 0x00DF || c == 0x03C2;
}

bool is_joiner(char32_t c) {
    return c == 0x200C || c == 0x200D;
}

template <class F>
std::optional<std::wstring> call_wide(F f, const std::wstring& in) {
    const int size = f(0, in.data(), static_cast<int>(in.size()), nullptr, 0);
    if (size <= 0) {
        return std::nullopt;
    }
    std::wstring out(static_cast<std::size_t>(size), L'\0');
    if (f(0, in.data(), static_cast<int>(in.size()), out.data(), size) != size) {
        return std::nullopt;
    }
    return out;
}

Result ascii_of(std::wstring_view text) {
    std::string out;
    for (wchar_t c : text) {
        if (c >= 0x80) {
            return invalid();
        }
        out.push_back(ascii_lower(static_cast<char>(c)));
    }
    return out;
}

// The mapped label of `code_points` in its ASCII form.
Result unicode_to_ascii(std::u32string_view code_points) {
    bool deviation = false;
    for (char32_t c : code_points) {
        if (is_joiner(c)) {
            return invalid();
        }
        deviation = deviation || is_deviation(c);
    }
    if (!deviation) {
        auto ascii = call_wide(IdnToAscii, utf16_of(code_points));
        return ascii ? ascii_of(*ascii) : invalid();
    }
    std::u32string mapped;
    std::u32string run;
    auto flush = [&] {
        if (run.empty()) {
            return true;
        }
        auto prepared = call_wide(IdnToNameprepUnicode, utf16_of(run));
        run.clear();
        if (!prepared) {
            return false;
        }
        mapped += code_points_of(*prepared);
        return true;
    };
    for (char32_t c : code_points) {
        if (!is_deviation(c)) {
            run.push_back(c);
            continue;
        }
        if (!flush()) {
            return invalid();
        }
        mapped.push_back(c);
    }
    if (!flush()) {
        return invalid();
    }
    auto encoded = punycode_encode(mapped);
    if (!encoded) {
        return invalid();
    }
    return "xn--" + *encoded;
}

}  // namespace

std::expected<std::string, std::string> label_to_ascii(const std::string& label) {
    if (starts_with_ace_prefix(label)) {
        const std::string lower = ascii_lowercase(label);
        auto decoded = punycode_decode(std::string_view(lower).substr(4));
        if (!decoded || decoded->empty()) {
            return invalid();
        }
        auto again = unicode_to_ascii(*decoded);
        if (!again || *again != lower) {
            return invalid();
        }
        return lower;
    }
    std::u32string code_points;
    std::string_view rest = label;
    while (!rest.empty()) {
        const utf8::Decoded d = utf8::decode(rest);
        if (!d.valid) {
            return invalid();
        }
        code_points.push_back(static_cast<char32_t>(d.value));
        rest.remove_prefix(d.length);
    }
    return unicode_to_ascii(code_points);
}

}  // namespace weburl::detail
