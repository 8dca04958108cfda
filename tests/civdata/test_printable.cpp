// SPDX-License-Identifier: MIT
// What may reach a terminal of a text from data.txt or of a file's name.
#include <printable.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace civdata;

namespace {

// Pairs a raw text with the exact form printable must give it.
struct Case {
    const char* what;
    std::string text;
    std::string shown;
};

} // namespace

TEST(Printable, EscapesWhatATerminalWouldActOn)
{
    // Controls and bytes that are not UTF-8 are escaped byte by byte as \x, while format controls
    // are escaped as one code point, with \U past U+FFFF. Some literals are split because a hex
    // escape takes in every hex digit after it: "\x9b31" would be one escape.
    const std::vector<Case> cases{
        {"plain text and UTF-8 letters stay", "Caf\xc3\xa9 \xe2\x82\xac 5", "Caf\xc3\xa9 \xe2\x82\xac 5"},
        {"C0 controls, a byte each", "a\x1b[31m\r\n\t\a", "a\\x1b[31m\\x0d\\x0a\\x09\\x07"},
        {"NUL", std::string("a\0b", 3), "a\\x00b"},
        {"DEL", "\x7f", "\\x7f"},
        {"C1 controls, a byte each",
         "\xc2\x9b"
         "31m\xc2\x85",
         "\\xc2\\x9b"
         "31m\\xc2\\x85"},
        {"bytes that are not UTF-8", "\xff\xe9\xc3(", "\\xff\\xe9\\xc3("},
        {"an overlong form", "\xc0\xaf", "\\xc0\\xaf"},
        {"bidi overrides and isolates",
         "a\xe2\x80\xae"
         "b\xe2\x81\xa6"
         "c\xe2\x81\xa9",
         "a\\u202eb\\u2066c\\u2069"},
        {"bidi marks", "\xe2\x80\x8f\xe2\x80\x8e\xd8\x9c", "\\u200f\\u200e\\u061c"},
        {"zero-width characters and the byte order mark", "\xe2\x80\x8b\xe2\x80\x8d\xef\xbb\xbf",
         "\\u200b\\u200d\\ufeff"},
        {"a soft hyphen", "\xc2\xad", "\\u00ad"},
        {"line and paragraph separators", "\xe2\x80\xa8\xe2\x80\xa9", "\\u2028\\u2029"},
        {"a tag character past U+FFFF", "\xf3\xa0\x81\x81", "\\U000e0041"},
        {"next to the format controls", "\xe2\x80\x8a\xe2\x80\xaf\xe2\x80\xb0", "\xe2\x80\x8a\xe2\x80\xaf\xe2\x80\xb0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(printable(c.text), c.shown);
    }
}

TEST(Printable, EscapesTheGivenCharactersAndCuts)
{
    // The second argument names further characters to put a backslash before. The backslash itself
    // is changed only when listed, as the next check shows.
    EXPECT_EQ(printable("it's a\\b", "'\\"), "it\\'s a\\\\b");
    EXPECT_EQ(printable("it's a\\b"), "it's a\\b");
    // Characters are counted, not bytes, and an escape is one character.
    EXPECT_EQ(printable("\xc3\xa9\x01"
                        "bcd",
                        {}, 3),
              "\xc3\xa9\\x01"
              "b...");
    // A text of exactly the limit is kept whole; the dots appear only when something was cut.
    EXPECT_EQ(printable("abc", {}, 3), "abc");
}

TEST(Printable, FormatControlsAreTheInvisibleOnes)
{
    // Both loops probe the edges of ranges: U+00AD is in while U+00AC and U+00AE are out, and
    // U+2065 is out between U+2060 and U+2066.
    for (const char32_t c : {0x00AD, 0x0600, 0x200B, 0x200F, 0x202A, 0x202E, 0x2060, 0x2066, 0x206F, 0xFEFF, 0xFFFB,
                             0x1D173, 0xE0001, 0xE007F})
        EXPECT_TRUE(isFormatControl(c)) << std::hex << unsigned(c);
    for (const char32_t c : {0x0041, 0x00AC, 0x00AE, 0x0606, 0x2010, 0x2030, 0x2065, 0xFFFC, 0xE0000, 0xE0080})
        EXPECT_FALSE(isFormatControl(c)) << std::hex << unsigned(c);
}
