// Fuzz target: the language id in reg's output, its last white-space
// separated token.
//
// - White space after the output changes nothing.
// - Other output before it, with white space between, changes nothing when
//   the output has a token of its own.
// - A decimal number (with or without a "+") as a last token of its own is
//   read as itself when it fits in 32 bits, and as none when it does not.
// - A number read is the token's value: the output ends, before any white
//   space, in its decimal digits.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "fuzz_check.hpp"
#include "utf8/utf8.hpp"
#include "vemra/app/boot_language.hpp"

namespace {

using fuzz_check::require;
using vemra::app::last_token_number;

std::string text_of(std::optional<std::uint32_t> n) {
    return n ? std::to_string(*n) : "none";
}

bool has_token(std::string_view output) {
    return !utf8::trim_white_space(output).empty();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view output(reinterpret_cast<const char*>(data), size);
    const auto number = last_token_number(output);
    const std::string text(output);

    // White space of several kinds: a line end as reg writes it, NEL, an
    // ideographic space.
    const auto spaced = last_token_number(text + "\r\n\xc2\x85\xe3\x80\x80 ");
    require(spaced == number, "white space after the output changes the number",
            {output, text_of(number), text_of(spaced)});

    const auto after_other = last_token_number("REG_SZ 1065\t" + text);
    require(after_other == (has_token(output) ? number : std::optional<std::uint32_t>(1065)),
            "output before it changes the number", {output, text_of(number), text_of(after_other)});

    if (number) {
        // Before the digits only zeros, one "+", then white space or nothing.
        std::string_view rest = utf8::trim_white_space(output);
        const std::string digits = std::to_string(*number);
        require(rest.ends_with(digits), "the number is not the last token's digits",
                {output, digits});
        rest.remove_suffix(digits.size());
        while (rest.ends_with('0'))
            rest.remove_suffix(1);
        if (rest.ends_with('+'))
            rest.remove_suffix(1);
        const bool ends_in_space =
            utf8::trim_white_space("x" + std::string(rest)).size() < rest.size() + 1;
        require(rest.empty() || ends_in_space, "the number is not the last token's digits",
                {output, digits});
    }

    // A number of the input's first bytes, at most 40 bits, as the last token.
    std::uint64_t n = 0;
    for (std::size_t i = 0; i < std::min<std::size_t>(size, 5); ++i)
        n = (n << 8) | data[i];
    const std::optional<std::uint32_t> want =
        n <= 0xFFFFFFFFu ? std::optional<std::uint32_t>(static_cast<std::uint32_t>(n))
                         : std::nullopt;
    for (const std::string& token :
         {std::to_string(n), "+" + std::to_string(n), "000" + std::to_string(n)}) {
        const auto read = last_token_number(text + "\n" + token + "\r\n");
        require(read == want, "a number as the last token is not read as itself",
                {output, token, text_of(read)});
    }
    return 0;
}
