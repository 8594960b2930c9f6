// Values written into page scripts: double-quoted JavaScript string literals.

#include <glib.h>

#include <string>
#include <string_view>

#include "utf8/utf8.hpp"
#include "vemra/pages/pages.hpp"

namespace vemra::pages {
namespace {

void append_code_escape(std::string& out, char32_t cp) {
    static constexpr char kHex[] = "0123456789abcdef";
    char digits[8];
    int count = 0;
    do {
        digits[count++] = kHex[cp & 0xF];
        cp >>= 4;
    } while (cp != 0);
    out += "\\u{";
    while (count > 0) {
        out += digits[--count];
    }
    out += '}';
}

// Code points that are escaped rather than written as themselves: controls,
// format characters, separators other than the plain space, unassigned and
// private-use code points, and combining marks.
bool needs_code_escape(char32_t cp) {
    if (cp == U' ') {
        return false;
    }
    switch (g_unichar_type(static_cast<gunichar>(cp))) {
        case G_UNICODE_CONTROL:
        case G_UNICODE_FORMAT:
        case G_UNICODE_UNASSIGNED:
        case G_UNICODE_PRIVATE_USE:
        case G_UNICODE_SURROGATE:
        case G_UNICODE_SPACE_SEPARATOR:
        case G_UNICODE_LINE_SEPARATOR:
        case G_UNICODE_PARAGRAPH_SEPARATOR:
        case G_UNICODE_NON_SPACING_MARK:
        case G_UNICODE_ENCLOSING_MARK:
            return true;
        default:
            return false;
    }
}

}  // namespace

std::string quoted_literal(std::string_view text) {
    std::string out;
    out.reserve(text.size() + 2);
    out += '"';
    std::size_t pos = 0;
    while (pos < text.size()) {
        const utf8::Decoded decoded = utf8::decode(text.substr(pos));
        pos += decoded.length;
        if (!decoded.valid) {
            out += "\\u{fffd}";  // each maximal ill-formed subsequence
            continue;
        }
        const char32_t cp = decoded.value;
        switch (cp) {
            case U'"':
                out += "\\\"";
                break;
            case U'\\':
                out += "\\\\";
                break;
            case U'\n':
                out += "\\n";
                break;
            case U'\r':
                out += "\\r";
                break;
            case U'\t':
                out += "\\t";
                break;
            case U'\0':
                // "\0" before a digit would read as a legacy octal escape.
                if (pos < text.size() && text[pos] >= '0' && text[pos] <= '9') {
                    out += "\\u{0}";
                } else {
                    out += "\\0";
                }
                break;
            default:
                if (needs_code_escape(cp)) {
                    append_code_escape(out, cp);
                } else {
                    utf8::append(out, cp);
                }
        }
    }
    out += '"';
    return out;
}

}  // namespace vemra::pages
