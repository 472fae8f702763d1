// The one copy of every text that crosses a plug-in interface: into the other side's buffers and
// fields, and out of those it passes in. A text that does not fit is cut where a character starts.

#include "platform/plug/HostText.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <vector>

namespace {

// What the host sees in its buffer (or what it passed in): the text with its terminator when both fit,
// else as many of its bytes as the buffer holds and no terminator.
template <typename Char> std::vector<Char> HostBuffer(const std::basic_string<Char>& text, std::size_t size) {
    std::vector<Char> buffer(size, Char{0});
    std::copy_n(text.begin(), std::min(text.size(), size), buffer.begin());
    return buffer;
}

TEST(HostText, Utf8CutsNeverSplitACharacterEitherWay) {
    struct Case {
        const char* name;
        std::string text;
        std::size_t size; // the buffer, terminator included
        std::string want;
    };
    const std::string a23(23, 'a');
    const Case cases[] = {
        {"empty", "", 9, ""},
        {"ASCII at the limit", "abcdefgh", 9, "abcdefgh"},
        {"ASCII one over", "abcdefghi", 9, "abcdefgh"},
        {"2-byte character ending at the limit", "abcdef\xC3\xA9", 9, "abcdef\xC3\xA9"},
        {"2-byte character straddling", "abcdefg\xC3\xA9", 9, "abcdefg"},
        {"3-byte character, one byte in", "abcdefg\xE2\x82\xAC", 9, "abcdefg"},
        {"3-byte character, two bytes in", "abcdef\xE2\x82\xAC", 9, "abcdef"},
        {"4-byte character, three bytes in", "abcde\xF0\x9D\x84\x9E", 9, "abcde"},
        {"character after the limit", "abcdefgh\xC3\xA9", 9, "abcdefgh"},
        // VST2's sizes: display text, parameter name, program name.
        {"display text size", a23 + "\xC2\xB5s", 25, a23},
        {"name size, fits", std::string(30, 'n') + "\xC2\xB0", 33, std::string(30, 'n') + "\xC2\xB0"},
        {"name size, straddling", std::string(31, 'n') + "\xC2\xB0", 33, std::string(31, 'n')},
        {"program name, 2-byte character at bytes 23 and 24", std::string(22, 'p') + "\xC3\xA9", 24,
         std::string(22, 'p')},
        {"program name, 3-byte character at bytes 22 to 24", std::string(21, 'p') + "\xE2\x82\xAC", 24,
         std::string(21, 'p')},
        {"program name, 3-byte character at bytes 23 to 25", std::string(22, 'p') + "\xE2\x82\xAC", 24,
         std::string(22, 'p')},
        {"program name, 2-byte character ending at byte 23", std::string(21, 'p') + "\xC3\xA9x", 24,
         std::string(21, 'p') + "\xC3\xA9"},
        // VST3's 8-bit fields (64 bytes).
        {"class field, 2-byte character straddling", std::string(62, 'c') + "\xC3\xA9", 64,
         std::string(62, 'c')},
        {"a single byte of room", "\xC3\xA9", 2, ""},
        {"no room", "abc", 1, ""},
        // No UTF-8 there (more continuation bytes than a character has): cut as bytes.
        {"continuation bytes only", "ab\x80\x80\x80\x80\x80", 6, "ab\x80\x80\x80"},
    };
    constexpr char kGuard = '\x7f';
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // To the host: written terminated, nothing beyond the terminator.
        std::array<char, 80> buffer;
        buffer.fill(kGuard);
        iplug::CopyToHost(buffer.data(), c.text, c.size);
        EXPECT_EQ(std::string(buffer.data(), strnlen(buffer.data(), buffer.size())), c.want);
        for (std::size_t i = c.want.size() + 1; i < buffer.size(); ++i)
            ASSERT_EQ(buffer[i], kGuard) << "byte " << i << " written";
        // From the host: the same text in a buffer of the same size, read no further than the buffer.
        const std::vector<char> given = HostBuffer(c.text, c.size);
        EXPECT_EQ(std::string(iplug::TextFromHost(given.data(), given.size())), c.want);
    }
}

TEST(HostText, Utf16CutsNeverSplitASurrogatePairEitherWay) {
    struct Case {
        const char* name;
        std::u16string text;
        std::size_t size; // code units, terminator included
        std::u16string want;
    };
    const std::u16string clef = u"\U0001D11E"; // a surrogate pair
    const std::u16string p126(126, u'p');
    const Case cases[] = {
        {"empty", u"", 4, u""},
        {"fits", u"ab" + clef, 5, u"ab" + clef},
        {"pair straddling", u"ab" + clef, 4, u"ab"},
        {"pair after the limit", u"abc" + clef, 4, u"abc"},
        {"String128, pair in the last two units", p126 + clef, 128, p126},
        {"String128, pair ending before the terminator", p126.substr(1) + clef + u"x", 128,
         p126.substr(1) + clef},
        {"a lone high surrogate is no pair", std::u16string{u'a', u'b', 0xD834, u'c'}, 4,
         std::u16string{u'a', u'b', 0xD834}},
        {"no room", u"abc", 1, u""},
    };
    constexpr char16_t kGuard = u'\x7f';
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::array<char16_t, 160> buffer;
        buffer.fill(kGuard);
        iplug::CopyToHost(buffer.data(), c.text, c.size);
        const auto end = std::find(buffer.begin(), buffer.end(), u'\0');
        ASSERT_NE(end, buffer.end()) << "no terminator";
        EXPECT_EQ(std::u16string(buffer.begin(), end), c.want);
        for (auto i = end + 1; i < buffer.end(); ++i)
            ASSERT_EQ(*i, kGuard) << "unit " << (i - buffer.begin());
        const std::vector<char16_t> given = HostBuffer(c.text, c.size);
        EXPECT_EQ(std::u16string(iplug::TextFromHost(given.data(), given.size())), c.want);
    }
}

TEST(HostText, NothingIsReadOrWrittenWithoutABuffer) {
    char byte = 'x';
    iplug::CopyToHost(&byte, "abc", 0);
    EXPECT_EQ(byte, 'x');
    iplug::CopyToHost(static_cast<char*>(nullptr), "abc", 8);
    EXPECT_EQ(iplug::TextFromHost(static_cast<const char*>(nullptr), 8), "");
    EXPECT_EQ(iplug::TextFromHost(&byte, 0), "");
    EXPECT_EQ(iplug::TextFromHost(static_cast<const char16_t*>(nullptr), 8), u"");
}

} // namespace
