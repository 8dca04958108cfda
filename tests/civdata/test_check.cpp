// SPDX-License-Identifier: MIT
// The checks of a data.txt: a table of small files, each with the exact
// report it must give, and the ways the same bytes can reach the check.
#include "scratchdir.h"
#include "testdata.h"
#include "wellformed.h"

#include <check.h>
#include <civdata.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include <unistd.h>

using namespace civdata;
using namespace testdata;
namespace fs = std::filesystem;

namespace {

// The header and 16 civilization lines of dataFile(CivCount), one a string.
std::vector<std::string> goodLines()
{
    // Index 0 is the header, so civilization k sits at index k + 1 and on line k + 2 of the joined
    // file.
    std::vector<std::string> lines{headerLine()};
    for (int k = 0; k < CivCount; ++k)
        lines.push_back(numberedCiv(k));
    return lines;
}

// The line end follows the last line too, so text can be appended to the result as a new line of
// its own.
std::string joined(const std::vector<std::string>& lines, std::string_view end = "\r\n")
{
    std::string text;
    for (const std::string& line : lines)
        text += line + std::string(end);
    return text;
}

// A well-formed file with lines replaced, each by its number from 1.
std::string fileWith(const std::vector<std::pair<std::size_t, std::string>>& replaced)
{
    std::vector<std::string> lines = goodLines();
    for (const auto& [number, text] : replaced)
        lines[number - 1] = text;
    return joined(lines);
}

std::string fileWithLine(std::size_t number, const std::string& text)
{
    return fileWith({{number, text}});
}

// The 65 flags of flagsText() with flag t (from 0) replaced.
std::string flagsWith(std::size_t t, std::string_view flag)
{
    // Each flag is one character and a comma, so flag t starts at offset 2t: flag 11 is at offset
    // 22. That holds only before the replacement; a caller that edits the result again must pick
    // an offset in front of the replaced flag, or allow for the change in length.
    std::string flags = flagsText();
    flags.replace(2 * t, 1, flag);
    return flags;
}

// The header of Tech0 to Tech64 with name t (from 0) replaced.
std::string headerWith(std::size_t t, std::string_view name)
{
    // An empty name keeps its commas, so the header still has 65 names and only the replaced one
    // is wrong.
    std::string header;
    for (std::size_t u = 0; u < std::size_t(TechCount); ++u)
        header += (u ? "," : "") + (u == t ? std::string(name) : "Tech" + std::to_string(u));
    return header;
}

// Renders a result as text, one line for each finding and the count line last. The name is a fixed
// "data.txt", so results from memory and from a scratch file can be compared directly.
std::vector<std::string> report(const CheckResult& result)
{
    std::vector<std::string> lines;
    for (const Finding& finding : result.findings)
        lines.push_back(formatFinding("data.txt", finding));
    lines.push_back(countLine("data.txt", result));
    return lines;
}

// The finding of a civilization line with too few commas.
std::string shortOfCommas(const std::string& place, const std::string& commas, const std::string& flags)
{
    // The place is that of the first flag, not of the line's start: "data.txt:2:6" for a line that
    // begins with "Civ0,". The end of the message says how far the flags can still be read as
    // single characters, which hints at where the comma went missing.
    return place + ": error: " + commas
        + " after the name, 65 expected (one after each flag); flags and abilities are not read; " + flags;
}

// One row of the tables below. Rows are written as plain brace lists, so the order of the fields
// matters.
struct Case {
    // Shown through SCOPED_TRACE when a check in a loop fails, which is the only way to tell the
    // rows apart.
    const char* what;
    std::string bytes;
    std::vector<std::string> findings; // the lines before the count line
    // 0 when there is nothing worse than a note, 1 when there is a warning or an error.
    int status;
};

// The count line of a file without findings. Notes are counted as well, so matching it asks for
// more than exit status 0 does.
const std::string Count0 = "data.txt: 0 errors, 0 warnings, 0 notes";

// An item name with a quote, a backslash, control characters (C0, DEL, C1),
// a byte that is not UTF-8 and a UTF-8 letter: 12 bytes, 10 characters.
const std::string Odd("a'b\\c\x01\x7f\xc2\x85\xff\xc3\xa9", 12);

// Line 1 is "Tech0,...,Tech64": name t begins at column 6t + 1 up to Tech10,
// 7t - 9 after it, and the line is 444 characters long. A line "CivK,..." with
// K < 10 has flag t at column 6 + 2t and its abilities at column 136.
std::vector<Case> cases()
{
    // 65 flags and 64 commas are 129 characters. After "Civ0," they fill columns 6 to 134, the
    // comma is at 135, and the abilities start at 136.
    const std::string flags = flagsText();
    const std::string seventeen = joined(goodLines()) + numberedCiv(16) + "\r\n";
    std::string mixed = headerLine() + "\r\n";
    for (int k = 0; k < CivCount; ++k)
        mixed += numberedCiv(k) + (k < 3 ? "\r\n" : "\n");
    // "1,0,1,..." becomes "10,1,...", so the first flag has two characters and the line is one
    // comma short. If the abilities contain a comma, it makes up the number: the line then passes
    // as complete and 'Strong' is read as flag 65.
    std::string merged = flags; // the comma after flag 1 left out
    merged.erase(1, 1);

    // Findings are listed in the order of the file. Two columns worked out: substr(0, 127) keeps
    // 64 flags and 63 commas, which end at column 5 + 127 = 132. Erasing offset 41 removes the
    // comma after flag 20 (from 0), so flags 0 to 19 are the last single ones, and flag 19 is at
    // column 6 + 38 = 44.
    return {
        {"well-formed, CR LF", dataFile(CivCount, "\r\n"), {}, 0},
        {"well-formed, LF", dataFile(CivCount, "\n"), {}, 0},
        {"well-formed, CR", dataFile(CivCount, "\r"), {}, 0},
        {"no line end after the last line",
         dataFile(CivCount, "\n").substr(0, dataFile(CivCount, "\n").size() - 1),
         {},
         0},
        {"lines without a comma after the sixteenth", dataFile(CivCount) + "\r\n\r\na remark\r\n", {}, 0},

        // Flags.
        {"a flag that is 'l'",
         fileWithLine(2, civLine("Civ0", flagsWith(11, "l"), "S")),
         {"data.txt:2:28: error: flag 12 (Tech11) is 'l'"},
         1},
        {"a flag of two characters",
         fileWithLine(2, civLine("Civ0", flagsWith(3, "10"), "S")),
         {"data.txt:2:12: error: flag 4 (Tech3) is '10', so flags 5 to 65 are read out of place"},
         1},
        {"a long flag and a later empty one that puts the rest back",
         fileWithLine(2, civLine("Civ0", flagsWith(3, "").replace(2, 1, "11"), "S")),
         {"data.txt:2:8: error: flag 2 (Tech1) is '11', so flags 3 to 4 are read out of place",
          "data.txt:2:13: error: flag 4 (Tech3) is empty"},
         1},
        {"an empty last flag",
         fileWithLine(2, civLine("Civ0", flagsWith(64, ""), "S")),
         {"data.txt:2:134: error: flag 65 (Tech64) is empty"},
         1},
        {"one comma short, no commas in the abilities",
         fileWithLine(2, "Civ0," + flags),
         {shortOfCommas("data.txt:2:6", "64 commas", "the first 65 flags are single characters, up to column 134")},
         1},
        {"a name and three flags",
         fileWithLine(2, "Alpha,1,0,1"),
         {shortOfCommas("data.txt:2:7", "2 commas", "the first 3 flags are single characters, up to column 11")},
         1},
        {"a dropped flag: the single-character flags end before the abilities",
         fileWithLine(2, civLine("Civ0", flags.substr(0, 127), "Strong")),
         {shortOfCommas("data.txt:2:6", "64 commas", "the first 64 flags are single characters, up to column 132")},
         1},
        {"a dropped comma: the single-character flags end at the gap",
         fileWithLine(2, civLine("Civ0", std::string(flags).erase(41, 1), "Strong")),
         {shortOfCommas("data.txt:2:6", "64 commas", "the first 20 flags are single characters, up to column 44")},
         1},
        {"a first flag of two characters, one comma short",
         fileWithLine(2, civLine("Civ0", merged, "Strong")),
         {shortOfCommas("data.txt:2:6", "64 commas", "the first flag is not a single character")},
         1},
        {"one flag before the line ends",
         fileWithLine(2, "Civ0,1"),
         {shortOfCommas("data.txt:2:6", "no commas", "the first flag is a single character, at column 6")},
         1},
        {"one comma short, the abilities' comma ends the flags",
         fileWithLine(2, "Civ0," + merged + ",Strong, fast"),
         {"data.txt:2:6: error: flag 1 (Tech0) is '10', so flags 2 to 65 are read out of place",
          "data.txt:2:135: error: flag 65 (Tech64) is 'Strong'"},
         1},

        // The header.
        {"64 item names",
         fileWithLine(1, headerLine().substr(0, 437)),
         {"data.txt:1:438: error: 64 item names, 65 expected"},
         1},
        {"an empty header line", fileWithLine(1, ""), {"data.txt:1:1: error: no item names, 65 expected"}, 1},
        {"an empty item name",
         fileWithLine(1, headerWith(0, "")),
         {"data.txt:1:1: warning: item 1 has an empty name"},
         1},
        {"an item name used twice",
         fileWithLine(1, headerWith(20, "Tech3")),
         {"data.txt:1:131: warning: item 21 'Tech3' has the same name as item 4"},
         1},
        {"control characters, quotes and bytes not UTF-8 are escaped",
         fileWithLine(1, headerWith(2, Odd).replace(6, 5, Odd)),
         {"data.txt:1:15: note: 'a\\'b\\\\c\\x01\\x7f\\xc2\\x85\\xff\xc3\xa9' is not UTF-8, so it shows as Windows-1252",
          "data.txt:1:18: warning: item 3 'a\\'b\\\\c\\x01\\x7f\\xc2\\x85\\xff\xc3\xa9' has the same name as item 2",
          "data.txt:1:26: note: 'a\\'b\\\\c\\x01\\x7f\\xc2\\x85\\xff\xc3\xa9' is not UTF-8, so it shows as Windows-1252"},
         1},

        // Civilization lines.
        {"a line without a comma",
         fileWithLine(2, "Civ0 has no commas"),
         {"data.txt:2:1: error: no comma, so civilization 1 gets no name, flags or abilities"},
         1},
        {"an empty line among the civilizations",
         fileWithLine(5, ""),
         {"data.txt:5:1: warning: empty line, so civilization 4 gets no name, flags or abilities"},
         1},
        {"an empty civilization name",
         fileWithLine(2, civLine("", flags, "S")),
         {"data.txt:2:1: warning: empty civilization name"},
         1},
        {"a civilization name used twice",
         fileWithLine(4, civLine("Civ0", flags, "S")),
         {"data.txt:4:1: warning: civilization name 'Civ0' is also on line 2"},
         1},
        // Names are told apart as the window shows them.
        {"two civilization names that differ only in their encoding",
         fileWith({{2, civLine("Caf\xe9", flags, "S")}, {3, civLine("Caf\xc3\xa9", flags, "S")}}),
         {"data.txt:2:4: note: 'Caf\\xe9' is not UTF-8, so it shows as Windows-1252",
          "data.txt:3:1: warning: civilization name 'Caf\xc3\xa9' shows the same as 'Caf\\xe9' on line 2"},
         1},
        {"a byte order mark before a civilization name",
         fileWithLine(3,
                      civLine("\xEF\xBB\xBF"
                              "Civ0",
                              flags, "S")),
         {"data.txt:3:1: warning: civilization name '\\ufeffCiv0' shows the same as 'Civ0' on line 2"},
         1},
        {"a civilization name of a byte order mark alone",
         fileWithLine(3, civLine("\xEF\xBB\xBF", flags, "S")),
         {"data.txt:3:1: warning: civilization name '\\ufeff' shows as an empty name"},
         1},
        {"the file's byte order mark before an item name used again",
         "\xEF\xBB\xBF" + fileWithLine(1, headerWith(5, "Tech0")),
         {"data.txt:1:31: warning: item 6 'Tech0' shows the same as item 1 '\\ufeffTech0'"},
         1},
        {"two names that differ only past what a caption shows",
         fileWith({{2, civLine(std::string(1024, 'n') + "a", flags, "S")},
                   {3, civLine(std::string(1024, 'n') + "b", flags, "S")}}),
         {"data.txt:3:1: warning: civilization name '" + std::string(32, 'n') + "...' shows the same as '"
          + std::string(32, 'n') + "...' on line 2"},
         1},
        {"bidi and format controls are escaped",
         fileWith({{2, civLine("a\u202eb\u2066c", flags, "S")}, {3, civLine("a\u202eb\u2066c", flags, "S")}}),
         {"data.txt:3:1: warning: civilization name 'a\\u202eb\\u2066c' is also on line 2"},
         1},
        {"a long name is cut in the message",
         fileWith({{2, civLine(std::string(40, 'x'), flags, "S")}, {3, civLine(std::string(40, 'x'), flags, "S")}}),
         {"data.txt:3:1: warning: civilization name '" + std::string(32, 'x') + "...' is also on line 2"},
         1},
        {"no abilities",
         fileWithLine(2, civLine("Civ0", flags, "")),
         {"data.txt:2:136: warning: no abilities after the flags"},
         1},
        {"empty abilities first, between and last",
         fileWithLine(2, civLine("Civ0", flags, ";a;;b;")),
         {"data.txt:2:136: warning: empty ability", "data.txt:2:139: warning: empty ability",
          "data.txt:2:142: warning: empty ability"},
         1},
        {"past ten empty abilities in a line, one finding counts the rest",
         fileWithLine(2, civLine("Civ0", flags, std::string(11, ';'))),
         [] {
             // Eleven semicolons enclose twelve empty abilities, at columns 136 to 147. The first
             // ten get a finding each, at 136 to 145, and the one at 146 stands for the remaining
             // two.
             std::vector<std::string> lines;
             for (int column = 136; column < 146; ++column)
                 lines.push_back("data.txt:2:" + std::to_string(column) + ": warning: empty ability");
             lines.push_back("data.txt:2:146: warning: 2 more empty abilities from here on");
             return lines;
         }(),
         1},
        {"15 civilization lines", dataFile(15), {"data.txt:16:1: warning: 15 civilization lines, 16 expected"}, 1},
        {"the header alone", headerLine(), {"data.txt:1:1: warning: no civilization lines, 16 expected"}, 1},

        // Text encodings and line ends: notes only.
        {"Windows-1252 in a name, an item name and abilities",
         fileWithLine(1, headerWith(1, "Caf\xe9")),
         {"data.txt:1:10: note: 'Caf\\xe9' is not UTF-8, so it shows as Windows-1252"},
         0},
        {"Windows-1252 abilities",
         fileWithLine(3, civLine("Civ1", flags, "Sea \x93lore\x94")),
         {"data.txt:3:140: note: 'Sea \\x93lore\\x94' is not UTF-8, so it shows as Windows-1252"},
         0},
        // The window decides the encoding on what it shows of a text.
        {"a name not UTF-8 in its last byte that a caption shows",
         fileWithLine(2, civLine(std::string(1023, 'n') + "\xff", flags, "S")),
         {"data.txt:2:1024: note: '" + std::string(32, 'n') + "...' is not UTF-8, so it shows as Windows-1252"},
         0},
        {"a name not UTF-8 only past what a caption shows",
         fileWithLine(2, civLine(std::string(1024, 'n') + "\xff", flags, "S")),
         {},
         0},
        {"abilities not UTF-8 in the last byte that the box shows",
         fileWithLine(2, civLine("Civ0", flags, "A;" + std::string(4088, 'a') + "\xff")),
         {"data.txt:2:4226: note: 'A;" + std::string(30, 'a') + "...' is not UTF-8, so it shows as Windows-1252"},
         0},
        {"abilities not UTF-8 only past what the box shows",
         fileWithLine(2, civLine("Civ0", flags, "A;" + std::string(4089, 'a') + "\xff")),
         {},
         0},
        {"UTF-8 counts a character as one column",
         fileWithLine(2, civLine("\xc3\x86r\xc3\xb8", flagsWith(0, "x"), "S")),
         {"data.txt:2:5: error: flag 1 (Tech0) is 'x'"},
         1},
        {"Windows-1252 counts a byte as one column",
         fileWithLine(2, civLine("\xc6r\xf8", flagsWith(0, "x"), "S")),
         {"data.txt:2:1: note: '\\xc6r\\xf8' is not UTF-8, so it shows as Windows-1252",
          "data.txt:2:5: error: flag 1 (Tech0) is 'x'"},
         1},
        {"a byte order mark takes no column",
         "\xEF\xBB\xBF" + fileWithLine(1, headerWith(2, "")),
         {"data.txt:1:13: warning: item 3 has an empty name"},
         1},
        {"mixed line ends", mixed, {"data.txt:5:1: note: line ends mixed: LF here, CR LF before"}, 0},

        // The window's stops, in its words.
        {"an empty file",
         "",
         {"data.txt:1:1: error: the file is empty; its first line should hold the technology names."},
         1},
        {"66 item names",
         fileWithLine(1, headerLine() + ",Tech65"),
         {"data.txt:1:1: error: more than 65 technology names (65 or more commas; 64 separate the 65 names)."},
         1},
        {"17 civilization lines",
         seventeen,
         {"data.txt:18:1: error: more than 16 civilization lines (only 16 fit)."},
         1},
        {"an empty line pushes the sixteenth civilization out",
         fileWithLine(5, "") + numberedCiv(3) + "\r\n",
         {"data.txt:5:1: warning: empty line, so civilization 4 gets no name, flags or abilities",
          "data.txt:18:1: error: more than 16 civilization lines (only 16 fit)."},
         1},

        // A stop hides none of the other mistakes: the lines after it are
        // checked as civilization lines.
        {"a stop on a seventeenth civilization, and mistakes before and after it",
         fileWith({{3, civLine("Civ1", flagsWith(11, "l"), "S")},
                   {5, civLine("Civ3", flags.substr(0, 127), "Strong")},
                   {7, civLine("Civ0", flags, "S")}})
             + numberedCiv(16) + "\r\n" + civLine("Civ17", flagsWith(2, "x"), ";S") + "\r\nno comma\r\n\r\n"
             + civLine("Civ1", flags, "S") + "\r\n",
         {"data.txt:3:28: error: flag 12 (Tech11) is 'l'",
          shortOfCommas("data.txt:5:6", "64 commas", "the first 64 flags are single characters, up to column 132"),
          "data.txt:7:1: warning: civilization name 'Civ0' is also on line 2",
          "data.txt:18:1: error: more than 16 civilization lines (only 16 fit).",
          "data.txt:19:11: error: flag 3 (Tech2) is 'x' (past the stop on line 18)",
          "data.txt:19:137: warning: empty ability (past the stop on line 18)",
          "data.txt:22:1: warning: civilization name 'Civ1' is also on line 3 (past the stop on line 18)"},
         1},
        {"a stop in the header, and mistakes in the civilization lines",
         [&] {
             std::vector<std::string> lines = goodLines();
             lines[0] += ",Tech65";
             lines[3] = civLine("Civ2", flagsWith(11, "l"), "S");
             lines[5] = "";
             lines.pop_back();
             return joined(lines);
         }(),
         {"data.txt:1:1: error: more than 65 technology names (65 or more commas; 64 separate the 65 names).",
          "data.txt:4:28: error: flag 12 (Tech11) is 'l' (past the stop on line 1)",
          "data.txt:6:1: warning: empty line, so civilization 5 gets no name, flags or abilities (past the stop on "
          "line 1)",
          "data.txt:16:1: warning: 15 civilization lines, 16 expected (past the stop on line 1)"},
         1},
    };
}

} // namespace

// Compares the whole report, so a missing, extra, reordered or reworded finding fails.
TEST(Check, EachFileGivesItsReport)
{
    for (const Case& c : cases()) {
        SCOPED_TRACE(c.what);
        const CheckResult result = checkData(c.bytes);
        std::vector<std::string> expected = c.findings;
        // The count line is made from the result itself, so a row need not spell out its totals.
        expected.push_back(countLine("data.txt", result));
        EXPECT_EQ(report(result), expected);
        EXPECT_EQ(result.exitStatus(), c.status);
        // Bytes in memory have been read already, so even the empty file is an error in the
        // content (status 1) and not an unreadable file (status 2).
        EXPECT_FALSE(result.unreadable);
    }
}

// Nothing worse than a note exactly when the loaded table is well-formed,
// so the check neither misses a fault of the table nor makes one up.
TEST(Check, CleanExactlyWhenTheTableIsWellFormed)
{
    for (const Case& c : cases()) {
        SCOPED_TRACE(c.what);
        try {
            // Status 0 still allows notes: a file with mixed line ends or Windows-1252 text has to
            // load as a well-formed table.
            EXPECT_EQ(checkData(c.bytes).exitStatus() == 0, common::wellFormed(loadCivTableFromBuffer(c.bytes)));
        } catch (const LoadStop&) {
            // The loader gives no table for these bytes, so there is nothing to judge as
            // well-formed. The check must report the stop as an error of its own.
            EXPECT_EQ(checkData(c.bytes).exitStatus(), 1);
        }
    }
}

TEST(Check, PiecesOfAnySizeGiveTheSameReport)
{
    for (const Case& c : cases()) {
        SCOPED_TRACE(c.what);
        // The report of the undivided bytes is the reference, so this test needs no expected
        // texts.
        const std::vector<std::string> whole = report(checkData(c.bytes));
        // Small pieces part a CR from its LF, the bytes of a two-byte letter and those of the byte
        // order mark, so whatever the check remembers between pieces has to carry over. A piece of
        // 1000 bytes spans several lines.
        for (std::size_t size : {1, 2, 3, 7, 64, 1000})
            EXPECT_EQ(report(detail::checkInPieces(c.bytes, size)), whole) << "pieces of " << size;
    }
}

namespace {

// Takes a text rather than a char, because std::string(n, c) can't repeat a letter that is two
// bytes in UTF-8.
std::string repeated(std::string_view text, std::size_t times)
{
    std::string out;
    for (std::size_t n = 0; n < times; ++n)
        out += text;
    return out;
}

// A quote of a text longer than a message shows: its first 32 characters.
std::string cutQuote(std::string_view character)
{
    // The cut is counted in characters: for a two-byte letter the quote holds 64 bytes of it.
    return '\'' + repeated(character, 32) + "...'";
}

// Where "Tech1" to "Tech64" put item name t after a first name of n characters.
std::size_t nameColumn(std::size_t first, std::size_t t)
{
    // The first name fills columns 1 to n and its comma n + 1, so "Tech1" starts at n + 2. Each
    // name before t then adds its length and a comma: with n = 5 and t = 2 that is 7 + 6 = 13, the
    // column of Tech2 in the plain header.
    std::size_t column = first + 2;
    for (std::size_t u = 1; u < t; ++u)
        column += ("Tech" + std::to_string(u)).size() + 1;
    return column;
}

// Texts longer than the check keeps of them, in letters of one byte and of
// two: every finding at the column the whole text puts it, every quote the
// same as of a short text.
std::vector<Case> longCases()
{
    // A multiple of what is kept, so the length of these texts can't be taken from the kept part;
    // it has to be counted while the bytes go by. Written in terms of KeptBytes, the rows stay
    // long enough if that limit changes.
    constexpr std::size_t Long = 3 * KeptBytes;
    const std::string a(Long, 'A');
    // Long characters but twice as many bytes, so a column counted in bytes would come out wrong.
    const std::string e = repeated("\xc3\xa9", Long); // é, Long characters
    std::vector<std::string> flags;
    for (const char bit : flagsText())
        if (bit != ',')
            flags.push_back(std::string(1, bit));
    // Flag 3 stays at column 12, since nothing before it changes. Flag 9 would be at 6 + 2 * 9 =
    // 24 and moves right by Long - 1, the characters that flag 3 has gained.
    std::vector<std::string> longFlag = flags;
    longFlag[3] = std::string(Long, '1');
    longFlag[9] = "x";
    std::string joinedFlags;
    for (const std::string& flag : longFlag)
        joinedFlags += (joinedFlags.empty() ? "" : ",") + flag;
    // Each ";;b" adds one empty ability, between its two semicolons, and then a named one. Twelve
    // are two more than get a finding each.
    std::string empties = e;
    for (int n = 0; n < 12; ++n)
        empties += ";;b";

    // The letters fill Long columns from 136, the first semicolon is at 136 + Long, and the first
    // empty ability one column later. Each following one is three columns on.
    std::vector<std::string> emptyFindings;
    for (std::size_t n = 0; n < 10; ++n)
        emptyFindings.push_back("data.txt:2:" + std::to_string(136 + Long + 3 * n + 1) + ": warning: empty ability");
    // The eleventh, n = 10 in the same count: 3 * 10 + 1 = 31.
    emptyFindings.push_back("data.txt:2:" + std::to_string(136 + Long + 31)
                            + ": warning: 2 more empty abilities from here on");

    return {
        {"an item name longer than the check keeps, and an empty one after it",
         fileWithLine(1, headerWith(30, "").replace(0, 5, e)),
         {"data.txt:1:" + std::to_string(nameColumn(Long, 30)) + ": warning: item 31 has an empty name"},
         1},
        {"long item names that differ only past what is kept, and two that are the same",
         fileWithLine(1, a + ',' + a + 'B' + ',' + a + headerLine().substr(headerLine().find(",Tech3"))),
         {"data.txt:1:" + std::to_string(Long + 2) + ": warning: item 2 " + cutQuote("A") + " shows the same as item 1 "
              + cutQuote("A"),
          "data.txt:1:" + std::to_string(2 * Long + 4) + ": warning: item 3 " + cutQuote("A")
              + " has the same name as item 1"},
         1},
        {"a long flag, quoted in part, and a wrong flag after it",
         fileWithLine(2, civLine("Civ0", joinedFlags, "S")),
         {"data.txt:2:12: error: flag 4 (Tech3) is " + cutQuote("1") + ", so flags 5 to 65 are read out of place",
          "data.txt:2:" + std::to_string(6 + 2 * 9 + Long - 1)
              + ": error: flag 10 (Tech9) is 'x', so flags 11 to 65 are read out of place"},
         1},
        {"a name of two-byte letters, and a wrong flag after it",
         fileWithLine(2, civLine(e, flagsWith(2, "x"), "S")),
         {"data.txt:2:" + std::to_string(Long + 2 + 4) + ": error: flag 3 (Tech2) is 'x'"},
         1},
        {"empty abilities past what is kept, after two-byte letters",
         fileWithLine(2, civLine("Civ0", flagsText(), empties)), emptyFindings, 1},
        {"a byte that is not UTF-8 where long abilities show",
         fileWithLine(2, civLine("Civ0", flagsText(), std::string(100, 'a') + '\xff' + a)),
         {"data.txt:2:236: note: " + cutQuote("a") + " is not UTF-8, so it shows as Windows-1252"},
         0},
        {"long civilization names that differ only past what is kept, and two that are the same",
         fileWith({{2, civLine(a, flagsText(), "S")},
                   {3, civLine(a + 'B', flagsText(), "S")},
                   {4, civLine(a + 'B', flagsText(), "S")}}),
         {"data.txt:3:1: warning: civilization name " + cutQuote("A") + " shows the same as " + cutQuote("A")
              + " on line 2",
          "data.txt:4:1: warning: civilization name " + cutQuote("A") + " shows the same as " + cutQuote("A")
              + " on line 2"},
         1},
    };
}

} // namespace

// First holds the undivided bytes against the expected findings, then holds the same bytes in
// pieces against that report.
TEST(Check, TextsLongerThanWhatIsKeptGiveTheWholeTextsReport)
{
    for (const Case& c : longCases()) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> findings = c.findings;
        const CheckResult whole = checkData(c.bytes);
        EXPECT_EQ(whole.exitStatus(), c.status);
        const std::vector<std::string> got = report(whole);
        // The last line is the count line, which the rows leave out. report() adds it every time,
        // so there is an element to drop.
        EXPECT_EQ(std::vector<std::string>(got.begin(), got.end() - 1), findings);
        // A piece boundary inside a letter, a comma or a pair of semicolons.
        for (const std::size_t size : {std::size_t(1), std::size_t(3), std::size_t(4095), KeptBytes + 1})
            EXPECT_EQ(report(detail::checkInPieces(c.bytes, size)), got) << "pieces of " << size;
    }
}

namespace {

// GoogleTest makes a new fixture for each test, so each starts with its own scratch directory and
// no data.txt in it.
class CheckFile : public ::testing::Test {
protected:
    std::string path() const { return (m_scratch / "data.txt").string(); }
    void write(std::string_view bytes) const { m_scratch.write("data.txt", bytes); }
    // The caller first puts the path into the state that can't be read, or leaves it missing. The
    // cause must then appear the same way in the short cause line and in the report, where the
    // finding has no line or column because no text was read.
    void expectUnreadable(const std::string& cause) const
    {
        const CheckResult result = checkDataFile(DataFile(path()));
        EXPECT_TRUE(result.unreadable);
        // 2 sets a file that can't be read apart from one that was read and has mistakes, which
        // gives 1.
        EXPECT_EQ(result.exitStatus(), 2);
        EXPECT_EQ(causeLine("data.txt", result), "data.txt: " + cause);
        EXPECT_EQ(report(result),
                  (std::vector<std::string>{"data.txt: error: " + cause
                                                + ", so the window stops with \"data.txt not found.\"",
                                            "data.txt: 1 error, 0 warnings, 0 notes"}));
    }

    const common::ScratchDir m_scratch{"civdata-check"};
};

} // namespace

TEST_F(CheckFile, ReadsAFileAsTheBytesInMemory)
{
    for (const Case& c : cases()) {
        SCOPED_TRACE(c.what);
        // Every row goes to the same path, so each write has to replace the whole of the one
        // before; leftover bytes would show up as findings of the next row.
        write(c.bytes);
        EXPECT_EQ(report(checkDataFile(DataFile(path()))), report(checkData(c.bytes)));
    }
}

// One reading for the table and the check: the loader's table, or its
// stop, and the check's counts.
TEST_F(CheckFile, LoadsTheTableAsTheLoaderDoesWhileItChecks)
{
    // Only the name and the bytes of a row are used here, so the two added rows leave the findings
    // empty and the status 0, although both files stop the loader.
    std::vector<Case> all = cases();
    all.push_back({"16 civilizations, then a 17th", dataFile(CivCount) + "Extra,1\r\n", {}, 0});
    all.push_back({"an empty file", "", {}, 0});
    for (const Case& c : all) {
        SCOPED_TRACE(c.what);
        write(c.bytes);
        // The one DataFile serves the loader and loadChecked alike, so both read the same path.
        const DataFile file(path());
        // Each string ends up holding either the printed names or the words of the stop. A single
        // comparison then covers files that load, files that stop, and a case where only one of
        // the two stops.
        std::string loaded, checked;
        // Stays empty when loadChecked throws, which is how the end of the loop knows that there
        // are counts to compare.
        std::optional<CheckedTable> both;
        try {
            loaded = ::testing::PrintToString(LoadCivTable(file).CivNames);
        } catch (const LoadStop& stop) {
            loaded = stop.what();
        }
        try {
            both = loadChecked(file);
            checked = ::testing::PrintToString(both->table.CivNames);
            // The printed names alone would miss a difference in flags, abilities or item names,
            // so the whole tables are compared as well.
            EXPECT_EQ(both->table, LoadCivTable(file));
        } catch (const LoadStop& stop) {
            checked = stop.what();
        }
        EXPECT_EQ(checked, loaded);
        // After a stop there is no check result from loadChecked, and the equal stop texts are all
        // that is compared.
        if (both) {
            EXPECT_EQ(both->check.counts, checkData(c.bytes).counts);
        }
    }
}

TEST_F(CheckFile, TheSampleChecksClean)
{
    const CheckResult result = checkDataFile(DataFile(dataFilePath(VELMORA_SAMPLE_DIR)));
    // Asks for no findings at all, notes included, so the sample must also keep to one kind of
    // line end and to UTF-8.
    EXPECT_EQ(report(result), std::vector<std::string>{Count0});
    EXPECT_EQ(result.exitStatus(), 0);
}

TEST_F(CheckFile, AMissingFileIsTheWindowsNotFound)
{
    // Nothing has been written in this test, so the fresh scratch directory has no data.txt.
    expectUnreadable("no such file");
}

TEST_F(CheckFile, ADirectoryIsNotFound)
{
    // The folder takes the file's own name, so the path exists but can't be read as a file.
    fs::create_directory(path());
    expectUnreadable("a folder, not a file");
}

TEST_F(CheckFile, AFileWithoutReadPermissionIsNotFound)
{
    // Permission bits don't stop root from reading, so under root the file would simply be checked
    // and the expectation would fail.
    if (geteuid() == 0)
        GTEST_SKIP() << "root reads a file whatever its mode";
    // The content is well-formed, which leaves the permissions as the only possible cause.
    write(dataFile(CivCount));
    // Takes the owner's right to read away too. The mode need not be restored afterwards: on POSIX
    // systems deleting a file depends on the rights of its directory, not on its own.
    fs::permissions(path(), fs::perms::none);
    expectUnreadable("permission denied");
}
