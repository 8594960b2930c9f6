#include "fill_template.hpp"

#include <gtest/gtest.h>

#include <cctype>

namespace {

using vemra::packaging::fill_template;
using vemra::packaging::Syntax;

const std::map<std::string, std::string, std::less<>> kValues = {
    {"name", "Vemra-inbox"},     {"description", "Vemra desktop standalone \u2014 inbox"},
    {"odd", "a<b & \"c\" 'd'>"}, {"lines", " lead\\back\nnext\tcol"},
    {"cmake", "x\"${HOME};y\\"}, {"empty", ""},
};

struct Case {
    const char* what;
    Syntax syntax;
    const char* text;
    const char* expected;
};

class Filled : public testing::TestWithParam<Case> {};

TEST_P(Filled, WritesEachValueInTheFilesSyntax) {
    auto out = fill_template(GetParam().text, kValues, GetParam().syntax);
    ASSERT_TRUE(out.has_value()) << out.error();
    EXPECT_EQ(*out, GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Templates, Filled,
    testing::Values(
        Case{"no placeholder", Syntax::desktop, "[Desktop Entry]\nType=Application\n",
             "[Desktop Entry]\nType=Application\n"},
        Case{"several, text kept between", Syntax::desktop, "Name=@name@\nComment=@description@\n",
             "Name=Vemra-inbox\nComment=Vemra desktop standalone \u2014 inbox\n"},
        Case{"adjacent and empty values", Syntax::xml, "<a>@name@@empty@@name@</a>",
             "<a>Vemra-inboxVemra-inbox</a>"},
        Case{"xml markup characters", Syntax::xml, "<p>@odd@</p>",
             "<p>a&lt;b &amp; &quot;c&quot; &apos;d&apos;&gt;</p>"},
        Case{"xml leaves non-ASCII text alone", Syntax::xml, "@description@",
             "Vemra desktop standalone \u2014 inbox"},
        Case{"desktop escapes and a leading space", Syntax::desktop, "Comment=@lines@",
             "Comment=\\slead\\\\back\\nnext\\tcol"},
        Case{"desktop leaves markup alone", Syntax::desktop, "@odd@", "a<b & \"c\" 'd'>"},
        Case{"cmake quoted argument", Syntax::cmake, "set(X \"@cmake@\")",
             "set(X \"x\\\"\\${HOME}\\;y\\\\\")"},
        Case{"cmake line break", Syntax::cmake, "\"@lines@\"", "\" lead\\\\back\\nnext\tcol\""}),
    [](const auto& info) {
        std::string name = info.param.what;
        for (char& c : name)
            if (!std::isalnum(static_cast<unsigned char>(c)))
                c = '_';
        return name;
    });

TEST(FillTemplate, RefusesPlaceholdersItCannotFill) {
    struct Bad {
        const char* text;
        const char* error;
    };
    for (const Bad& bad : {
             Bad{"Name=@nmae@", "no value for @nmae@"},
             Bad{"x@@y", "no value for @@"},
             Bad{"Name=@name@ mail@host", "an '@' without its closing '@' at offset 16"},
             Bad{"@", "an '@' without its closing '@' at offset 0"},
         }) {
        auto out = fill_template(bad.text, kValues, Syntax::desktop);
        ASSERT_FALSE(out.has_value()) << bad.text << " gave " << *out;
        EXPECT_EQ(out.error(), bad.error) << bad.text;
    }
}

}  // namespace
