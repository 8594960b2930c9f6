// Page-call JSON: locale-independent numbers and lone surrogates mended.

#include "shell/json.hpp"

#include <exception>

#include "classic_locale.hpp"
#include "json_quick.hpp"

namespace shell {
namespace {

int hex_digit(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// The code unit of the escape "\uXXXX" at `at`, or -1 when there is none.
long escaped_unit(std::string_view text, std::size_t at) {
    if (at + 6 > text.size() || text[at] != '\\' || text[at + 1] != 'u')
        return -1;
    long unit = 0;
    for (std::size_t i = at + 2; i < at + 6; ++i) {
        int d = hex_digit(text[i]);
        if (d < 0)
            return -1;
        unit = unit * 16 + d;
    }
    return unit;
}

bool is_high(long unit) {
    return unit >= 0xD800 && unit <= 0xDBFF;
}
bool is_low(long unit) {
    return unit >= 0xDC00 && unit <= 0xDFFF;
}

}  // namespace

std::string mend_lone_surrogates(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    bool in_string = false;
    std::size_t i = 0;
    while (i < text.size()) {
        char c = text[i];
        if (!in_string || c != '\\') {
            if (c == '"')
                in_string = !in_string;
            out += c;
            ++i;
            continue;
        }
        long unit = escaped_unit(text, i);
        if (unit < 0) {
            // Another escape: the backslash and the character it escapes.
            out.append(text.substr(i, 2));
            i += 2;
            continue;
        }
        if (is_high(unit) && is_low(escaped_unit(text, i + 6))) {
            out.append(text.substr(i, 12));
            i += 12;
            continue;
        }
        if (is_high(unit) || is_low(unit))
            out += "\\uFFFD";
        else
            out.append(text.substr(i, 6));
        i += 6;
    }
    return out;
}

Result<Json> parse_json(std::string_view text) {
    ClassicLocaleScope classic;
    if (auto quick = read_json_quickly(text))
        return std::move(*quick);
    std::string mended = mend_lone_surrogates(text);
    try {
        return Json::parse(mended);
    } catch (const std::exception& e) {
        return fail(e.what());
    }
}

// The writer needs no locale scope: it writes doubles with its own shortest
// round-trip digits and integers with its own digit code, never through the
// locale's decimal point.
std::string dump_json(const Json& value) {
    return value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

}  // namespace shell
