// Fuzz target: the installer download's base64 rule.
//
// - Any text decodes as the rule written plainly (base64_model.hpp) decodes
//   it, or both refuse it.
// - The input taken as bytes, encoded, with white space put between the
//   characters, padded and followed by anything after the "=", decodes to
//   the same bytes.

#include <cstdint>
#include <string>
#include <string_view>

#include "../main/base64_model.hpp"
#include "fuzz_check.hpp"
#include "vemra/app/update.hpp"

using fuzz_check::require;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);

    const auto decoded = vemra::app::update::decode_base64(input);
    const auto expected = base64_model::decode(input);
    require(decoded == expected, "the decoder and the rule disagree",
            {input, decoded.value_or("(refused)"), expected.value_or("(refused)")});

    // The bytes through an encoder, with the input's own bytes choosing where
    // white space goes, and the input itself after the padding.
    const std::string encoded = base64_model::encode(input);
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
