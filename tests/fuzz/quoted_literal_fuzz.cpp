// Fuzz target: the JavaScript string literals that the page scripts get.
//
// - quoted_literal and script_literal write one double-quoted literal that a
//   reader of JavaScript's string literals here turns back into the text,
//   ill-formed UTF-8 as U+FFFD; script_literal has no "<".
// - With VEMRA_FUZZ_BATCH set to a file, every input also adds one JSON line
//   {"input": hex, "literal": ..., "script": ...} to it, for node to evaluate
//   (quoted_literal_check.mjs): run the target over a corpus with -runs=0.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "fuzz_check.hpp"
#include "utf8/utf8.hpp"
#include "vemra/pages/pages.hpp"

namespace {

using fuzz_check::require;

std::optional<unsigned> hex_digit(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return std::nullopt;
}

// The value of a JavaScript double-quoted string literal that is the whole
// of `literal`, in UTF-8; none when it is not one, or its value holds a lone
// surrogate (which UTF-8 cannot carry) or a legacy octal escape (which strict
// code refuses).
std::optional<std::string> read_literal(std::string_view literal) {
    if (literal.size() < 2 || literal.front() != '"' || literal.back() != '"')
        return std::nullopt;
    const std::string_view body = literal.substr(1, literal.size() - 2);
    std::string out;
    std::size_t at = 0;
    auto code_point = [&](char32_t cp) {
        if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
            return false;
        utf8::append(out, cp);
        return true;
    };
    while (at < body.size()) {
        const char c = body[at];
        if (c == '"' || c == '\n' || c == '\r')
            return std::nullopt;  // the literal would end here
        if (c != '\\') {
            const utf8::Decoded d = utf8::decode(body.substr(at));
            if (!d.valid)
                return std::nullopt;  // a script text is well-formed
            out.append(body.substr(at, d.length));
            at += d.length;
            continue;
        }
        if (++at == body.size())
            return std::nullopt;
        const char e = body[at++];
        switch (e) {
            case '"':
                out += '"';
                break;
            case '\'':
                out += '\'';
                break;
            case '\\':
                out += '\\';
                break;
            case 'n':
                out += '\n';
                break;
            case 'r':
                out += '\r';
                break;
            case 't':
                out += '\t';
                break;
            case 'b':
                out += '\b';
                break;
            case 'f':
                out += '\f';
                break;
            case 'v':
                out += '\v';
                break;
            case '0':
                if (at < body.size() && body[at] >= '0' && body[at] <= '9')
                    return std::nullopt;
                out += '\0';
                break;
            case 'u': {
                char32_t cp = 0;
                if (at < body.size() && body[at] == '{') {
                    const std::size_t close = body.find('}', at);
                    if (close == std::string_view::npos || close == at + 1)
                        return std::nullopt;
                    for (std::size_t i = at + 1; i < close; ++i) {
                        const auto d = hex_digit(body[i]);
                        if (!d || cp > 0x10FFFF)
                            return std::nullopt;
                        cp = cp * 16 + *d;
                    }
                    at = close + 1;
                } else {
                    if (body.size() - at < 4)
                        return std::nullopt;
                    for (std::size_t i = at; i < at + 4; ++i) {
                        const auto d = hex_digit(body[i]);
                        if (!d)
                            return std::nullopt;
                        cp = cp * 16 + *d;
                    }
                    at += 4;
                }
                if (!code_point(cp))
                    return std::nullopt;
                break;
            }
            default:
                // Other escapes (\x, octal digits, line continuations) are
                // not written.
                return std::nullopt;
        }
    }
    return out;
}

std::string hex(std::string_view bytes) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out;
    for (unsigned char c : bytes) {
        out += kHex[c >> 4];
        out += kHex[c & 0xF];
    }
    return out;
}

void add_to_batch(std::string_view input, const std::string& literal, const std::string& script) {
    static std::FILE* batch = [] {
        const char* path = std::getenv("VEMRA_FUZZ_BATCH");
        return path ? std::fopen(path, "a") : nullptr;
    }();
    if (!batch)
        return;
    const nlohmann::json line = {{"input", hex(input)}, {"literal", literal}, {"script", script}};
    std::fprintf(batch, "%s\n", line.dump().c_str());
    std::fflush(batch);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const std::string expected = utf8::replace_invalid(input);

    const std::string literal = vemra::pages::quoted_literal(input);
    require(utf8::is_valid(literal), "the literal is not UTF-8", {input, literal});
    const auto value = read_literal(literal);
    require(value == expected, "the literal does not read back as the text", {input, literal});

    const std::string script = vemra::pages::script_literal(input);
    require(script.find('<') == std::string::npos, "a script literal with a \"<\"",
            {input, script});
    require(utf8::is_valid(script) && read_literal(script) == expected,
            "the script literal does not read back as the text", {input, script});

    add_to_batch(input, literal, script);
    return 0;
}
