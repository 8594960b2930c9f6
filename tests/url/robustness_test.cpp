// Hostile and oversized input: the parser must answer, never crash or read
// out of bounds (run under -fsanitize=address,undefined to see the latter).

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "weburl/url.hpp"

namespace {

// A parse result must serialise to something that parses to itself.
void expect_stable(std::string_view input) {
    const auto url = weburl::parse(input);
    if (!url) {
        return;
    }
    const std::string href = url->serialize();
    const auto again = weburl::parse(href);
    ASSERT_TRUE(again.has_value()) << href << ": " << again.error();
    EXPECT_EQ(again->serialize(), href);
}

TEST(Robustness, RandomInputFromUrlAlphabet) {
    static const std::string kAlphabet =
        "aZ09:/\\?#@[]%.2eEfF|x- \t\n\x7f\x01\xc3\xa9\xff\xe2\x80\x8d:0x1.";
    const char* prefixes[] = {"https://", "http:", "file:", "sc:", "sc://", "blob:", "ws://[", ""};
    std::mt19937 rng(12345);
    for (int round = 0; round < 20000; ++round) {
        std::string input = prefixes[rng() % std::size(prefixes)];
        const int length = static_cast<int>(rng() % 24);
        for (int i = 0; i < length; ++i) {
            input.push_back(kAlphabet[rng() % kAlphabet.size()]);
        }
        expect_stable(input);
    }
}

TEST(Robustness, InvalidUtf8IsReplacedNotTrusted) {
    const auto url = weburl::parse("https://a.example/\xff\xc3?\xed\xa0\x80#\xf4\x90");
    ASSERT_TRUE(url.has_value()) << url.error();
    EXPECT_EQ(url->path, "/%EF%BF%BD%EF%BF%BD");
    EXPECT_FALSE(weburl::parse("https://a\xff.example/").has_value());
    EXPECT_FALSE(weburl::parse("https://a%ff.example/").has_value());
}

TEST(Robustness, LongInputs) {
    const std::string long_path = "https://a.example/" + std::string(1 << 20, 'x');
    EXPECT_TRUE(weburl::parse(long_path).has_value());
    const std::string long_label = "https://" + std::string(5000, 'a') + ".example/";
    EXPECT_EQ(weburl::parse(long_label)->host_text(), std::string(5000, 'a') + ".example");
    std::string dots = "https://a.example";
    for (int i = 0; i < 20000; ++i) {
        dots += "/..";
    }
    EXPECT_EQ(weburl::parse(dots)->path, "/");
    const std::string long_idn = "https://" + std::string(300, 'a') + "\xc3\xa9.example/";
    // Too long for punycode in one label: refused, not truncated.
    EXPECT_FALSE(weburl::parse(long_idn).has_value());
    EXPECT_FALSE(weburl::parse("https://[" + std::string(10000, ':') + "]/").has_value());
    EXPECT_FALSE(weburl::parse("https://" + std::string(10000, '.') + "1/").has_value());
}

TEST(Robustness, EmbeddedNulBytes) {
    using namespace std::string_literals;
    EXPECT_FALSE(weburl::parse("https://a\0b.example/"s).has_value());
    const auto url = weburl::parse("https://a.example/x\0y?q\0#f\0g"s);
    ASSERT_TRUE(url.has_value());
    EXPECT_EQ(url->serialize(), "https://a.example/x%00y?q%00#f%00g");
    // A leading NUL is a C0 control and is trimmed like a space.
    EXPECT_EQ(weburl::parse("\0https://a.example/"s)->host_text(), "a.example");
}

}  // namespace
