// The JSON of page calls: lone surrogates a page's JSON.stringify writes, and
// numbers under a locale whose decimal point is not ".".

#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "invocation.hpp"
#include "shell/invoke.hpp"
#include "shell/json.hpp"

namespace {

using shell::Json;

struct SurrogateCase {
    const char* text;      // a page call's JSON text
    const char* expected;  // the value read, written back as JSON, or nullptr when refused
};

// U+FFFD and U+1F600 as UTF-8.
#define FFFD "\xEF\xBF\xBD"
#define GRIN "\xF0\x9F\x98\x80"

const SurrogateCase kSurrogates[] = {
    // What a cut inside an emoji gives: a high surrogate at the end.
    {R"({"text":"abc\ud83d"})", R"({"text":"abc)" FFFD R"("})"},
    {R"({"text":"\ud83d\ude00"})", R"({"text":")" GRIN R"("})"},
    {R"({"text":"\uD83D\uDE00"})", R"({"text":")" GRIN R"("})"},
    // A lone low surrogate, a pair in the wrong order, two highs then a low.
    {R"(["a\udc00b"])", R"(["a)" FFFD R"(b"])"},
    {R"(["\ude00\ud83d"])", R"([")" FFFD FFFD R"("])"},
    {R"(["\ud83d\ud83d\ude00"])", R"([")" FFFD GRIN R"("])"},
    // A high surrogate before another escape or the end of the text.
    {R"(["\ud800\n"])", R"([")" FFFD R"(\n"])"},
    {R"(["\ud800\u0041"])", R"([")" FFFD R"(A"])"},
    // In keys as in values, at any depth.
    {R"({"\ud800":{"k\udfff":[1,"\udbff"]}})",
     R"({")" FFFD R"(":{"k)" FFFD R"(":[1,")" FFFD R"("]}})"},
    // An escaped backslash followed by "ud800" is text, not an escape.
    {R"(["\\ud800"])", R"(["\\ud800"])"},
    {R"(["\\\ud800"])", R"(["\\)" FFFD R"("])"},
    // Other escapes and quotes inside strings are left alone.
    {R"({"q":"say \"\ud800\" \/ \u00e9"})", R"({"q":"say \")" FFFD R"(\" / )"
                                            "\xC3\xA9"
                                            R"("})"},
    // Text that is not JSON stays refused.
    {R"({"text":"\ud83"})", nullptr},
    {R"({"text":"\ud800)", nullptr},
    {R"({"text":"x"},)", nullptr},
    {"", nullptr},
};

TEST(Json, LoneSurrogatesReadAsReplacementCharacter) {
    for (const auto& c : kSurrogates) {
        SCOPED_TRACE(c.text);
        auto value = shell::parse_json(c.text);
        if (!c.expected) {
            EXPECT_FALSE(value.has_value());
            continue;
        }
        ASSERT_TRUE(value.has_value()) << value.error();
        EXPECT_EQ(shell::dump_json(*value), c.expected);
    }
}

TEST(Json, MembersKeepTheOrderRead) {
    auto value = shell::parse_json(R"({"z":1,"a":{"y":2,"b":3},"m":[{"q":1,"c":2}]})");
    ASSERT_TRUE(value.has_value());
    EXPECT_EQ(shell::dump_json(*value), R"({"z":1,"a":{"y":2,"b":3},"m":[{"q":1,"c":2}]})");
}

// The process runs under a locale whose decimal point is not ".", as GTK sets
// it from a user's environment: ps_AF.UTF-8, whose decimal point is the two
// bytes of U+066B, made by the test sandbox in $VEMRA_TEST_LOCPATH; on Windows
// German, whose decimal point is a comma (the Windows form of the "C" locale
// scope).
#ifdef _WIN32
constexpr const char* kLocale = "German_Germany.1252";
constexpr const char* kPoint = ",";
#else
constexpr const char* kLocale = "ps_AF.UTF-8";
constexpr const char* kPoint = "\xD9\xAB";
#endif

class UnderAnotherDecimalPoint : public ::testing::Test {
  protected:
    void SetUp() override {
#ifndef _WIN32
        const char* path = std::getenv("VEMRA_TEST_LOCPATH");
        ASSERT_NE(path, nullptr) << "VEMRA_TEST_LOCPATH is not set: run inside "
                                    "tests/support/sandbox.sh";
        setenv("LOCPATH", path, 1);
#endif
        ASSERT_NE(std::setlocale(LC_ALL, kLocale), nullptr);
        ASSERT_STREQ(std::localeconv()->decimal_point, kPoint);
    }
    void TearDown() override {
        std::setlocale(LC_ALL, "C");
#ifndef _WIN32
        unsetenv("LOCPATH");
#endif
    }
};

TEST_F(UnderAnotherDecimalPoint, NumbersReadAsWritten) {
    auto value = shell::parse_json(R"({"rate":1.5,"w":1280.75,"e":-2.5e-3,"n":42})");
    ASSERT_TRUE(value.has_value()) << value.error();
    EXPECT_EQ((*value)["rate"].get<double>(), 1.5);
    EXPECT_EQ((*value)["w"].get<double>(), 1280.75);
    EXPECT_EQ((*value)["e"].get<double>(), -0.0025);
    EXPECT_EQ((*value)["n"].get<int>(), 42);

    auto rate = shell::args::optional_f32(shell_test::invocation(*value), "rate");
    ASSERT_TRUE(rate.has_value());
    EXPECT_EQ(*rate, 1.5f);
}

TEST_F(UnderAnotherDecimalPoint, NumbersWrittenWithADot) {
    EXPECT_EQ(shell::dump_json(Json{{"width", 1280.5}, {"rate", -0.25}, {"big", 1e300}}),
              R"({"width":1280.5,"rate":-0.25,"big":1e+300})");
    std::string body;
    shell::Reply reply("probe_echo", [&](bool, std::string text) { body = std::move(text); });
    reply.resolve(Json{{"r", 1.5}});
    EXPECT_EQ(body, R"({"r":1.5})");
}

// Reading JSON leaves the rest of the program under the user's locale, on
// this thread and on others.
TEST_F(UnderAnotherDecimalPoint, UserLocaleKeptAroundTheReader) {
    ASSERT_TRUE(shell::parse_json(R"([0.5])").has_value());
    (void)shell::dump_json(Json(0.5));
    EXPECT_STREQ(std::localeconv()->decimal_point, kPoint);
    std::string other;
    std::thread([&] {
        (void)shell::parse_json(R"([0.5])");
        other = std::localeconv()->decimal_point;
    }).join();
    EXPECT_EQ(other, kPoint);
}

}  // namespace
