// Fuzz target: the installer download's base64 rule.
//
// - Any text decodes as a decoder of its own here, written from the rule by
//   groups of four characters, decodes it, or both refuse it.
// - The input taken as bytes, encoded, with white space put between the
//   characters, padded and followed by anything after the "=", decodes to
//   the same bytes.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_check.hpp"
#include "vemra/app/update.hpp"

namespace {

using fuzz_check::require;

constexpr std::string_view kAlphabet =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// The rule: tab, line feed, carriage return and space skipped; the first "="
// ends the data; any other character outside the alphabet refuses it. Every
// four characters give three bytes; a last group of two gives one byte, of
// three two bytes, of one nothing.
std::optional<std::string> model_decode(std::string_view text) {
    std::vector<std::uint32_t> values;
    for (char c : text) {
        if (c == '=')
            break;
        if (c == '\t' || c == '\n' || c == '\r' || c == ' ')
            continue;
        const std::size_t v = kAlphabet.find(c);
        if (v == std::string_view::npos)
            return std::nullopt;
        values.push_back(static_cast<std::uint32_t>(v));
    }
    std::string out;
    for (std::size_t i = 0; i < values.size(); i += 4) {
        const std::size_t left = values.size() - i;
        std::uint32_t group = 0;
        for (std::size_t k = 0; k < 4; ++k)
            group = (group << 6) | (k < left ? values[i + k] : 0);
        const std::size_t bytes = left >= 4 ? 3 : left - 1;  // 1 -> 0, 2 -> 1, 3 -> 2
        for (std::size_t k = 0; k < bytes; ++k)
            out += static_cast<char>((group >> (16 - 8 * k)) & 0xFF);
    }
    return out;
}

std::string encode(std::string_view bytes) {
    std::string out;
    for (std::size_t i = 0; i < bytes.size(); i += 3) {
        std::uint32_t group = 0;
        const std::size_t n = std::min<std::size_t>(3, bytes.size() - i);
        for (std::size_t k = 0; k < 3; ++k)
            group = (group << 8) | (k < n ? static_cast<unsigned char>(bytes[i + k]) : 0u);
        for (std::size_t k = 0; k < 4; ++k)
            out += k <= n ? kAlphabet[(group >> (18 - 6 * k)) & 0x3F] : '=';
    }
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);

    const auto decoded = vemra::app::update::decode_base64(input);
    const auto expected = model_decode(input);
    require(decoded == expected, "the decoder and the rule disagree",
            {input, decoded.value_or("(refused)"), expected.value_or("(refused)")});

    // The bytes through an encoder, with the input's own bytes choosing where
    // white space goes, and the input itself after the padding.
    const std::string encoded = encode(input);
    std::string spaced;
    static constexpr char kSpaces[] = {'\t', '\n', '\r', ' '};
    for (std::size_t i = 0; i < encoded.size(); ++i) {
        const unsigned char chooser = size ? data[i % size] : 0;
        if (chooser & 0x10)
            spaced += kSpaces[chooser & 3];
        spaced += encoded[i];
    }
    spaced += "=";
    spaced += input;
    const auto round = vemra::app::update::decode_base64(spaced);
    require(round == std::string(input), "encoded bytes do not decode to themselves",
            {input, spaced, round.value_or("(refused)")});
    return 0;
}
