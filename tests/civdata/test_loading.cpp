// SPDX-License-Identifier: MIT
#include "scratchdir.h"
#include "testdata.h"

#include <civdata.h>
#include <reader.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <vector>

#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace civdata;
using namespace testdata;
namespace fs = std::filesystem;

namespace {

// Either the loaded table or the message of the stop, so that two ways of
// loading the same bytes can be compared as a whole.
struct Outcome {
    std::optional<CivTable> table;
    // Empty when the load succeeded; otherwise it is the full text of what(), so a comparison also
    // checks the line number in the message.
    std::string stop;

    // Once the first check has passed, both sides hold a table or neither does. That makes it
    // valid to dereference other.table, and it means stop is compared only when both loads
    // stopped.
    bool operator==(const Outcome& other) const
    {
        if (table.has_value() != other.table.has_value())
            return false;
        return table ? *table == *other.table : stop == other.stop;
    }
};

// Runs load and turns a LoadStop into a value, so a test can compare a failed load as easily as a
// good one. It suits loads where only the bytes can be at fault: a NotFound stop is reported as a
// failure here. The check is an EXPECT, so the message is still returned after it fails.
// Exceptions of other types pass through to the test.
template <typename Load>
Outcome outcomeOf(Load load)
{
    try {
        return {load(), {}};
    } catch (const LoadStop& e) {
        EXPECT_EQ(e.kind(), LoadStop::Kind::Error) << e.what();
        return {std::nullopt, e.what()};
    }
}

// The reference way of loading: the chunk and file tests below compare their own results with this
// one for the same bytes.
Outcome fromBuffer(std::string_view bytes)
{
    return outcomeOf([&] { return loadCivTableFromBuffer(bytes); });
}

// GoogleTest finds this operator through the namespace of Outcome and uses it in failure messages,
// which then show the stop or just "a table" instead of a dump of the object's bytes.
std::ostream& operator<<(std::ostream& out, const Outcome& o)
{
    return out << (o.table ? std::string("a table") : "stop \"" + o.stop + "\"");
}

// GoogleTest builds a new fixture object for each test, so the tests do not share a data.txt. The
// class has the same name as the helper it wraps, which is why the member below is written with
// common:: in front.
class ScratchDir : public ::testing::Test {
protected:
    fs::path dataPath() const { return m_scratch / "data.txt"; }
    void writeData(std::string_view bytes) const { m_scratch.write("data.txt", bytes); }

    const common::ScratchDir m_scratch{"civdata-test"};
    // Must stay declared after m_scratch: members are initialised in order of declaration, and
    // this one calls path() on that object.
    const fs::path& m_dir = m_scratch.path();
};

// Holds 64 commas. With the comma before it and the one after it, a full civilization line reaches
// the 66 commas that the splitting tests count on.
const std::string Flags = flagsText("110");

} // namespace

TEST(Loading, WellFormedFileFillsEveryField)
{
    const CivTable table = loadCivTableFromBuffer(dataFile(CivCount));
    for (int t = 0; t < TechCount; ++t)
        EXPECT_EQ(table.TechNames[t], "Tech" + std::to_string(t));
    for (int k = 0; k < CivCount; ++k) {
        EXPECT_EQ(table.CivNames[k], "Civ" + std::to_string(k));
        // 65 flags of one character each and the 64 commas between them: 65 + 64 = 129.
        EXPECT_EQ(table.strStat[k].size(), 129u);
        // Flag t sits at character 2 * t, since a comma follows each flag. Civilization 3, for
        // example, is checked at character 6, its own flag 3.
        EXPECT_EQ(table.strStat[k][2 * std::size_t(k)], '1');
        EXPECT_EQ(table.strSkills[k], "Skill " + std::to_string(k) + ";More, with a comma");
    }
}

TEST(Loading, HeaderLineSplitsAtEveryComma)
{
    // The longest header that still loads: 65 names need 64 commas, and one more comma is a stop,
    // as StopsNameTheLineAndTheCause shows.
    std::vector<std::string> all65;
    all65.reserve(TechCount);
    for (int t = 0; t < TechCount; ++t)
        all65.push_back("Tech" + std::to_string(t));

    // Names keep their spaces and raw bytes, and two commas in a row give an empty name. The case
    // with a zero byte passes its length, 6, because a plain literal would end at that byte.
    const struct {
        std::string line;
        std::vector<std::string> names; // the first names; the rest stay empty
    } cases[] = {
        {"A,B,C", {"A", "B", "C"}},
        {",A", {"", "A"}},
        {"A,,B", {"A", "", "B"}},
        {"a,b,c,d,e,", {"a", "b", "c", "d", "e", ""}},
        {"", {}},
        {"Lone", {"Lone"}},
        {" x , y ", {" x ", " y "}},
        {std::string("\xff\x01,\x80\0z", 6), {"\xff\x01", std::string("\x80\0z", 3)}},
        {headerLine(), all65},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        // The civilization line behind the header shows that the header ended where it should. It
        // also keeps the case with an empty header from being an empty file, which would stop
        // instead of loading.
        const CivTable table = loadCivTableFromBuffer(c.line + "\r\nCiv,1,0\r\n");
        for (int t = 0; t < TechCount; ++t) {
            // Names past the end of the list must be empty: for "A,B,C" that is index 3 to 64.
            const std::string expected = std::size_t(t) < c.names.size() ? c.names[std::size_t(t)] : "";
            EXPECT_EQ(table.TechNames[t], expected) << "name " << t;
        }
        EXPECT_EQ(table.CivNames[0], "Civ");
    }
}

TEST(Loading, CivilizationLineSplitsAtItsFirstAndSixtySixthComma)
{
    // With one more comma appended, the case below has 66 in a row. The first ends the name and
    // the 66th ends the flags, so the 64 between them become strStat and the abilities are empty.
    const std::string commas65(65, ',');
    // The name is the text before the first comma, strStat runs from there to the 66th comma, and
    // strSkills is the rest, further commas included. A line with fewer than 66 commas keeps only
    // its name, and a line with none leaves all three fields empty, even if it has text.
    const struct {
        std::string line, name, stat, skills;
    } cases[] = {
        {civLine("Avarre", Flags, "Sea-lore;Hill forts"), "Avarre", Flags, "Sea-lore;Hill forts"},
        {"Alpha,1,0,1", "Alpha", "", ""},
        {"Quill," + Flags, "Quill", "", ""}, // one comma short of the abilities
        {"no comma here", "", "", ""},
        {"", "", "", ""},
        {civLine("", Flags, "x"), "", Flags, "x"},
        {civLine("N", Flags, "a,b;c,,"), "N", Flags, "a,b;c,,"},
        {civLine("N", Flags, ""), "N", Flags, ""},
        {civLine(" N ", Flags, " s "), " N ", Flags, " s "},
        {"N" + commas65 + ",", "N", std::string(64, ','), ""},
        {civLine("N", flagsText("x?"), "s"), "N", flagsText("x?"), "s"},
        {civLine(std::string("\xe9\0N", 3), "10,0,1", "z"), std::string("\xe9\0N", 3), "", ""},
        {civLine(std::string("\xe9\0N", 3), Flags, "\x01;\xff"), std::string("\xe9\0N", 3), Flags, "\x01;\xff"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        // The case's line gets index 0 and "Next" index 1. The last line has no line end, so it
        // must be stored when the input runs out.
        const CivTable table = loadCivTableFromBuffer("H\r\n" + c.line + "\r\n" + civLine("Next", Flags, "after"));
        EXPECT_EQ(table.CivNames[0], c.name);
        EXPECT_EQ(table.strStat[0], c.stat);
        EXPECT_EQ(table.strSkills[0], c.skills);
        // The next line fills the next index, whatever this one held.
        EXPECT_EQ(table.CivNames[1], "Next");
        EXPECT_EQ(table.strSkills[1], "after");
    }
}

TEST(Loading, EveryLineAfterTheHeaderTakesANumber)
{
    // The empty line takes index 0 and "plain" index 1, though neither fills a field, so "Third"
    // lands at index 2.
    const CivTable table = loadCivTableFromBuffer("H\r\n\r\nplain\r\n" + civLine("Third", Flags, "s"));
    EXPECT_EQ(table.CivNames[0], "");
    EXPECT_EQ(table.CivNames[1], "");
    EXPECT_EQ(table.CivNames[2], "Third");
    EXPECT_EQ(table.strStat[2], Flags);
}

TEST(Loading, HeaderAloneGivesEmptyCivilizations)
{
    // No line end follows the header, so its last name, "B", has to be stored at the end of the
    // input.
    const CivTable table = loadCivTableFromBuffer("A,B");
    EXPECT_EQ(table.TechNames[1], "B");
    for (int k = 0; k < CivCount; ++k) {
        EXPECT_EQ(table.CivNames[k], "");
        EXPECT_EQ(table.strStat[k], "");
        EXPECT_EQ(table.strSkills[k], "");
    }
}

TEST(Loading, LinesWithoutACommaAreHarmlessAfterTheSixteenth)
{
    std::string text = dataFile(CivCount);
    // Adds 250 notes and 250 empty lines after the sixteen civilizations. What stops a load past
    // the sixteenth is a comma in the line, not the line itself.
    for (int n = 0; n < 500; ++n)
        text += n % 2 ? "\r\n" : "a note; no separator\r\n";
    const CivTable table = loadCivTableFromBuffer(text);
    EXPECT_EQ(table.CivNames[15], "Civ15");
}

TEST(Loading, StopsNameTheLineAndTheCause)
{
    const std::string tooManyCivs = "data.txt, line 18: more than 16 civilization lines (only 16 fit).";
    // The comma alone is enough to stop: headerLine() has 64, and one appended comma makes 65 even
    // with nothing after it.
    const std::string tooManyNames =
        "data.txt, line 1: more than 65 technology names (65 or more commas; 64 separate the 65 names).";
    const struct {
        const char* what;
        std::string bytes, message;
    } cases[] = {
        {"empty file", "", "data.txt, line 1: the file is empty; its first line should hold the technology names."},
        {"65 commas in the header", headerLine() + ",extra\r\n", tooManyNames},
        {"the 65th comma ends the header", headerLine() + ",", tooManyNames},
        {"80 commas in the header", std::string(80, ',') + "\r\n" + numberedCiv(0), tooManyNames},
        {"17 civilization lines", dataFile(17), tooManyCivs},
        {"17 civilization lines, LF ends", dataFile(17, "\n"), tooManyCivs},
        {"17 civilization lines, CR ends", dataFile(17, "\r"), tooManyCivs},
        {"an empty line among 15", dataFile(15) + "\r\n" + numberedCiv(15), tooManyCivs},
        {"a lone comma after empty lines", dataFile(16) + "\r\n\r\nplain\r\n,\r\n",
         "data.txt, line 21: more than 16 civilization lines (only 16 fit)."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The parentheses around Outcome are needed, because the preprocessor would otherwise take
        // the comma inside the braces as the start of another macro argument.
        EXPECT_EQ(fromBuffer(c.bytes), (Outcome{std::nullopt, c.message}));
    }
}

TEST(Loading, LineEndsAreCrCrLfOrLf)
{
    const Outcome reference = fromBuffer(dataFile(CivCount, "\r\n"));
    // Without this, the cases below could pass by all stopping with the same message.
    ASSERT_TRUE(reference.table);

    // Each end is put before a civilization, so the last one has none. A lone CR is followed by
    // the text of a civilization and cannot join a following LF into one line end.
    std::string mixed = headerLine();
    const char* ends[] = {"\r", "\n", "\r\n"};
    for (int k = 0; k < CivCount; ++k)
        mixed += ends[k % 3] + numberedCiv(k);

    const struct {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"CR", dataFile(CivCount, "\r")},
        {"LF", dataFile(CivCount, "\n")},
        {"mixed", mixed},
        {"mixed with a final CR LF", mixed + "\r\n"},
        {"no final line end", dataFile(CivCount).substr(0, dataFile(CivCount).size() - 2)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(fromBuffer(c.bytes), reference);
    }
}

TEST(Loading, LfCrAndCrCrEndTwoLines)
{
    // Only CR followed by LF counts as a single end. Each pair here therefore leaves an empty line
    // that takes index 0 and moves "A" to index 1; "\r\n\n" is one CR LF and then one LF.
    for (const char* twoEnds : {"\n\r", "\r\r", "\n\n", "\r\n\n"}) {
        SCOPED_TRACE(::testing::PrintToString(std::string(twoEnds)));
        const CivTable table = loadCivTableFromBuffer(std::string("H") + twoEnds + "A,x");
        EXPECT_EQ(table.TechNames[0], "H");
        EXPECT_EQ(table.CivNames[0], "");
        EXPECT_EQ(table.CivNames[1], "A");
    }
}

TEST(Chunks, CrLfSplitBetweenTwoPiecesIsOneLineEnd)
{
    // The reader has to remember a CR at the end of one piece. If it forgot, the LF opening the
    // next piece would end an empty line, and "A" would land at index 1 instead of 0.
    detail::TableReader reader;
    reader.feed("H\r");
    reader.feed("\nA,x\r");
    reader.feed("\n");
    reader.feed("B,y");
    const CivTable table = reader.finish();
    EXPECT_EQ(table.CivNames[0], "A");
    EXPECT_EQ(table.CivNames[1], "B");
}

// Contents that put every parser state at a piece boundary somewhere.
static std::vector<std::string> splitContents()
{
    // Mixes the three line ends with full, short, empty and comma-free lines. It ends in a lone
    // CR, so the variant with CR LF appended has one more, empty, line.
    std::string mixed = "A,,B\r";
    mixed += civLine("One", Flags, "s;t,u") + "\n";
    mixed += "Two,1,0\r\n\r\rno comma in this line\n";
    mixed += civLine("", "1,0", "") + "\r\n";
    mixed += civLine("Five", Flags, "") + "\r";
    // The file with 17 civilizations and the header with 65 commas both stop, so messages and line
    // numbers are compared as well as tables. The last two contents are nothing but the end of an
    // empty header.
    return {
        mixed, mixed + "\r\n", dataFile(CivCount, "\r\n"), dataFile(17, "\r\n"), headerLine() + ",z\r\n", "\r\n", "\r",
    };
}

TEST(Chunks, EverySplitPointGivesTheSameOutcome)
{
    for (const std::string& bytes : splitContents()) {
        const Outcome whole = fromBuffer(bytes);
        // Runs from 0 up to and including size(), so the first and last splits feed an empty
        // piece, which must change nothing.
        for (std::size_t at = 0; at <= bytes.size(); ++at) {
            const Outcome split = outcomeOf([&] {
                // A new reader for each split, since a reader carries its state from one feed to
                // the next.
                detail::TableReader reader;
                reader.feed(std::string_view(bytes).substr(0, at));
                reader.feed(std::string_view(bytes).substr(at));
                return reader.finish();
            });
            // An ASSERT, so one fault ends the test with its split point instead of being reported
            // again for each further split.
            ASSERT_EQ(split, whole) << "split at " << at << " of " << ::testing::PrintToString(bytes);
        }
    }
}

TEST_F(ScratchDir, EveryReadBufferSizeGivesTheSameOutcome)
{
    for (const std::string& bytes : splitContents()) {
        writeData(bytes);
        const Outcome whole = fromBuffer(bytes);
        // The smallest buffer, one byte, separates each CR from its LF; larger ones move the
        // boundaries through the lines. The file is opened anew for each size.
        for (std::size_t size = 1; size <= 64; ++size) {
            const Outcome read = outcomeOf(
                [&] { return detail::loadCivTableFile(DataFile(dataPath().string()), size); });
            ASSERT_EQ(read, whole) << "buffer " << size << " for " << ::testing::PrintToString(bytes);
        }
    }
}

TEST_F(ScratchDir, LoadsDataTxtFromTheGivenDirectory)
{
    const std::string bytes = dataFile(CivCount);
    writeData(bytes);
    EXPECT_EQ(outcomeOf([&] { return LoadCivTable(m_dir); }), fromBuffer(bytes));
}

TEST_F(ScratchDir, EmptyFileIsFoundButStops)
{
    writeData("");
    EXPECT_TRUE(Module1::FileExists(dataPath().string()));
    try {
        LoadCivTable(m_dir);
        FAIL() << "an empty file loaded";
    } catch (const LoadStop& e) {
        EXPECT_EQ(e.kind(), LoadStop::Kind::Error);
        EXPECT_STREQ(e.what(), "data.txt, line 1: the file is empty; its first line should hold the technology names.");
    }
}

// Expects the one stop shared by the causes tested below: a missing file, a missing folder, a
// directory in the file's place and a file without read permission. The message does not name the
// folder, so the same text fits any dir.
static void expectNotFound(const fs::path& dir)
{
    try {
        LoadCivTable(dir);
        FAIL() << "loaded without a readable data.txt";
    } catch (const LoadStop& e) {
        EXPECT_EQ(e.kind(), LoadStop::Kind::NotFound);
        EXPECT_STREQ(e.what(), "data.txt not found.");
    }
}

TEST_F(ScratchDir, MissingFileIsNotFound)
{
    EXPECT_FALSE(Module1::FileExists(dataPath().string()));
    expectNotFound(m_dir);
    expectNotFound(m_dir / "no such folder");
}

TEST_F(ScratchDir, DirectoryNamedDataTxtIsNotFound)
{
    // On Linux a directory can be opened for reading, so a successful open is not enough to tell
    // that data.txt is a file.
    fs::create_directory(dataPath());
    EXPECT_FALSE(Module1::FileExists(dataPath().string()));
    expectNotFound(m_dir);
}

TEST_F(ScratchDir, UnreadableFileIsNotFound)
{
    // Root passes the permission check, so the file would load and the expectations below would
    // fail.
    if (geteuid() == 0)
        GTEST_SKIP() << "root reads a file whatever its mode";
    writeData(dataFile(1));
    fs::permissions(dataPath(), fs::perms::none);
    EXPECT_FALSE(Module1::FileExists(dataPath().string()));
    expectNotFound(m_dir);
}

TEST_F(ScratchDir, FileExistsForAnyReadableFile)
{
    writeData("x");
    EXPECT_TRUE(Module1::FileExists(dataPath().string()));
    EXPECT_FALSE(Module1::FileExists(""));
    // A named pipe opens at once, with or without a writer.
    fs::remove(dataPath());
    // mkfifo fails if the path exists, hence the removal before it. No writer ever opens this
    // pipe, so a blocking open for reading would hang the test here.
    ASSERT_EQ(mkfifo(dataPath().c_str(), 0600), 0);
    EXPECT_TRUE(Module1::FileExists(dataPath().string()));
}

TEST(ProgramDir, IsTheCanonicalFolderOfTheRunningProgram)
{
    const fs::path dir = programDir();
    EXPECT_TRUE(dir.is_absolute());
    // canonical resolves symbolic links and dot segments, so an unchanged result shows that the
    // path holds none.
    EXPECT_EQ(dir, fs::canonical(dir));
    // Ties the test to the name of its executable: renaming the civdata-tests target means
    // changing it here too.
    EXPECT_TRUE(fs::is_regular_file(dir / "civdata-tests"));
}

TEST(ProgramDir, WithoutProcIsNotFound)
{
    // In a mount namespace of its own, a child covers /proc with an empty
    // file system: to it, /proc is not mounted.
    constexpr int CannotHide = 77;
    // The mounts are changed in a child so that the test process keeps its /proc. The child leaves
    // through _exit, which skips exit handlers and does not flush output buffers copied from the
    // parent.
    const pid_t child = fork();
    if (child == 0) {
        // A mount namespace alone needs privileges. If that is refused, the second call also asks
        // for a user namespace, in which an ordinary user may mount where the system allows it.
        if (unshare(CLONE_NEWNS) != 0 && unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0)
            _exit(CannotHide);
        // Mounts are made private first, so that covering /proc cannot spread to the namespace the
        // child came from.
        if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0
            || mount("none", "/proc", "tmpfs", 0, nullptr) != 0)
            _exit(CannotHide);
        try {
            programDir();
            _exit(1);
        } catch (const LoadStop& e) {
            // The exit status is all that reaches the parent: 0 for the expected stop, 2 for a
            // different one, and 1 above when a folder was returned.
            _exit(e.kind() == LoadStop::Kind::NotFound && std::string(e.what()) == "data.txt not found." ? 0 : 2);
        }
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // WEXITSTATUS means something only after a normal exit, so a child killed by a signal has to
    // be ruled out first.
    ASSERT_TRUE(WIFEXITED(status)) << "the child ended with status " << status;
    if (WEXITSTATUS(status) == CannotHide)
        GTEST_SKIP() << "no mount namespace to hide /proc in";
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1: programDir gave a folder; 2: it threw another stop";
}
