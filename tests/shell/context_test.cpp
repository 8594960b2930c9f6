// Version numbers and the compiled-in page API script.

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "shell/context.hpp"

namespace {

// Parsing and writing must be inverse: each text is split into its parts and to_string has to give
// back the same characters. In "1.2.3-rc-1+0001" the first hyphen opens the pre-release part, the
// second belongs to it, and the build part keeps its leading zeros.
TEST(Version, ParsesAndWritesSemanticVersions) {
    struct Case {
        const char* text;
        std::uint64_t major, minor, patch;
        const char* pre;
        const char* build;
    };
    const Case cases[] = {
        {"1.0.0", 1, 0, 0, "", ""},
        {"0.12.345", 0, 12, 345, "", ""},
        {"1.2.3-beta.1", 1, 2, 3, "beta.1", ""},
        {"1.2.3+build.7", 1, 2, 3, "", "build.7"},
        {"1.2.3-rc-1+0001", 1, 2, 3, "rc-1", "0001"},
        {"18446744073709551615.0.0", 18446744073709551615ull, 0, 0, "", ""},
    };
    for (const auto& c : cases) {
        auto v = shell::Version::parse(c.text);
        ASSERT_TRUE(v) << c.text;
        EXPECT_EQ(v->major, c.major);
        EXPECT_EQ(v->minor, c.minor);
        EXPECT_EQ(v->patch, c.patch);
        EXPECT_EQ(v->pre, c.pre);
        EXPECT_EQ(v->build, c.build);
        EXPECT_EQ(v->to_string(), c.text);
    }
}

// The numeric limit is exact: 18446744073709551615 is read above, while one more is refused
// instead of wrapping to 0.
TEST(Version, RefusesMalformedText) {
    for (const char* text : {"", "1", "1.0", "1.0.0.13", "01.0.0", "1.0.0-", "1.0.0+", "1.0.0-01",
                             "1.0.0-a..b", "v1.0.0", " 1.0.0", "1.0.0 ", "1.-1.0", "1.0.x",
                             "18446744073709551616.0.0", "1.0.0-a_b"}) {
        EXPECT_FALSE(shell::Version::parse(text)) << text;
    }
}

TEST(PageApiScript, IsTheShellsScriptFile) {
    // Binary mode keeps line endings untranslated, so the comparison is byte for byte.
    std::ifstream in(SHELL_API_JS_PATH, std::ios::binary);
    ASSERT_TRUE(in);
    std::stringstream file;
    file << in.rdbuf();
    EXPECT_EQ(shell::page_api_script(), file.str());
    // Two empty texts would also compare equal.
    EXPECT_FALSE(shell::page_api_script().empty());
}

}  // namespace
