// The JSON reader and writer under a thread locale whose decimal point is a
// comma (German), through the Windows form of the "C" locale scope.

#include <gtest/gtest.h>
#include <clocale>

#include "shell/json.hpp"

namespace {

class UnderADecimalComma : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_NE(std::setlocale(LC_ALL, "German_Germany.1252"), nullptr);
        ASSERT_STREQ(std::localeconv()->decimal_point, ",");
    }
    void TearDown() override { std::setlocale(LC_ALL, "C"); }
};

}  // namespace

TEST_F(UnderADecimalComma, NumbersReadAndWrittenWithADotAndTheLocaleKept) {
    auto value = shell::parse_json(R"({"rate":1.5,"w":1280.75,"e":-2.5e-3,"n":42})");
    ASSERT_TRUE(value.has_value()) << value.error();
    EXPECT_EQ((*value)["rate"].get<double>(), 1.5);
    EXPECT_EQ((*value)["w"].get<double>(), 1280.75);
    EXPECT_EQ((*value)["e"].get<double>(), -0.0025);
    EXPECT_EQ((*value)["n"].get<int>(), 42);
    EXPECT_EQ(shell::dump_json(shell::Json{{"width", 1280.5}}), R"({"width":1280.5})");
    // The user's locale around the reader, and its mode for the thread.
    EXPECT_STREQ(std::localeconv()->decimal_point, ",");
}
