// The asset provider round trip, and the MIME table.

#include <gtest/gtest.h>

#include <vector>

#include "shell/assets.hpp"
#include "shell_core_test_brotli.hpp"
#include "shell_core_test_plain.hpp"

namespace {

// The size is passed explicitly because the embedded bytes are an array and need not end in NUL.
std::string plain_page() {
    auto b = shell_test::plain::page_html;
    return std::string(reinterpret_cast<const char*>(b.data()), b.size());
}

TEST(Assets, DecompressesStoredFiles) {
    shell::Assets assets({{"/index.html", shell_test::brotli::page_html}});
    EXPECT_EQ(assets.size(), 1u);
    EXPECT_TRUE(assets.contains("/index.html"));
    // Makes sure that the stored form is the smaller one; otherwise a match below wouldn't show
    // that get() decompresses.
    ASSERT_LT(shell_test::brotli::page_html.size(), shell_test::plain::page_html.size());
    auto got = assets.get("/index.html");
    ASSERT_TRUE(got);
    EXPECT_EQ(*got, plain_page());
}

// Paths are matched exactly: the leading slash and the case both count. A default-constructed
// provider holds no files and finds nothing.
TEST(Assets, UnknownPathIsNone) {
    shell::Assets assets({{"/index.html", shell_test::brotli::page_html}});
    EXPECT_FALSE(assets.get("/other.html"));
    EXPECT_FALSE(assets.get("index.html"));
    EXPECT_FALSE(assets.get("/INDEX.html"));
    EXPECT_FALSE(shell::Assets().get("/index.html"));
}

// A stream must be complete and also end where the data ends. The first half of a good stream is
// refused, and so is a whole one with a single byte added. Empty data is a damaged file, not an
// empty page.
TEST(Assets, DamagedStreamIsNone) {
    auto good = shell_test::brotli::page_html;
    std::vector<unsigned char> truncated(good.begin(), good.begin() + good.size() / 2);
    std::vector<unsigned char> trailing(good.begin(), good.end());
    trailing.push_back(0x42);
    std::vector<unsigned char> garbage(64, 0xff);
    std::vector<unsigned char> flipped(good.begin(), good.end());
    // Kept apart from the other damaged inputs because a changed byte may still decode, so its
    // result can't be fixed in advance.
    flipped[flipped.size() / 3] ^= 0x5a;
    std::vector<unsigned char> empty;

    shell::Assets assets({{"/truncated", truncated},
                          {"/trailing", trailing},
                          {"/garbage", garbage},
                          {"/empty", empty}});
    EXPECT_FALSE(assets.get("/truncated"));
    EXPECT_FALSE(assets.get("/trailing"));
    EXPECT_FALSE(assets.get("/garbage"));
    EXPECT_FALSE(assets.get("/empty"));

    // A flipped byte either breaks the stream or changes the text; it never
    // passes for the original.
    shell::Assets flipped_assets({{"/flipped", flipped}});
    auto f = flipped_assets.get("/flipped");
    if (f) {
        EXPECT_NE(*f, plain_page());
    }
}

TEST(MimeType, ByExtension) {
    struct Case {
        const char* path;
        const char* type;
    };
    // The extension is compared without regard to case, and a query is cut off first, so
    // "/app.js?v=2" counts as js. In "/dir.v2/file" the dot belongs to a directory, so there is no
    // extension. Missing and unknown extensions both get application/octet-stream.
    const Case cases[] = {
        {"/index.html", "text/html"},
        {"/INDEX.HTML", "text/html"},
        {"/app.js", "text/javascript"},
        {"/style.css", "text/css"},
        {"/data.json", "application/json"},
        {"/icon.svg", "image/svg+xml"},
        {"/img/logo.png", "image/png"},
        {"/font.woff2", "font/woff2"},
        {"/module.wasm", "application/wasm"},
        {"/app.js?v=2", "text/javascript"},
        {"/dir.v2/file", "application/octet-stream"},
        {"/noext", "application/octet-stream"},
        {"/archive.unknownext", "application/octet-stream"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(shell::mime_type_for(c.path), c.type) << c.path;
}

}  // namespace
