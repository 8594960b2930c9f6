/*
 * Checks the ICO file behind VEMRA_TEST_ICON_ICO and the default window icon against each other.
 * The fixture reads the icon directory before each test, and a failed assertion there keeps the
 * test body from running. The tests then pin the format of the images, rebuild the expected pixels
 * from the first one, and compare the pixel storage of the application context with that of the
 * icon.
 */
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "../main/scoped.hpp"
#include "vemra/config/app_context.hpp"

namespace vemra::config {
namespace {

// Little-endian: bytes 01 02 give 0x0201. The casts keep bytes from 0x80 up from being
// sign-extended. The caller must know that at + 1 lies inside the string.
std::uint32_t u16(const std::string& d, std::size_t at) {
    return static_cast<unsigned char>(d[at]) | (static_cast<unsigned char>(d[at + 1]) << 8);
}

std::uint32_t u32(const std::string& d, std::size_t at) {
    return u16(d, at) | (u16(d, at + 2) << 16);
}

struct IcoEntry {
    std::uint32_t size;
    std::uint32_t bytes;
    std::uint32_t offset;
};

class WindowIconTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ico_ = fakes::read_file(VEMRA_TEST_ICON_ICO);
        ASSERT_GE(ico_.size(), 6u);
        ASSERT_EQ(u16(ico_, 0), 0u);
        ASSERT_EQ(u16(ico_, 2), 1u);
        const std::uint32_t count = u16(ico_, 4);
        ASSERT_GE(ico_.size(), 6u + 16u * count);
        for (std::uint32_t i = 0; i < count; ++i) {
            // The entries follow a 6-byte header and take 16 bytes each, so entry 2 starts at byte
            // 38.
            const std::size_t at = 6 + 16 * i;
            const std::uint32_t width = static_cast<unsigned char>(ico_[at]);
            // One byte cannot hold 256, so the format writes that width as 0.
            entries_.push_back({width == 0 ? 256 : width, u32(ico_, at + 8), u32(ico_, at + 12)});
            ASSERT_LE(std::size_t{entries_.back().offset} + entries_.back().bytes, ico_.size());
        }
    }

    std::string ico_;
    std::vector<IcoEntry> entries_;
};

TEST_F(WindowIconTest, IcoHoldsSevenImagesBitmapsThenOnePng) {
    ASSERT_EQ(entries_.size(), 7u);
    const std::uint32_t sizes[] = {16, 24, 32, 48, 64, 128, 256};
    for (std::size_t i = 0; i < 7; ++i) {
        SCOPED_TRACE(sizes[i]);
        const IcoEntry& e = entries_[i];
        EXPECT_EQ(e.size, sizes[i]);
        const std::string blob = ico_.substr(e.offset, e.bytes);
        if (sizes[i] == 256) {
            EXPECT_TRUE(blob.starts_with("\x89PNG\r\n\x1a\n"));
        } else {
            ASSERT_GE(blob.size(), 40u);
            EXPECT_EQ(u32(blob, 0), 40u);         // BITMAPINFOHEADER
            EXPECT_EQ(u32(blob, 4), e.size);      // width
            EXPECT_EQ(u32(blob, 8), 2 * e.size);  // colour rows and mask
            EXPECT_EQ(u16(blob, 14), 32u);        // bits per pixel
            EXPECT_EQ(u32(blob, 16), 0u);         // uncompressed
            // At least, not exactly, because the mask follows the colour rows: for size 16 they
            // end at 40 + 1024 = 1064.
            EXPECT_GE(blob.size(), 40u + e.size * e.size * 4);
        }
    }
}

TEST_F(WindowIconTest, EqualsTheFirstIcoImageAsTopDownRgba) {
    const shell::Icon icon = default_window_icon();
    EXPECT_EQ(icon.width, 16u);
    EXPECT_EQ(icon.height, 16u);
    ASSERT_EQ(icon.rgba.size(), 1024u);

    ASSERT_FALSE(entries_.empty());
    const IcoEntry& first = entries_.front();
    ASSERT_EQ(first.size, 16u);
    // The bitmap header begins with its own length, so adding that field steps over the header to
    // the pixels.
    const std::size_t pixels = first.offset + u32(ico_, first.offset);
    std::vector<std::uint8_t> expected;
    for (int y = 15; y >= 0; --y) {  // bitmap rows run from the bottom
        for (int x = 0; x < 16; ++x) {
            const std::size_t p = pixels + (static_cast<std::size_t>(y) * 16 + x) * 4;
            for (std::size_t channel : {2u, 1u, 0u, 3u}) {  // BGRA to RGBA
                expected.push_back(static_cast<unsigned char>(ico_[p + channel]));
            }
        }
    }
    EXPECT_EQ(std::vector<std::uint8_t>(icon.rgba.begin(), icon.rgba.end()), expected);
    // Guard against a flipped or blank image: the top row of a rounded square
    // starts transparent and the middle is opaque.
    EXPECT_EQ(icon.rgba[3], 0u);
    EXPECT_EQ(icon.rgba[(8 * 16 + 8) * 4 + 3], 255u);
}

TEST_F(WindowIconTest, TheContextBorrowsTheConstantPixels) {
    const shell::ApplicationContext context = build_app_context(embedded_assets());
    // Compares addresses, not contents: a copy with equal pixels would fail here.
    EXPECT_EQ(context.default_window_icon.rgba.data(), default_window_icon().rgba.data());
    EXPECT_EQ(context.default_window_icon.rgba.size(), 1024u);
}

}  // namespace
}  // namespace vemra::config
