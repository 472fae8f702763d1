/*
 * Tests the text helpers behind preset names and numbers: UTF-8 checking, Windows-1252 conversion,
 * cutting a name to a byte limit without splitting a character, fixed-point formatting, and
 * lenient number parsing.
 */
#include "core/PresetNameText.h"
#include "core/NumberText.h"

#include <gtest/gtest.h>

#include <cmath>

TEST(PresetNameText, Utf8Validity) {
    const std::pair<std::string, bool> cases[] = {
        {"", true},
        {"plain", true},
        {"B\xC3\xA4sse", true},
        {"\xE2\x82\xAC", true},
        {"\xF0\x9F\x8E\xB5", true},
        {"B\xE4sse", false},         // Windows-1252
        {"\xC3", false},             // cut short
        {"\xC0\xAF", false},         // overlong
        {"\xE0\x80\xAF", false},     // overlong
        {"\xED\xA0\x80", false},     // surrogate
        {"\xF4\x90\x80\x80", false}, // above U+10FFFF
        {"\x80", false},             // lone continuation
    };
    // Each case pairs a string with whether it is valid UTF-8.
    for (const auto& [text, valid] : cases) EXPECT_EQ(IsValidUtf8(text), valid) << text;
}

TEST(PresetNameText, Windows1252Names) {
    EXPECT_EQ(Windows1252ToUtf8("B\xE4sse \x96 \x80 \xFF"),
              "B\xC3\xA4sse \xE2\x80\x93 \xE2\x82\xAC \xC3\xBF");
    // PresetNameFromFile converts only text that is not valid UTF-8; valid UTF-8 passes through
    // unchanged.
    EXPECT_EQ(PresetNameFromFile("B\xE4sse"), "B\xC3\xA4sse");
    EXPECT_EQ(PresetNameFromFile("B\xC3\xA4sse"), "B\xC3\xA4sse");
    // Even the five bytes that Windows-1252 leaves unassigned convert to valid UTF-8.
    EXPECT_TRUE(IsValidUtf8(Windows1252ToUtf8(std::string("\x81\x8D\x8F\x90\x9D"))));
}

TEST(PresetNameText, CutAtCharacterBoundary) {
    EXPECT_EQ(CutAtCharacterBoundary("abc", 5), "abc");
    EXPECT_EQ(CutAtCharacterBoundary("abcdef", 3), "abc");
    // The three-byte character after "a" would need 4 bytes in all, so a limit of 3 keeps only
    // "a". In the same way, a four-byte character at limit 3 gives "".
    EXPECT_EQ(CutAtCharacterBoundary("a\xE2\x82\xAC", 3), "a");
    EXPECT_EQ(CutAtCharacterBoundary("a\xE2\x82\xAC", 4), "a\xE2\x82\xAC");
    EXPECT_EQ(CutAtCharacterBoundary("\xF0\x9F\x8E\xB5x", 3), "");
    // Lone continuation bytes belong to no sequence and are cut at the byte limit as they stand.
    EXPECT_EQ(CutAtCharacterBoundary(std::string(10, '\x80'), 5), std::string(5, '\x80'));
}

TEST(NumberText, FormatAndParse) {
    EXPECT_EQ(FormatFixed(1000.0, 6), "1000.000000");
    EXPECT_EQ(FormatFixed(-0.5, 6), "-0.500000");
    EXPECT_EQ(FormatFixed(0.1234565, 6), "0.123456"); // the binary value lies below the half
    // 1e300 prints as 301 integer digits, the point and six decimals: 308 characters.
    EXPECT_EQ(FormatFixed(1e300, 6).size(), 301u + 7u);
    EXPECT_EQ(FormatCLocale("%.2lf|%d", -3.456, 7), "-3.46|7");
    double v = 1.0;
    // Leading blanks are skipped, and parsing stops at the first character that is not part of the
    // number, so a unit suffix is allowed.
    EXPECT_TRUE(ParseLeadingDouble("  12.5dB", v));
    EXPECT_EQ(v, 12.5);
    EXPECT_TRUE(ParseLeadingDouble("+3e2", v));
    EXPECT_EQ(v, 300.0);
    // Overflow still counts as parsed and yields infinity.
    EXPECT_TRUE(ParseLeadingDouble("1e999", v));
    EXPECT_TRUE(std::isinf(v));
    v = 7.0;
    EXPECT_FALSE(ParseLeadingDouble("abc", v));
    EXPECT_FALSE(ParseLeadingDouble("", v));
    // "nan" is refused, and on every failure v keeps its previous value 7.0.
    EXPECT_FALSE(ParseLeadingDouble("nan", v));
    EXPECT_FALSE(ParseLeadingDouble(nullptr, v));
    EXPECT_EQ(v, 7.0);
}
