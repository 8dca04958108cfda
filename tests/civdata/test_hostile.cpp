// SPDX-License-Identifier: MIT
// Hostile data.txt files on disk, each with its defined outcome: a table,
// a stop with its message, or "not found"; never a crash or a hang.
// Named pipes and pipes are read as streams to their end; devices, which
// need never end, are not read at all.
#include "scratchdir.h"
#include "testdata.h"
#include <sanitizer.h>

#include <civdata.h>
#include <reader.h>

#include <gtest/gtest.h>

#include <cctype>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace civdata;
using namespace testdata;
namespace fs = std::filesystem;
using namespace std::string_literals;

namespace {

constexpr std::size_t MiB = std::size_t(1) << 20;

// perror prints errno, so this must be called straight after the call that failed. It ends the
// whole test program, because a case whose file could not be set up says nothing about the loader.
[[noreturn]] void fail(const char* what)
{
    std::perror(what);
    std::abort();
}

// What a case keeps alive while data.txt is read: a child that writes into
// it, and an open end of a pipe. The child is ended, if it has not ended.
class Held {
public:
    Held() = default;
    Held(pid_t child, int fd) : m_child(child), m_fd(fd) { }
    // The moved-from object is left with -1 in both fields, so its destructor does nothing.
    // Otherwise the child would be killed and the descriptor closed while the new owner still
    // needs them.
    Held(Held&& other) noexcept : m_child(std::exchange(other.m_child, -1)), m_fd(std::exchange(other.m_fd, -1)) { }
    ~Held()
    {
        if (m_fd >= 0)
            close(m_fd);
        // The test is for more than 0, because kill gives 0 and negative numbers a wider meaning
        // than one process. A child that has already ended keeps its number until waitpid collects
        // it, so the kill cannot hit a stranger.
        if (m_child > 0) {
            kill(m_child, SIGKILL);
            waitpid(m_child, nullptr, 0);
        }
    }

private:
    pid_t m_child = -1;
    int m_fd = -1;
};

using Writer = std::function<Held(const fs::path& file)>;

Writer bytes(std::string content)
{
    // The content moves into the lambda, since the Writer runs long after this function has
    // returned.
    return [content = std::move(content)](const fs::path& file) {
        // Writing by size keeps NUL bytes. The stream is a temporary, so the file is flushed and
        // closed before the loader can open it.
        std::ofstream(file, std::ios::binary).write(content.data(), std::streamsize(content.size()));
        return Held();
    };
}

Writer linkTo(fs::path target)
{
    // The target need not exist; the dangling link case relies on that.
    return [target = std::move(target)](const fs::path& file) {
        fs::create_symlink(target, file);
        return Held();
    };
}

// Writes content to fd in pieces of `piece` bytes, `pause` apart, then ends.
[[noreturn]] void feedAndExit(int fd, const std::string& content, std::size_t piece, std::chrono::microseconds pause)
{
    for (std::size_t at = 0; at < content.size(); at += piece) {
        const std::string_view part = std::string_view(content).substr(at, piece);
        // A write to a pipe may take only part of what it is offered, so the rest is offered again
        // until the piece is done.
        for (std::size_t done = 0; done < part.size();) {
            const ssize_t wrote = write(fd, part.data() + done, part.size() - done);
            if (wrote <= 0)
                _exit(1);
            done += std::size_t(wrote);
        }
        std::this_thread::sleep_for(pause);
    }
    // _exit skips the exit handlers and stdio buffers copied from the test program by fork, which
    // would otherwise run or be printed a second time.
    _exit(0);
}

// data.txt a named pipe with a writer that has opened it before loading
// begins. A reader of the test's own keeps the pipe, and what is in it,
// alive until the loader opens it too.
Writer namedPipeFedWith(const std::string& content, std::size_t piece, std::chrono::microseconds pause)
{
    return [=](const fs::path& file) {
        if (mkfifo(file.c_str(), 0600) != 0)
            fail("mkfifo");
        // With O_NONBLOCK the open for reading returns at once although there is no writer yet.
        // With this reader in place, the child's open for writing does not have to wait for the
        // loader.
        const int keep = open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        int ready[2];
        if (keep < 0 || pipe(ready) != 0)
            fail("open the named pipe");
        const pid_t child = fork();
        if (child == 0) {
            const int out = open(file.c_str(), O_WRONLY);
            // The byte tells the parent that the pipe now has a writer. If loading began earlier,
            // it could find none and see an empty file, like the case of a named pipe without a
            // writer.
            if (out < 0 || write(ready[1], "", 1) != 1)
                _exit(1);
            // The child has inherited the kept reader, so if the loader stops early the writes
            // block instead of failing; the kill in ~Held then ends the child.
            feedAndExit(out, content, piece, pause);
        }
        char byte;
        if (child < 0 || read(ready[0], &byte, 1) != 1)
            fail("start the writer");
        close(ready[0]);
        close(ready[1]);
        return Held(child, keep);
    };
}

// data.txt a link to /proc/self/fd/N, N the read end of a pipe: what a
// shell's <(command) gives.
Writer pipeFedWith(std::string content)
{
    return [content = std::move(content)](const fs::path& file) {
        int ends[2];
        if (pipe(ends) != 0)
            fail("pipe");
        // /proc/self means whichever process opens the link, so the number holds only in this
        // process, or a child forked from it, while ends[0] stays open. That is why Held keeps it.
        fs::create_symlink("/proc/self/fd/" + std::to_string(ends[0]), file);
        const pid_t child = fork();
        if (child == 0) {
            // Without a read end of its own, the child's writes fail once the last reader is gone,
            // so it cannot block for ever.
            close(ends[0]);
            feedAndExit(ends[1], content, content.size(), {});
        }
        // The loader sees the end of the pipe only when every write end is closed, this one
        // included.
        close(ends[1]);
        return Held(child, ends[0]);
    };
}

Held unixSocket(const fs::path& file)
{
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The address is zeroed and one byte is held back, so the path ends in a NUL. The path must
    // fit in sun_path for the socket to appear at data.txt.
    std::strncpy(address.sun_path, file.c_str(), sizeof address.sun_path - 1);
    if (fd < 0 || bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0)
        fail("bind a socket");
    return Held(-1, fd);
}

Held sparse(const fs::path& file, off_t size)
{
    // There is no O_TRUNC, so what is already in the file stays; the case with a header before the
    // 4 GiB name depends on it. ftruncate then sets the total size, and the added part reads as
    // zero bytes without taking up disk space.
    const int fd = open(file.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0 || ftruncate(fd, size) != 0)
        fail("make a sparse file");
    close(fd);
    return Held();
}

// The 128 bytes from 128 to 255, none of them a comma or a line end.
std::string highBytes()
{
    std::string s;
    // c is an int because an unsigned char could never reach 256 and the loop would not end.
    for (int c = 128; c < 256; ++c)
        s += char(c);
    return s;
}

// A byte pattern cut to length, and whether a text is exactly that.
std::string pattern(std::string_view unit, std::size_t size)
{
    std::string s;
    s.reserve(size);
    // Whole units are added until the text is long enough, and then it is cut: "\r\n" at size 3
    // gives "\r\n\r". The unit must not be empty, or the loop never ends.
    while (s.size() < size)
        s += unit;
    s.resize(size);
    return s;
}

bool isPattern(const std::string& text, std::string_view unit, std::size_t size)
{
    // Comparing in place avoids building a second text of up to 60 MiB, and the bool result keeps
    // a failed check from printing both of them.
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
        // Civilization k has only flag k set, so for k = 2 the bits start "0010". A line stored at
        // the wrong place therefore shows in its flags as well as in its name.
        bits[std::size_t(k)] = '1';
        // Places from civs on must be empty, so text left over in an unused place fails too.
        const bool given = k < civs;
        EXPECT_EQ(table.CivNames[k], given ? "Civ" + std::to_string(k) : "") << "civilization " << k;
        EXPECT_EQ(table.strStat[k], given ? flagsText(bits) : "") << "civilization " << k;
        EXPECT_EQ(table.strSkills[k], given ? "Skill " + std::to_string(k) + ";More, with a comma" : "")
            << "civilization " << k;
    }
}

// A file of nothing but line ends is not an empty file: it loads, with every field empty, where a
// file of no bytes stops with EmptyFile.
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
    // Each end goes before its line: "\r" after the header, "\n" after civilization 0, "\r\n"
    // after civilization 1, and round again. The last line gets its own "\n" at the return.
    for (int k = 0; k < civs; ++k)
        text += ends[k % 3] + numberedCiv(k);
    return text + "\n";
}

struct Case {
    // This also becomes the test's name, with anything but letters and digits turned into '_', so
    // two cases must still differ after that change.
    const char* what;
    Writer write;
    // Exactly one of these: the table check, the stop message, or neither for "not found".
    std::function<void(const CivTable&)> table;
    std::string stop;
    // When set, loading runs in a child process with this much address
    // space, as under ulimit -v, and must stop.
    rlim_t memoryLimit = 0;
};

// GoogleTest finds this by the argument's type and prints the case by its description instead of
// dumping the struct's bytes.
void PrintTo(const Case& c, std::ostream* out)
{
    *out << c.what;
}

const std::string EmptyFile = "data.txt, line 1: the file is empty; its first line should hold the technology names.";
const std::string TooLarge = "data.txt, line 1: too large to load; the memory ran out.";
constexpr rlim_t MemoryLimit = 512 * MiB;
// The 4 is widened before the shift, as 4 << 30 does not fit in a 32-bit int.
constexpr off_t FourGiB = off_t(4) << 30;

// A line of 100 MiB: a 40 MiB name, the flags, then 60 MiB of abilities, so
// both fields span many read buffers. Another civilization follows it.
constexpr std::size_t LongName = 40 * MiB, LongSkills = 60 * MiB;

Held writeLongLine(const fs::path& file)
{
    std::ofstream out(file, std::ios::binary);
    out << headerLine() << "\r\n";
    // Both units are 4 bytes long and divide 1 MiB evenly, so the blocks join without a break and
    // isPattern can check the whole field as one pattern.
    const std::string name = pattern("Wyrm", MiB), skills = pattern("Ash;", MiB);
    for (std::size_t n = 0; n < LongName / MiB; ++n)
        out << name;
    out << ',' << flagsText("01") << ',';
    for (std::size_t n = 0; n < LongSkills / MiB; ++n)
        out << skills;
    out << "\r\n" << numberedCiv(1) << "\r\n";
    return Held();
}

constexpr int Million = 1'000'000;

Held writeManyEmptyLines(const fs::path& file, const std::string& last)
{
    std::ofstream out(file, std::ios::binary);
    // All 16 civilization places are filled first, so only empty lines may follow; any further
    // text is one line too many.
    out << dataFile(CivCount);
    const std::string block = pattern("\r\n", 2000);
    for (int n = 0; n < Million / 1000; ++n)
        out << block;
    out << last;
    return Held();
}

std::vector<Case> hostileCases()
{
    const std::string flags = flagsText("10");
    std::string nulFlags = flags;
    nulFlags[0] = '\0';
    // None of these bytes is a comma or a line end, so the text stays within one field and must
    // come back unchanged.
    const std::string invalidUtf8 = "\xC3\x28;\xE2\x82;\xF0\x28\x8C\xBC;\xED\xA0\x80;\xC0\xAF;\xFF\xFE";

    // The lambdas here outlive this function, so they capture the strings by copy; references
    // would dangle by the time the tests run.
    return {
        {"data.txt is a directory",
         [](const fs::path& f) {
             fs::create_directory(f);
             return Held();
         },
         {},
         {}},
        {"data.txt is a dangling link", [](const fs::path& f) { return linkTo(f.parent_path() / "gone")(f); }, {}, {}},
        {"data.txt is empty", bytes(""), {}, EmptyFile},
        {"data.txt links to /dev/null", linkTo("/dev/null"), {}, EmptyFile},
        {"data.txt links to /dev/zero", linkTo("/dev/zero"), {}, {}},
        {"data.txt is a socket", unixSocket, {}, {}},
        {"data.txt is a named pipe without a writer",
         [](const fs::path& f) {
             // Nothing ever opens this pipe for writing, so an ordinary blocking open for reading
             // would wait for ever. The load must end all the same, as for an empty file.
             if (mkfifo(f.c_str(), 0600) != 0)
                 fail("mkfifo");
             return Held();
         },
         {},
         EmptyFile},
        {"data.txt is a named pipe fed 3 MiB at once",
         namedPipeFedWith(dataFile(CivCount) + pattern("\r\n", 3 * MiB), 3 * MiB + 4096, {}),
         [](const CivTable& t) { expectNumbered(t, CivCount); },
         {}},
        {"data.txt is a named pipe fed slowly",
         namedPipeFedWith(dataFile(CivCount), 17, std::chrono::milliseconds(2)),
         [](const CivTable& t) { expectNumbered(t, CivCount); },
         {}},
        {"data.txt is a pipe",
         pipeFedWith(dataFile(CivCount) + pattern("\n", 2 * MiB)),
         [](const CivTable& t) { expectNumbered(t, CivCount); },
         {}},
        // Reading a process's memory from address 0, never mapped, fails.
        {"data.txt links to /proc/self/mem, whose read fails",
         linkTo("/proc/self/mem"),
         {},
         "data.txt, line 1: the file could not be read: Input/output error."},
        {"a sparse 4 GiB file, memory limited",
         [](const fs::path& f) { return sparse(f, FourGiB); },
         {},
         TooLarge,
         MemoryLimit},
        {"a 4 GiB name after the header, memory limited",
         [](const fs::path& f) {
             bytes(headerLine() + "\r\n")(f);
             return sparse(f, FourGiB);
         },
         {},
         "data.txt, line 2: too large to load; the memory ran out.",
         MemoryLimit},
        {"only line ends", bytes(pattern("\r\n", 40) + "\r\r\r\n\n\n\n\r"), expectAllEmpty, {}},
        {"NUL bytes in every field",
         bytes("A\0B,\0,C\r\n"s + civLine("\0N\0"s, nulFlags, "s\0k;\0"s) + "\r\n"),
         [nulFlags](const CivTable& t) {
             // The s suffix matters on both sides: a plain literal would end at its first NUL, and
             // the comparison would miss whatever follows it.
             EXPECT_EQ(t.TechNames[0], "A\0B"s);
             EXPECT_EQ(t.TechNames[1], "\0"s);
             EXPECT_EQ(t.TechNames[2], "C");
             EXPECT_EQ(t.CivNames[0], "\0N\0"s);
             EXPECT_EQ(t.strStat[0], nulFlags);
             EXPECT_EQ(t.strSkills[0], "s\0k;\0"s);
         },
         {}},
        {"nothing but NUL bytes",
         bytes(std::string(4096, '\0')),
         [](const CivTable& t) {
             // With no comma and no line end, the whole file is the first technology name.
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
        {"a 100 MiB line",
         writeLongLine,
         [](const CivTable& t) {
             EXPECT_TRUE(isPattern(t.CivNames[0], "Wyrm", LongName)) << t.CivNames[0].size() << " bytes";
             EXPECT_EQ(t.strStat[0], flagsText("01"));
             EXPECT_TRUE(isPattern(t.strSkills[0], "Ash;", LongSkills)) << t.strSkills[0].size() << " bytes";
             // The line after the long one must still land in the next place.
             EXPECT_EQ(t.CivNames[1], "Civ1");
         },
         {}},
        {"a million empty lines after 16 civilizations",
         [](const fs::path& f) { return writeManyEmptyLines(f, ""); },
         [](const CivTable& t) { expectNumbered(t, CivCount); },
         {}},
        {"a comma after a million empty lines",
         [](const fs::path& f) { return writeManyEmptyLines(f, "late,1"); },
         {},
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
        {"abilities of 10,000 semicolons",
         bytes(headerLine() + "\r\n" + civLine("Many", flags, std::string(10000, ';'))),
         [](const CivTable& t) {
             EXPECT_EQ(t.strSkills[0], std::string(10000, ';'));
             // Each semicolon starts another "= " line, empty abilities included: 10000 semicolons
             // give 10001 lines, which is 2 + 10000 * 4 = 40002 characters.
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

// Loads in a child process with `limit` bytes of address space; gives the
// stop's message, or nothing when it loaded.
std::string stopUnderLimit(const fs::path& dir, rlim_t limit)
{
    int result[2];
    if (pipe(result) != 0)
        fail("pipe");
    // The limit cannot be raised again once the hard value is lowered, so it is set in a child and
    // the test program keeps its own memory.
    const pid_t child = fork();
    if (child == 0) {
        close(result[0]);
        const rlimit cut{limit, limit};
        // This text is sent if setrlimit fails. It equals no expected stop, so the case fails
        // instead of passing without a limit.
        std::string message = "the memory limit could not be set";
        if (setrlimit(RLIMIT_AS, &cut) == 0) {
            try {
                LoadCivTable(dir);
                // An empty message means that the table loaded, which the caller's comparison with
                // the expected stop then reports.
                message.clear();
            } catch (const LoadStop& stop) {
                message = stop.what();
            }
        }
        _exit(write(result[1], message.data(), message.size()) == ssize_t(message.size()) ? 0 : 1);
    }
    // The parent's copy of the write end must go, or the read loop below would never see the end
    // of the pipe.
    close(result[1]);
    std::string message;
    char buffer[256];
    // The pipe is emptied before waitpid, so a child still writing its message can always finish.
    for (ssize_t got; (got = read(result[0], buffer, sizeof buffer)) > 0;)
        message.append(buffer, std::size_t(got));
    close(result[0]);
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the loading child ended with status " << status;
    return message;
}

class Hostile : public ::testing::TestWithParam<Case> { };

TEST_P(Hostile, FileHasItsDefinedOutcome)
{
    const Case& c = GetParam();
    if (c.memoryLimit && civdata::AddressSanitizer)
        GTEST_SKIP() << "AddressSanitizer reserves terabytes of address space, so no memory limit can apply";
    const common::ScratchDir dir("civdata-hostile");
    // Declared after dir and so destroyed before it: the child is ended and the descriptor closed
    // before the scratch directory goes.
    const Held held = c.write(dir / "data.txt");
    if (c.memoryLimit) {
        EXPECT_EQ(stopUnderLimit(dir.path(), c.memoryLimit), c.stop);
        return;
    }
    try {
        const CivTable table = LoadCivTable(dir.path());
        // Loading is right only for a case with a table check; for the others the failure names
        // the stop that should have come.
        if (c.table)
            c.table(table);
        else
            ADD_FAILURE() << "loaded, but should have stopped with \""
                          << (c.stop.empty() ? "data.txt not found." : c.stop) << "\"";
    } catch (const LoadStop& stop) {
        if (c.table) {
            ADD_FAILURE() << "stopped: " << stop.what();
        } else {
            // An empty stop stands for "not found", and the kind is checked as well as the text,
            // since callers can tell the two apart by kind alone.
            EXPECT_EQ(stop.kind(), c.stop.empty() ? LoadStop::Kind::NotFound : LoadStop::Kind::Error);
            EXPECT_EQ(stop.what(), c.stop.empty() ? "data.txt not found." : c.stop);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Files, Hostile, ::testing::ValuesIn(hostileCases()),
                         [](const ::testing::TestParamInfo<Case>& info) {
                             // GoogleTest accepts only letters, digits and underscores in these
                             // names. The cast is needed because isalnum is undefined for negative
                             // char values.
                             std::string name;
                             for (const char* p = info.param.what; *p; ++p)
                                 name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                             return name;
                         });

// A regular file that changes between the open and the end of the read
// stops at the line reached; one left alone loads. The change is made
// while the first piece is taken, so the rest is read after it.
TEST(ChangedWhileRead, StopsAtTheLineReached)
{
    const std::string data = "A,B\r\nOrsk,1,0\r\nPell,0\r\n";
    struct Change {
        const char* what;
        std::function<void(const fs::path&)> make;
        std::size_t line; // 0: loads
    };
    const std::vector<Change> changes{
        {"left alone", [](const fs::path&) {}, 0},
        {"cut short", [](const fs::path& path) { fs::resize_file(path, 3); }, 2},
        {"grown", [](const fs::path& path) { std::ofstream(path, std::ios::app | std::ios::binary) << "Quen,1\r\n"; },
         5},
        {"rewritten, same size",
         [&data](const fs::path& path) {
             std::ofstream(path, std::ios::binary | std::ios::trunc) << data;
             // The modification time is set to a fixed moment in the past, since a rewrite within
             // the clock's resolution could leave the time looking unchanged. UTIME_OMIT leaves
             // the access time alone.
             const timespec times[2] = {{0, UTIME_OMIT}, {1000000000, 0}};
             ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
         },
         4},
    };
    for (const Change& change : changes) {
        SCOPED_TRACE(change.what);
        const common::ScratchDir dir("civdata-changed");
        const fs::path path = dir / "data.txt";
        std::ofstream(path, std::ios::binary) << data;
        // The change comes as the first piece is read.
        struct ChangeOnce final : ByteSink {
            detail::TableReader reader;
            std::function<void()> change;
            void feed(std::string_view piece) override
            {
                // The exchange empties `change` before calling it, so later pieces do not change
                // the file again.
                if (change)
                    std::exchange(change, {})();
                reader.feed(piece);
            }
            // The reader's own count is passed on, so that a stop raised while reading can name
            // the line reached.
            std::size_t line() const noexcept override { return reader.line(); }
        } reading;
        reading.change = [&] { change.make(path); };
        try {
            readDataFile(DataFile(path.string()), reading, 8);
            const CivTable table = reading.reader.finish();
            EXPECT_EQ(change.line, 0u) << "loaded";
            EXPECT_EQ(table.CivNames[1], "Pell");
        } catch (const LoadStop& stop) {
            EXPECT_EQ(stop.what(),
                      "data.txt, line " + std::to_string(change.line) + ": the file changed while it was read.");
            EXPECT_EQ(stop.kind(), LoadStop::Kind::Error);
        }
    }
}
