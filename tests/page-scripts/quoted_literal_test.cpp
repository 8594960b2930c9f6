/*
 * Checks the JavaScript string literals that quoted_literal writes for arbitrary bytes, in two
 * ways. A table of named cases compares the exact text of each literal, and a second test has node
 * evaluate a few hundred literals and compares the results with the source bytes. The table
 * therefore pins the spelling, such as which characters are escaped, while the node run pins the
 * meaning. A change of spelling that still evaluates to the same text fails just the table.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "utf8/utf8.hpp"
#include "vemra/pages/pages.hpp"

namespace {

using vemra::pages::quoted_literal;

// The name becomes part of the GoogleTest test name, so it must be unique in the table and hold
// nothing but ASCII letters, digits and underscores. Input and expected text are std::string
// because some inputs contain NUL.
struct LiteralCase {
    const char* name;
    std::string input;
    std::string expected;
};

class QuotedLiteral : public testing::TestWithParam<LiteralCase> {};

TEST_P(QuotedLiteral, WritesTheExpectedLiteral) {
    EXPECT_EQ(quoted_literal(GetParam().input), GetParam().expected);
}

using namespace std::string_literals;

// Inputs with a NUL need the s suffix, since a conversion from const char* stops at the first NUL.
// The ill-formed cases differ in how many replacements they expect: f0 9f 93 is a good start of a
// four-byte sequence, so the three bytes give one U+FFFD, while e0 may not be followed by 80, so
// e0 80 af gives three.
INSTANTIATE_TEST_SUITE_P(
    Cases, QuotedLiteral,
    testing::Values(
        // Printable ASCII comes out as its JSON string form.
        LiteralCase{"plain_ascii", "https://app.vemra.test/app/inbox?standalone=1&sv=1.0.0.13",
                    R"("https://app.vemra.test/app/inbox?standalone=1&sv=1.0.0.13")"},
        LiteralCase{"empty", "", R"("")"},
        LiteralCase{"single_quote_and_space", "it's a b", R"("it's a b")"},
        LiteralCase{"quotes", R"(say "hi")", R"("say \"hi\"")"},
        LiteralCase{"backslashes", R"(a\b\\c)", R"("a\\b\\\\c")"},
        LiteralCase{"line_feed_cr_tab", "a\nb\rc\td", R"("a\nb\rc\td")"},
        LiteralCase{"nul", "a\0b"s, R"("a\0b")"}, LiteralCase{"nul_at_end", "a\0"s, R"("a\0")"},
        // "\0" followed by a digit would be a legacy octal escape.
        LiteralCase{"nul_before_digit", "a\0"s + "7", R"("a\u{0}7")"},
        LiteralCase{"other_controls", "\x01\x1f\x7f\xc2\x85", R"("\u{1}\u{1f}\u{7f}\u{85}")"},
        LiteralCase{"vertical_tab_form_feed_backspace", "\v\f\b", R"("\u{b}\u{c}\u{8}")"},
        LiteralCase{"line_and_paragraph_separators", "a\u2028b\u2029c", R"("a\u{2028}b\u{2029}c")"},
        LiteralCase{"format_characters", "a\u200bb\u200cc\ufeffd",
                    R"("a\u{200b}b\u{200c}c\u{feff}d")"},
        LiteralCase{"space_separators", "a\u00a0b\u3000c\u202fd",
                    R"("a\u{a0}b\u{3000}c\u{202f}d")"},
        LiteralCase{"combining_marks", "e\u0301 \u20dd", R"("e\u{301} \u{20dd}")"},
        LiteralCase{"private_use", "\ue000\U000f0000", R"("\u{e000}\u{f0000}")"},
        LiteralCase{"unassigned", "\u0378\U0010fffe", R"("\u{378}\u{10fffe}")"},
        LiteralCase{"persian_unchanged", "ومرا، صندوق پیام", "\"ومرا، صندوق پیام\""},
        LiteralCase{"emoji_unchanged", "\U0001f4e1", "\"\U0001f4e1\""},
        LiteralCase{"replacement_character_itself", "\ufffd", "\"\ufffd\""},
        LiteralCase{"start_address_with_quote_and_backslash",
                    R"(https://app.vemra.test/app/inbox?q="x"\y)",
                    R"("https://app.vemra.test/app/inbox?q=\"x\"\\y")"},
        // Ill-formed UTF-8: each maximal bad subsequence is one U+FFFD.
        LiteralCase{"invalid_lone_continuation", "a\x80z", R"("a\u{fffd}z")"},
        LiteralCase{"invalid_bad_lead", "\xff\xc0\xc1", R"("\u{fffd}\u{fffd}\u{fffd}")"},
        LiteralCase{"invalid_truncated", "\xe2\x82", R"("\u{fffd}")"},
        LiteralCase{"invalid_truncated_then_ascii", "\xf0\x9f\x93x", R"("\u{fffd}x")"},
        LiteralCase{"invalid_overlong", "\xe0\x80\xaf", R"("\u{fffd}\u{fffd}\u{fffd}")"},
        LiteralCase{"invalid_surrogate", "\xed\xa0\x80", R"("\u{fffd}\u{fffd}\u{fffd}")"},
        LiteralCase{"invalid_above_max", "\xf4\x90\x80\x80",
                    R"("\u{fffd}\u{fffd}\u{fffd}\u{fffd}")"}),
    [](const testing::TestParamInfo<LiteralCase>& info) { return info.param.name; });

// Hex carries the input to node without going through the quoting under test. The loop variable is
// unsigned so that bytes from 0x80 up don't give a negative index: 0xe2 becomes 14 and 2, written
// as "e2".
std::string to_hex(const std::string& bytes) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out;
    for (unsigned char c : bytes) {
        out += kHex[c >> 4];
        out += kHex[c & 0xF];
    }
    return out;
}

// Texts that stress the rule: every ASCII byte, separators, marks, digits after
// NUL, astral code points and random bytes that are often ill-formed.
std::vector<std::string> evaluation_inputs() {
    std::vector<std::string> inputs;
    std::string ascii;
    for (int c = 0; c < 128; ++c) {
        ascii += static_cast<char>(c);
    }
    inputs.push_back(ascii);
    // The bytes are NUL, 0, NUL, 9, NUL, NUL, 1, so a NUL is followed by a digit three times and
    // by another NUL once. The pieces are joined at run time because C++ itself would read "\00"
    // as a single octal escape.
    inputs.push_back("\0"s + "0\0"s + "9\0"s + "\0"s + "1");
    inputs.push_back("\u2028\u2029\u0085\u00a0\u200b\u200e\u2066\ufeff\u0301\u20dd");
    inputs.push_back("https://app.vemra.test/app/inbox?a=\"</script>\\\n\r\u2028");
    inputs.push_back("سلام دنیا \U0001f4e1 \U0001d11e \U000e0001 \U0010ffff");

    // The seed is fixed and the standard defines the output of mt19937, so each run tests the same
    // inputs.
    std::mt19937 rng(20261231);
    // Both ends are inclusive, and the surrogates d800 to dfff are left out because they have no
    // valid UTF-8 form. The last two ranges lie inside earlier ones; listing them again makes
    // format characters and combining marks turn up far more often.
    const char32_t ranges[][2] = {{0, 0x7f},        {0x80, 0x7ff},       {0x800, 0xd7ff},
                                  {0xe000, 0xffff}, {0x10000, 0x10ffff}, {0x2000, 0x206f},
                                  {0x0300, 0x036f}};
    for (int i = 0; i < 200; ++i) {
        std::string text;
        for (int j = 0; j < 24; ++j) {
            const auto& r = ranges[rng() % std::size(ranges)];
            utf8::append(text, r[0] + rng() % (r[1] - r[0] + 1));
        }
        inputs.push_back(text);
    }
    for (int i = 0; i < 200; ++i) {
        std::string bytes;
        for (int j = 0; j < 16; ++j) {
            bytes += static_cast<char>(rng() % 256);
        }
        inputs.push_back(bytes);
    }
    return inputs;
}

// Every literal, written raw into strict-mode JavaScript source, parses and
// evaluates to the input (ill-formed UTF-8 decoded the standard way, with
// U+FFFD for each maximal bad subsequence).
TEST(QuotedLiteralInJavaScript, EvaluatesBackToTheInput) {
#ifndef VEMRA_NODE_EXE
    GTEST_SKIP() << "node was not found at configure time";
#else
    const auto inputs = evaluation_inputs();
    // The directive has to be the first statement to take effect. Strict mode makes a legacy octal
    // escape such as \07 a syntax error instead of quietly accepting it.
    std::string script = "\"use strict\";\nconst cases = [\n";
    for (const auto& input : inputs) {
        // The input "a" plus a line feed gives the pair ["610a", "a\n"], with the line feed
        // spelled as backslash and n. A literal that ended early or held a raw line break would
        // break the syntax of the whole script.
        script += "[\"" + to_hex(input) + "\", " + quoted_literal(input) + "],\n";
    }
    script += R"(];
let bad = 0;
for (const [hex, got] of cases) {
  const want = Buffer.from(hex, "hex").toString("utf8");
  if (got !== want) {
    bad++;
    console.log("mismatch for " + hex + ": " + JSON.stringify(got) + " vs " + JSON.stringify(want));
  }
}
process.exit(bad === 0 ? 0 : 1);
)";
    const auto path = std::filesystem::path(testing::TempDir()) / "quoted_literal_cases.js";
    {
        // Binary mode keeps line feeds as they are on Windows. The enclosing block closes the
        // stream, so the file is complete before node reads it.
        std::ofstream out(path, std::ios::binary);
        out << script;
    }
    const std::string command = std::string(VEMRA_NODE_EXE) + " " + path.string();
    // A mismatch, a syntax error in the script and a failure to start node all give a non-zero
    // result.
    EXPECT_EQ(std::system(command.c_str()), 0) << "see the node output above; script: " << path;
#endif
}

}  // namespace
