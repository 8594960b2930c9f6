/*
 * Checks the UTF-8 functions in two ways: tables of named cases for chosen boundaries, and two
 * sweeps over the code points 0 to 0x10FFFF. Each table feeds one parameterised fixture, whose
 * single test body calls the function and compares the result with the expected fields of the
 * case. The sweeps need an independent reference instead, which is GLib's encoder for encoding and
 * decoding, and a written-out list for white space. The tests share no mutable state, so they can
 * run in any order.
 */
#include <glib.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "utf8/utf8.hpp"

namespace {

using namespace std::string_literals;

// For ill-formed input, value is U+FFFD and length counts the bytes read as one unit. Empty input
// is the one case with length 0, so a loop that advances by length has to stop at the end of the
// text by itself.
struct DecodeCase {
    // Becomes part of the test's name, so it has to be unique within its table and use only
    // letters, digits and underscores.
    const char* name;
    // A std::string, so that the "s" literal can carry a NUL byte. Built from a plain literal, the
    // text would end at the first NUL.
    std::string input;
    char32_t value;
    std::size_t length;
    bool valid;
};

class Decode : public testing::TestWithParam<DecodeCase> {};

TEST_P(Decode, ReadsOneUnit) {
    const DecodeCase& c = GetParam();
    const utf8::Decoded d = utf8::decode(c.input);
    EXPECT_EQ(d.valid, c.valid);
    EXPECT_EQ(d.length, c.length);
    EXPECT_EQ(static_cast<std::uint32_t>(d.value), static_cast<std::uint32_t>(c.value));
}

// The valid cases sit on the edges of each sequence length and on both sides of the surrogate
// range. In the ill-formed ones, a unit ends before the first byte that cannot continue it: F0 9F
// 93 'x' gives length 3 and leaves the 'x', while E0 9F BF gives 1, because after E0 the second
// byte must be at least A0.
INSTANTIATE_TEST_SUITE_P(
    Cases, Decode,
    testing::Values(DecodeCase{"nul", "\0z"s, 0, 1, true},
                    DecodeCase{"ascii_last", "\x7F", 0x7F, 1, true},
                    DecodeCase{"two_bytes_first", "\xC2\x80", 0x80, 2, true},
                    DecodeCase{"two_bytes_last", "\xDF\xBF", 0x7FF, 2, true},
                    DecodeCase{"three_bytes_first", "\xE0\xA0\x80", 0x800, 3, true},
                    DecodeCase{"before_surrogates", "\xED\x9F\xBF", 0xD7FF, 3, true},
                    DecodeCase{"after_surrogates", "\xEE\x80\x80", 0xE000, 3, true},
                    DecodeCase{"four_bytes_first", "\xF0\x90\x80\x80", 0x10000, 4, true},
                    DecodeCase{"highest", "\xF4\x8F\xBF\xBF", 0x10FFFF, 4, true},
                    DecodeCase{"reads_only_the_first", "\xC3\xA9\xC3\xA9", 0xE9, 2, true},
                    // Ill-formed: the maximal subpart is read as one unit.
                    DecodeCase{"empty", "", 0xFFFD, 0, false},
                    DecodeCase{"lone_continuation", "\x80\x80", 0xFFFD, 1, false},
                    DecodeCase{"overlong_lead_c0", "\xC0\x80", 0xFFFD, 1, false},
                    DecodeCase{"overlong_lead_c1", "\xC1\xBF", 0xFFFD, 1, false},
                    DecodeCase{"lead_f5", "\xF5\x80\x80\x80", 0xFFFD, 1, false},
                    DecodeCase{"lead_ff", "\xFF", 0xFFFD, 1, false},
                    DecodeCase{"cut_short_at_end", "\xE2\x82", 0xFFFD, 2, false},
                    DecodeCase{"cut_short_by_ascii", "\xF0\x9F\x93x", 0xFFFD, 3, false},
                    DecodeCase{"cut_short_by_a_lead", "\xE2\xC3\xA9", 0xFFFD, 1, false},
                    DecodeCase{"overlong_three_bytes", "\xE0\x9F\xBF", 0xFFFD, 1, false},
                    DecodeCase{"overlong_four_bytes", "\xF0\x8F\xBF\xBF", 0xFFFD, 1, false},
                    DecodeCase{"surrogate", "\xED\xA0\x80", 0xFFFD, 1, false},
                    DecodeCase{"above_highest", "\xF4\x90\x80\x80", 0xFFFD, 1, false},
                    DecodeCase{"bad_third_byte", "\xF1\x80\xC0\x80", 0xFFFD, 2, false}),
    [](const testing::TestParamInfo<DecodeCase>& info) { return info.param.name; });

// Every scalar value is written as GLib writes it and reads back whole; every
// surrogate written the same way reads as ill-formed.
TEST(EncodeDecode, EveryCodePointAgainstGlib) {
    for (char32_t c = 0; c <= 0x10FFFF; ++c) {
        // GLib writes at most 6 bytes and no terminating NUL, so the string below is built from
        // the returned count. The count also keeps code point 0 as a string of one zero byte.
        char buffer[8];
        const gint n = g_unichar_to_utf8(static_cast<gunichar>(c), buffer);
        const std::string reference(buffer, static_cast<std::size_t>(n));
        // GLib encodes surrogates without complaint, as in ED A0 80 for U+D800, which supplies the
        // ill-formed input for the checks below.
        const bool surrogate = c >= 0xD800 && c <= 0xDFFF;
        if (!surrogate) {
            std::string written;
            utf8::append(written, c);
            // ASSERT rather than EXPECT, so the sweep ends at the first mismatch instead of
            // reporting up to a million.
            ASSERT_EQ(written, reference) << std::hex << static_cast<std::uint32_t>(c);
        }
        const utf8::Decoded d = utf8::decode(reference);
        ASSERT_EQ(d.valid, !surrogate) << std::hex << static_cast<std::uint32_t>(c);
        ASSERT_EQ(utf8::is_valid(reference), !surrogate);
        if (!surrogate) {
            ASSERT_EQ(d.length, reference.size());
            ASSERT_EQ(static_cast<std::uint32_t>(d.value), static_cast<std::uint32_t>(c));
        }
    }
}

// A text and what the function under test makes of it.
struct TextCase {
    const char* name;
    std::string input;
    std::string expected;
};

std::string case_name(const testing::TestParamInfo<TextCase>& info) {
    return info.param.name;
}

class ReplaceInvalid : public testing::TestWithParam<TextCase> {};

TEST_P(ReplaceInvalid, PutsOneReplacementPerIllFormedUnit) {
    EXPECT_EQ(utf8::replace_invalid(GetParam().input), GetParam().expected);
    // Text is valid exactly when replacing changes nothing. This also holds for an input that
    // already contains U+FFFD, since that is a well-formed character.
    EXPECT_EQ(utf8::is_valid(GetParam().input), GetParam().input == GetParam().expected);
}

// In maximal_subparts, F1 80 80, E1 80 and C2 are three cut-short units, hence three replacements
// between 'a' and 'b'. The later 80 and BF are lone continuation bytes and get one each. ED A0 80
// gives three because A0 may not follow ED, which leaves every byte on its own.
INSTANTIATE_TEST_SUITE_P(
    Cases, ReplaceInvalid,
    testing::Values(TextCase{"empty", "", ""}, TextCase{"valid_unchanged", "a\0é€😀"s, "a\0é€😀"s},
                    TextCase{"replacement_itself_unchanged", "\uFFFD", "\uFFFD"},
                    // The worked example of the Unicode Standard's recommended practice.
                    TextCase{"maximal_subparts",
                             "\x61\xF1\x80\x80\xE1\x80\xC2\x62\x80\x63\x80\xBF\x64",
                             "a\uFFFD\uFFFD\uFFFDb\uFFFDc\uFFFD\uFFFDd"},
                    TextCase{"cut_short_at_end", "ab\xF0\x9F\x98", "ab\uFFFD"},
                    TextCase{"each_byte_of_a_surrogate", "\xED\xA0\x80", "\uFFFD\uFFFD\uFFFD"},
                    TextCase{"each_byte_of_an_overlong_form", "\xC0\xAF", "\uFFFD\uFFFD"},
                    TextCase{"above_highest", "\xF4\x90\x80\x80", "\uFFFD\uFFFD\uFFFD\uFFFD"},
                    TextCase{"valid_after_invalid", "\xFF\xC3\xA9", "\uFFFD\u00E9"}),
    case_name);

// The White_Space property of the Unicode Character Database, and nothing else.
TEST(WhiteSpace, IsExactlyThePropertysCodePoints) {
    const std::vector<char32_t> property = {0x09,   0x0A,   0x0B,   0x0C,   0x0D,   0x20,   0x85,
                                            0xA0,   0x1680, 0x2000, 0x2001, 0x2002, 0x2003, 0x2004,
                                            0x2005, 0x2006, 0x2007, 0x2008, 0x2009, 0x200A, 0x2028,
                                            0x2029, 0x202F, 0x205F, 0x3000};
    // Surrogates are included, so the function must answer false for them too.
    for (char32_t c = 0; c <= 0x10FFFF; ++c) {
        const bool expected = std::find(property.begin(), property.end(), c) != property.end();
        ASSERT_EQ(utf8::is_white_space(c), expected) << std::hex << static_cast<std::uint32_t>(c);
    }
}

class Trim : public testing::TestWithParam<TextCase> {};

TEST_P(Trim, RemovesWhiteSpaceAtBothEnds) {
    EXPECT_EQ(utf8::trim_white_space(GetParam().input), GetParam().expected);
}

// U+00A0 is C2 A0, so a lone A0 is not a space and stays. In "0\x80\xC2\xA0" the real space goes
// and the stray 80 then ends the trimming. "\x1C" and "0\x1F" are separate literals because a hex
// escape would otherwise take in the '0' as another digit.
INSTANTIATE_TEST_SUITE_P(
    Cases, Trim,
    testing::Values(TextCase{"empty", "", ""},
                    TextCase{"only_white_space", " \t\n\u3000\u0085", ""},
                    TextCase{"ascii", "\t\r\n 0 \v\f", "0"},
                    TextCase{"unicode", "\u00A0\u2028\u3000a b\u202F\u2029\u205F", "a b"},
                    TextCase{"next_line", "\u0085x\u0085", "x"},
                    TextCase{"inner_kept", "a \u3000 b", "a \u3000 b"},
                    TextCase{"zero_width_space_is_not_white_space", "\u200Bx\u200B",
                             "\u200Bx\u200B"},
                    TextCase{"byte_order_mark_is_not_white_space", "\uFEFF0", "\uFEFF0"},
                    TextCase{"file_separator_is_not_white_space",
                             "\x1C"
                             "0\x1F",
                             "\x1C"
                             "0\x1F"},
                    // An ill-formed byte stops the trimming.
                    TextCase{"lone_continuation_at_start", " \x80 0 ", "\x80 0"},
                    TextCase{"lone_continuation_at_end", " 0 \xA0", "0 \xA0"},
                    TextCase{"cut_short_space_at_end", "0 \xE3\x80", "0 \xE3\x80"},
                    TextCase{"stray_byte_before_a_trailing_space", "0\x80\xC2\xA0", "0\x80"},
                    TextCase{"lead_before_a_trailing_space", "0\xE3\xC2\xA0", "0\xE3"}),
    case_name);

struct FirstCase {
    const char* name;
    std::string input;
    // May exceed what the text holds, in which case the whole text is expected.
    std::size_t count;
    std::string expected;
};

class FirstScalars : public testing::TestWithParam<FirstCase> {};

TEST_P(FirstScalars, CutsAfterThatManyUnits) {
    EXPECT_EQ(utf8::first_scalars(GetParam().input, GetParam().count), GetParam().expected);
}

// The count is not in bytes: two units of "é😀€x" are 2 + 4 = 6 bytes. E2 82 uses up a count of 2
// here, although decode reads the same two bytes as a single unit of length 2.
INSTANTIATE_TEST_SUITE_P(
    Cases, FirstScalars,
    testing::Values(FirstCase{"none", "abc", 0, ""}, FirstCase{"shorter", "ab", 5, "ab"},
                    FirstCase{"never_inside_a_sequence", "é😀€x", 2, "é😀"},
                    FirstCase{"persian", "سلام دنیا", 4, "سلام"},
                    // Each ill-formed byte counts by itself here.
                    FirstCase{"ill_formed_bytes",
                              "\xE2\x82"
                              "abc",
                              2, "\xE2\x82"},
                    FirstCase{"ill_formed_then_valid", "\xFF\xC3\xA9x", 2, "\xFF\xC3\xA9"}),
    [](const testing::TestParamInfo<FirstCase>& info) { return info.param.name; });

}  // namespace
