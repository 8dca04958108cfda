// Hostile data.txt files on disk, each with its defined outcome: a table,
// a stop with its message, or "not found"; never a crash or a hang.
#include "civlines.h"

#include <civdata.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

using namespace civdata;
using namespace civtest;
namespace fs = std::filesystem;
using namespace std::string_literals;

namespace {

constexpr std::size_t MiB = std::size_t(1) << 20;

struct ScratchDir {
    ScratchDir()
    {
        std::string pattern = (fs::temp_directory_path() / "civdata-hostile-XXXXXX").string();
        if (!mkdtemp(pattern.data()))
            std::abort();
        path = pattern;
    }
    ~ScratchDir()
    {
        std::error_code ec;
        fs::remove_all(path, ec);
    }
    fs::path path;
};

using Writer = std::function<void(const fs::path& file)>;

Writer bytes(std::string content)
{
    return [content = std::move(content)](const fs::path& file) {
        std::ofstream(file, std::ios::binary).write(content.data(), std::streamsize(content.size()));
    };
}

// The 128 bytes from 128 to 255, none of them a comma or a line end.
std::string highBytes()
{
    std::string s;
    for (int c = 128; c < 256; ++c)
        s += char(c);
    return s;
}

// A byte pattern cut to length, and whether a text is exactly that.
std::string pattern(std::string_view unit, std::size_t size)
{
    std::string s;
    s.reserve(size);
    while (s.size() < size)
        s += unit;
    s.resize(size);
    return s;
}

bool isPattern(const std::string& text, std::string_view unit, std::size_t size)
{
    if (text.size() != size)
        return false;
    for (std::size_t at = 0; at < size; ++at) {
        if (text[at] != unit[at % unit.size()])
            return false;
    }
    return true;
}

// A file of civilization lines from the shared builders, fields checked one by one.
void expectNumbered(const CivTable& table, int civs)
{
    for (int t = 0; t < TechCount; ++t)
        EXPECT_EQ(table.TechNames[t], "Tech" + std::to_string(t));
    for (int k = 0; k < CivCount; ++k) {
        std::string bits(TechCount, '0');
        bits[std::size_t(k)] = '1';
        const bool given = k < civs;
        EXPECT_EQ(table.CivNames[k], given ? "Civ" + std::to_string(k) : "") << "civilization " << k;
        EXPECT_EQ(table.strStat[k], given ? flagsText(bits) : "") << "civilization " << k;
        EXPECT_EQ(table.strSkills[k], given ? "Skill " + std::to_string(k) + ";More, with a comma" : "")
            << "civilization " << k;
    }
}

void expectAllEmpty(const CivTable& table)
{
    for (const std::string& name : table.TechNames)
        EXPECT_EQ(name, "");
    for (int k = 0; k < CivCount; ++k) {
        EXPECT_EQ(table.CivNames[k], "");
        EXPECT_EQ(table.strStat[k], "");
        EXPECT_EQ(table.strSkills[k], "");
    }
}

std::string mixedEnds(int civs)
{
    const char* ends[] = {"\r", "\n", "\r\n"};
    std::string text = headerLine();
    for (int k = 0; k < civs; ++k)
        text += ends[k % 3] + numberedCiv(k);
    return text + "\n";
}

struct Case {
    const char* what;
    Writer write;
    // Exactly one of these: the table check, the stop message, or neither for "not found".
    std::function<void(const CivTable&)> table;
    std::string stop;
};

const std::string EmptyFile = "data.txt, line 1: the file is empty; its first line should hold the technology names.";

// A line of 100 MiB: a 40 MiB name, the flags, then 60 MiB of abilities, so
// both fields span many read buffers. Another civilization follows it.
constexpr std::size_t LongName = 40 * MiB, LongSkills = 60 * MiB;

void writeLongLine(const fs::path& file)
{
    std::ofstream out(file, std::ios::binary);
    out << headerLine() << "\r\n";
    const std::string name = pattern("Wyrm", MiB), skills = pattern("Ash;", MiB);
    for (std::size_t n = 0; n < LongName / MiB; ++n)
        out << name;
    out << ',' << flagsText("01") << ',';
    for (std::size_t n = 0; n < LongSkills / MiB; ++n)
        out << skills;
    out << "\r\n" << numberedCiv(1) << "\r\n";
}

constexpr int Million = 1'000'000;

void writeManyEmptyLines(const fs::path& file, const std::string& last)
{
    std::ofstream out(file, std::ios::binary);
    out << dataFile(CivCount);
    const std::string block = pattern("\r\n", 2000);
    for (int n = 0; n < Million / 1000; ++n)
        out << block;
    out << last;
}

std::vector<Case> hostileCases()
{
    const std::string flags = flagsText("10");
    std::string nulFlags = flags;
    nulFlags[0] = '\0';
    const std::string invalidUtf8 = "\xC3\x28;\xE2\x82;\xF0\x28\x8C\xBC;\xED\xA0\x80;\xC0\xAF;\xFF\xFE";

    return {
        {"data.txt is a directory", [](const fs::path& f) { fs::create_directory(f); }, {}, {}},
        {"data.txt is a dangling link", [](const fs::path& f) { fs::create_symlink(f.parent_path() / "gone", f); },
         {}, {}},
        {"data.txt is empty", bytes(""), {}, EmptyFile},
        {"data.txt links to /dev/null", [](const fs::path& f) { fs::create_symlink("/dev/null", f); }, {}, EmptyFile},
        {"only line ends", bytes(pattern("\r\n", 40) + "\r\r\r\n\n\n\n\r"), expectAllEmpty, {}},
        {"NUL bytes in every field", bytes("A\0B,\0,C\r\n"s + civLine("\0N\0"s, nulFlags, "s\0k;\0"s) + "\r\n"),
         [nulFlags](const CivTable& t) {
             EXPECT_EQ(t.TechNames[0], "A\0B"s);
             EXPECT_EQ(t.TechNames[1], "\0"s);
             EXPECT_EQ(t.TechNames[2], "C");
             EXPECT_EQ(t.CivNames[0], "\0N\0"s);
             EXPECT_EQ(t.strStat[0], nulFlags);
             EXPECT_EQ(t.strSkills[0], "s\0k;\0"s);
         },
         {}},
        {"nothing but NUL bytes", bytes(std::string(4096, '\0')),
         [](const CivTable& t) {
             EXPECT_EQ(t.TechNames[0], std::string(4096, '\0'));
             EXPECT_EQ(t.TechNames[1], "");
             EXPECT_EQ(t.CivNames[0], "");
         },
         {}},
        {"bytes 128-255 and invalid UTF-8",
         bytes(highBytes() + ",\xE9t\xE9\r\n" + civLine(highBytes(), flags, highBytes() + ";" + invalidUtf8)),
         [flags, invalidUtf8](const CivTable& t) {
             EXPECT_EQ(t.TechNames[0], highBytes());
             EXPECT_EQ(t.TechNames[1], "\xE9t\xE9");
             EXPECT_EQ(t.CivNames[0], highBytes());
             EXPECT_EQ(t.strStat[0], flags);
             EXPECT_EQ(t.strSkills[0], highBytes() + ";" + invalidUtf8);
         },
         {}},
        {"a 100 MiB line", writeLongLine,
         [](const CivTable& t) {
             EXPECT_TRUE(isPattern(t.CivNames[0], "Wyrm", LongName)) << t.CivNames[0].size() << " bytes";
             EXPECT_EQ(t.strStat[0], flagsText("01"));
             EXPECT_TRUE(isPattern(t.strSkills[0], "Ash;", LongSkills)) << t.strSkills[0].size() << " bytes";
             EXPECT_EQ(t.CivNames[1], "Civ1");
         },
         {}},
        {"a million empty lines after 16 civilizations", [](const fs::path& f) { writeManyEmptyLines(f, ""); },
         [](const CivTable& t) { expectNumbered(t, CivCount); }, {}},
        {"a comma after a million empty lines", [](const fs::path& f) { writeManyEmptyLines(f, "late,1"); }, {},
         "data.txt, line 1000018: more than 16 civilization lines (only 16 fit)."},
        {"CR line ends", bytes(dataFile(CivCount, "\r")), [](const CivTable& t) { expectNumbered(t, CivCount); }, {}},
        {"LF line ends", bytes(dataFile(CivCount, "\n")), [](const CivTable& t) { expectNumbered(t, CivCount); }, {}},
        {"mixed line ends", bytes(mixedEnds(CivCount)), [](const CivTable& t) { expectNumbered(t, CivCount); }, {}},
        {"markup, format and tabs in names",
         bytes("&Pike,<b>Bow</b>,%1,\tTab\t\r\n" + civLine("Fish & <i>Chips</i>\t%1%2", flags, "<br>;%L1;\t")),
         [flags](const CivTable& t) {
             EXPECT_EQ(t.TechNames[0], "&Pike");
             EXPECT_EQ(t.TechNames[1], "<b>Bow</b>");
             EXPECT_EQ(t.TechNames[2], "%1");
             EXPECT_EQ(t.TechNames[3], "\tTab\t");
             EXPECT_EQ(t.CivNames[0], "Fish & <i>Chips</i>\t%1%2");
             EXPECT_EQ(t.strSkills[0], "<br>;%L1;\t");
         },
         {}},
        {"abilities of 10,000 semicolons", bytes(headerLine() + "\r\n" + civLine("Many", flags, std::string(10000, ';'))),
         [](const CivTable& t) {
             EXPECT_EQ(t.strSkills[0], std::string(10000, ';'));
             const std::string text = SkillsText(t, 0);
             std::string expected = "= ";
             for (int n = 0; n < 10000; ++n)
                 expected += "\r\n= ";
             EXPECT_TRUE(text == expected) << text.size() << " characters";
         },
         {}},
    };
}

} // namespace

TEST(Hostile, EveryFileHasItsDefinedOutcome)
{
    for (const Case& c : hostileCases()) {
        SCOPED_TRACE(c.what);
        const ScratchDir dir;
        c.write(dir.path / "data.txt");
        try {
            const CivTable table = LoadCivTable(dir.path);
            if (c.table)
                c.table(table);
            else
                ADD_FAILURE() << "loaded, but should have stopped with \"" << (c.stop.empty() ? "data.txt not found." : c.stop)
                              << "\"";
        } catch (const LoadStop& stop) {
            if (c.table) {
                ADD_FAILURE() << "stopped: " << stop.what();
            } else {
                EXPECT_EQ(stop.notFound(), c.stop.empty());
                EXPECT_EQ(stop.what(), c.stop.empty() ? "data.txt not found." : c.stop);
            }
        }
    }
}
