// Values written into page scripts: double-quoted JavaScript string literals.

#include <glib.h>

#include <string>
#include <string_view>

#include "vemra/pages/pages.hpp"

namespace vemra::pages {
namespace {

// What next_code_point answers for ill-formed input; not a code point.
constexpr char32_t kInvalid = 0x110000;

// Decodes one code point at `pos`, advancing it. A maximal ill-formed
// subsequence (a bad lead byte, a sequence cut short, an overlong form, a
// surrogate or a value above U+10FFFF) is consumed as one unit and answers
// kInvalid.
char32_t next_code_point(std::string_view text, std::size_t& pos) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(pos++);
    if (lead < 0x80) {
        return lead;
    }
    std::size_t need = 0;
    char32_t cp = 0;
    unsigned char lower = 0x80;
    unsigned char upper = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        need = 1;
        cp = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        need = 2;
        cp = lead & 0x0F;
        if (lead == 0xE0) {
            lower = 0xA0;  // no overlong forms
        } else if (lead == 0xED) {
            upper = 0x9F;  // no surrogates
        }
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        need = 3;
        cp = lead & 0x07;
        if (lead == 0xF0) {
            lower = 0x90;
        } else if (lead == 0xF4) {
            upper = 0x8F;  // nothing above U+10FFFF
        }
    } else {
        return kInvalid;
    }
    for (std::size_t i = 0; i < need; ++i) {
        if (pos >= text.size()) {
            return kInvalid;
        }
        const unsigned char b = byte(pos);
        if (b < lower || b > upper) {
            return kInvalid;  // the offending byte starts the next unit
        }
        lower = 0x80;
        upper = 0xBF;
        cp = (cp << 6) | (b & 0x3F);
        ++pos;
    }
    return cp;
}

void append_utf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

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
        const char32_t cp = next_code_point(text, pos);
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
            case kInvalid:
                out += "\\u{fffd}";
                break;
            default:
                if (needs_code_escape(cp)) {
                    append_code_escape(out, cp);
                } else {
                    append_utf8(out, cp);
                }
        }
    }
    out += '"';
    return out;
}

}  // namespace vemra::pages
