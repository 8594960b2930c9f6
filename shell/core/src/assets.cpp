// Embedded assets, stored Brotli-compressed.

#include <brotli/decode.h>

#include <memory>

#include "shell/assets.hpp"

namespace shell {

// Looks a path up in files_ and decompresses its Brotli bytes into a string, one 16 KiB buffer at
// a time. The result is not kept, so each call decompresses again. An unknown path, a decoder that
// cannot be created and a damaged stream all give nullopt, so the caller cannot tell them apart.
std::optional<std::string> Assets::get(std::string_view path) const {
    auto it = files_.find(path);
    if (it == files_.end())
        return std::nullopt;
    std::unique_ptr<BrotliDecoderState, decltype(&BrotliDecoderDestroyInstance)> state(
        BrotliDecoderCreateInstance(nullptr, nullptr, nullptr), &BrotliDecoderDestroyInstance);
    if (!state)
        return std::nullopt;

    const std::uint8_t* next_in = it->second.data();
    std::size_t avail_in = it->second.size();
    std::string out;
    char buffer[16384];
    for (;;) {
        std::uint8_t* next_out = reinterpret_cast<std::uint8_t*>(buffer);
        std::size_t avail_out = sizeof buffer;
        auto result = BrotliDecoderDecompressStream(state.get(), &avail_in, &next_in, &avail_out,
                                                    &next_out, nullptr);
        // avail_out is what the decoder left unused: with 6384 left, 10000 bytes are appended.
        // This comes before the switch because the call that reports success can carry output too.
        out.append(buffer, sizeof buffer - avail_out);
        switch (result) {
            case BROTLI_DECODER_RESULT_SUCCESS:
                // Bytes after the end of the stream mean it is not what was stored.
                if (avail_in != 0)
                    return std::nullopt;
                return out;
            case BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT:
                continue;
            case BROTLI_DECODER_RESULT_NEEDS_MORE_INPUT:  // truncated
            case BROTLI_DECODER_RESULT_ERROR:
            default:
                return std::nullopt;
        }
    }
}

}  // namespace shell
