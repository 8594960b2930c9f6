// Reading page-call JSON: the same values as the general reader, for every
// text, whether the quick path reads it or hands it over.

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "shell/json.hpp"

namespace {

using shell::Json;

// What the general path gives (lone surrogates mended, then the general
// reader): its compact text, or "discarded".
std::string general(std::string_view text) {
    Json v = Json::parse(shell::mend_lone_surrogates(text), nullptr, false);
    return v.is_discarded() ? "discarded" : v.dump();
}

std::string read(std::string_view text) {
    auto v = shell::parse_json(text);
    return v ? v->dump() : "discarded";
}

TEST(ParseJson, SameAsTheGeneralReader) {
    const std::string cases[] = {
        "{\"data\":\"AAEC\"}",
        " {\"a\" : [1, -2, 3.5, 1e2, -0, 18446744073709551615, 18446744073709551616]} ",
        "{\"b\":1,\"a\":2,\"b\":3}",  // a repeated key keeps its place, takes the last value
        "{\"s\":\"\\\"q\\\" \\\\ \\n \\u00e9 \\ud83d\\ude00\"}",
        "{\"s\":\"\\ud800\"}",                        // a lone surrogate
        "{\"\\udc00x\":\"\\ud83d\\ude00 \\ud83d\"}",  // lone ones in a key and after a pair
        "[\"" + std::string(40, 'A') + "\\ud800\"]",
        "\"caf\xc3\xa9\"",   // UTF-8
        "\"\xc3\"",          // cut UTF-8
        "\"\xed\xa0\x80\"",  // an encoded surrogate
        "\"a\tb\"",          // a raw control character
        "\"\x7f\"",
        "[true,false,null]",
        "[tru]",
        "[truex]",
        "nul",
        "[1,]",
        "{\"a\":1,}",
        "{,}",
        "[",
        "]",
        "{",
        "\"open",
        "",
        " ",
        "1 2",
        "01",
        "-",
        "+1",
        ".5",
        "1.",
        "1e",
        "1e400",
        "-1e400",
        "1.5.3",
        "[1-2]",
        "0x10",
        "NaN",
        "[1]x",
        "{\"a\"}",
        "{\"a\":}",
        "{1:2}",
        "{\"a\" 1}",
        "[\"a\" \"b\"]",
        "\"\\x\"",
        "\"\\u12\"",
        "\"\\\"",
        "[\"\\\\\"]",
        "\"a\\\"b\"",
        "{\"data\":\"" + std::string(100000, 'A') + "\"}",
        std::string(300, '[') + std::string(300, ']'),  // deeper than the quick path goes
        std::string(300, '[') + std::string(299, ']'),
        "[" + std::string("{\"k\":[]},") + "{}]",
        "\t\r\n{}\n",
        "{\"a\":1}\v",
    };
    for (const std::string& text : cases)
        EXPECT_EQ(read(text), general(text)) << text.substr(0, 80);
}

// A byte that ends the quick path, at every place of a long string.
TEST(ParseJson, SpecialByteAnywhereInALongString) {
    for (const std::string special :
         {"\"", "\\\"", "\\n", "\x1f", "\t", "\xc3\xa9", "\xff", "\x7f"}) {
        for (std::size_t at = 0; at < 20; ++at) {
            std::string body(40, 'A');
            body.insert(at, special);
            const std::string text = "[\"" + body + "\"]";
            EXPECT_EQ(read(text), general(text)) << text;
        }
    }
}

// Random texts from the characters JSON is made of (and a few it is not).
TEST(ParseJson, RandomTextsReadAlike) {
    const std::string pieces[] = {"{",       "}",        "[",    "]",    ",",    ":",
                                  "\"",      "\"a\"",    "\"\"", "\\",   "\\\"", "\\u00e9",
                                  "\\ud83d", "\\ude00",  "1",    "-",    "0",    "2.5",
                                  "e",       "E+",       "true", "fal",  "null", " ",
                                  "\n",      "\xc3\xa9", "\xc3", "\x01", "x",    "\"k\":"};
    std::mt19937 rng(12345);
    std::uniform_int_distribution<std::size_t> pick(0, std::size(pieces) - 1);
    std::uniform_int_distribution<int> length(1, 24);
    int accepted = 0;
    for (int n = 0; n < 200000; ++n) {
        std::string text;
        for (int k = length(rng); k > 0; --k)
            text += pieces[pick(rng)];
        const std::string expected = general(text);
        ASSERT_EQ(read(text), expected) << text;
        accepted += expected != "discarded";
    }
    // The texts must reach past the first syntax error often enough to mean
    // something.
    EXPECT_GT(accepted, 1000);
}

}  // namespace
