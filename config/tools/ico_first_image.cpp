// Build tool: reads the first image of an .ico file, which must be a 32-bit
// bitmap, and writes a C++ source holding its pixels as 8-bit RGBA with rows
// from the top, for the default window icon.
//
// Usage: ico_first_image <icon.ico> <out.cpp>
//
// The output defines, in namespace vemra::config::generated,
//   extern const std::span<const std::uint8_t> kWindowIconRgba;
//   extern const std::uint32_t kWindowIconWidth, kWindowIconHeight;

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

struct Bytes {
    const std::vector<unsigned char>& data;
    bool has(std::size_t offset, std::size_t count) const {
        return offset <= data.size() && count <= data.size() - offset;
    }
    std::uint32_t u16(std::size_t at) const { return data[at] | (data[at + 1] << 8); }
    std::uint32_t u32(std::size_t at) const {
        return static_cast<std::uint32_t>(data[at]) |
               (static_cast<std::uint32_t>(data[at + 1]) << 8) |
               (static_cast<std::uint32_t>(data[at + 2]) << 16) |
               (static_cast<std::uint32_t>(data[at + 3]) << 24);
    }
};

int fail(const std::string& text) {
    std::fprintf(stderr, "ico_first_image: %s\n", text.c_str());
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        return fail("usage: ico_first_image <icon.ico> <out.cpp>");
    }
    std::ifstream in(argv[1], std::ios::binary);
    if (!in) {
        return fail(std::string("cannot open ") + argv[1]);
    }
    const std::vector<unsigned char> data{std::istreambuf_iterator<char>(in), {}};
    const Bytes b{data};

    // ICONDIR (6 bytes) and the first ICONDIRENTRY (16 bytes).
    if (!b.has(0, 6 + 16) || b.u16(0) != 0 || b.u16(2) != 1 || b.u16(4) == 0) {
        return fail("not an icon file");
    }
    const std::uint32_t width = data[6] == 0 ? 256 : data[6];
    const std::uint32_t height = data[7] == 0 ? 256 : data[7];
    const std::uint32_t size = b.u32(6 + 8);
    const std::uint32_t offset = b.u32(6 + 12);
    if (!b.has(offset, size) || size < 40) {
        return fail("first image lies outside the file");
    }

    // BITMAPINFOHEADER: the height counts the colour rows and the AND mask.
    const std::uint32_t header = b.u32(offset);
    const auto bmp_width = static_cast<std::int32_t>(b.u32(offset + 4));
    const auto bmp_height = static_cast<std::int32_t>(b.u32(offset + 8));
    const std::uint32_t bits = b.u16(offset + 14);
    const std::uint32_t compression = b.u32(offset + 16);
    if (header < 40 || bmp_width != static_cast<std::int32_t>(width) ||
        bmp_height != static_cast<std::int32_t>(2 * height) || bits != 32 || compression != 0) {
        return fail("first image is not a 32-bit uncompressed bitmap of its listed size");
    }
    const std::size_t stride = std::size_t{width} * 4;
    const std::size_t pixels = offset + header;
    if (!b.has(pixels, stride * height) || pixels + stride * height > offset + std::size_t{size}) {
        return fail("first image is truncated");
    }

    // Bottom-up BGRA rows to top-down RGBA.
    std::vector<unsigned char> rgba;
    rgba.reserve(stride * height);
    for (std::uint32_t y = 0; y < height; ++y) {
        const std::size_t row = pixels + (height - 1 - y) * stride;
        for (std::uint32_t x = 0; x < width; ++x) {
            const std::size_t p = row + std::size_t{x} * 4;
            rgba.insert(rgba.end(), {data[p + 2], data[p + 1], data[p], data[p + 3]});
        }
    }

    std::string out;
    out += "// Generated from the first image of the application icon; do not edit.\n";
    out +=
        "#include <cstdint>\n#include <span>\n\nnamespace vemra::config::generated {\nnamespace "
        "{\n";
    out += "constexpr std::uint8_t kPixels[" + std::to_string(rgba.size()) + "] = {";
    for (std::size_t i = 0; i < rgba.size(); ++i) {
        out += (i % 16 == 0 ? "\n    " : " ") + std::to_string(rgba[i]) + ",";
    }
    out += "\n};\n}  // namespace\n\n";
    out += "extern const std::span<const std::uint8_t> kWindowIconRgba;\n";
    out += "extern const std::uint32_t kWindowIconWidth;\n";
    out += "extern const std::uint32_t kWindowIconHeight;\n";
    out += "const std::span<const std::uint8_t> kWindowIconRgba{kPixels};\n";
    out += "const std::uint32_t kWindowIconWidth = " + std::to_string(width) + ";\n";
    out += "const std::uint32_t kWindowIconHeight = " + std::to_string(height) + ";\n";
    out += "\n}  // namespace vemra::config::generated\n";

    std::ofstream file(argv[2], std::ios::binary | std::ios::trunc);
    file << out;
    if (!file.flush()) {
        return fail(std::string("cannot write ") + argv[2]);
    }
    return 0;
}
