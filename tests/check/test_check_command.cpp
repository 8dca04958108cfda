// SPDX-License-Identifier: MIT
// velmora-civs-check as a user runs it: its output, its exit status, and
// the data.txt it finds beside itself.
#include "command.h"
#include <sanitizer.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

using command::Outcome;
namespace fs = std::filesystem;

namespace {

// Typed rlim_t so that a product with it fits Options::addressSpace as it stands; the size of the
// huge file below is built from it too.
constexpr rlim_t MiB = rlim_t(1) << 20;

class Command : public command::Runner {
protected:
    // Runs with default options: both output streams are read back and standard input is the
    // test's own. The child changes to / before execve, so VELMORA_CHECK and any file in args need
    // absolute paths.
    Outcome check(const std::vector<std::string>& args) const { return run(VELMORA_CHECK, args); }

    // The sample with its second line's first flag made an "l".
    std::string faultySample() const
    {
        std::string bytes = command::readWhole(VELMORA_SAMPLE);
        const std::size_t flag = bytes.find(',', bytes.find('\n')) + 1;
        bytes[flag] = 'l';
        return bytes;
    }
};

} // namespace

TEST_F(Command, TheSampleChecksCleanInOneLine)
{
    const Outcome r = check({VELMORA_SAMPLE});
    // VELMORA_SAMPLE has to be a string literal, since it is joined to the text by literal
    // concatenation.
    EXPECT_EQ(r.out, VELMORA_SAMPLE ": 0 errors, 0 warnings, 0 notes\n");
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, 0);
}

TEST_F(Command, ReportsEachFindingThenTheCount)
{
    const std::string file = write("data.txt", faultySample());
    const Outcome r = check({file});
    EXPECT_EQ(r.out, file + ":2:9: error: flag 1 (Levy Spear) is 'l'\n" + file + ": 1 error, 0 warnings, 0 notes\n");
    EXPECT_EQ(r.status, 1);

    // Quiet drops the finding but keeps the count, and the status is still 1.
    const Outcome quiet = check({"--quiet", file});
    EXPECT_EQ(quiet.out, file + ": 1 error, 0 warnings, 0 notes\n");
    EXPECT_EQ(quiet.status, 1);
}

TEST_F(Command, NotesAloneExitZero)
{
    std::string bytes = command::readWhole(VELMORA_SAMPLE);
    // Four bytes replace four, so nothing after them moves. The byte \xe9 is the second of the
    // line, hence column 2 in the note, which prints it as an escape.
    bytes.replace(0, 4, "L\xe9vy"); // "Levy" in Windows-1252
    const std::string file = write("data.txt", bytes);
    const Outcome r = check({file});
    EXPECT_EQ(r.out,
              file + ":1:2: note: 'L\\xe9vy Spear' is not UTF-8, so it shows as Windows-1252\n" + file
                  + ": 0 errors, 0 warnings, 1 note\n");
    EXPECT_EQ(r.status, 0);
}

// The report keeps the window's own words; standard error says why, also
// under --quiet.
TEST_F(Command, AFileThatCannotBeReadExitsTwoAndSaysWhy)
{
    struct Unreadable {
        const char* what;
        // Called in the loop rather than while the table is built, so a case that is skipped
        // creates nothing.
        std::function<std::string()> make; // the path to check
        std::string cause;
        bool needsUser = false; // root opens a file whatever its mode
    };
    const std::vector<Unreadable> cases{
        {"a missing file", [&] { return (m_dir / "none.txt").string(); }, "no such file"},
        {"a folder",
         [&] {
             fs::create_directory(m_dir / "folder");
             return (m_dir / "folder").string();
         },
         "a folder, not a file"},
        {"a loop of links",
         [&] {
             // Each link's target is relative to the folder that holds it, so a leads to b and b
             // back to a, and no file is ever reached.
             fs::create_symlink("b", m_dir / "a");
             fs::create_symlink("a", m_dir / "b");
             return (m_dir / "a").string();
         },
         "a loop of symbolic links"},
        {"a socket",
         [&] {
             std::string path = (m_dir / "socket").string();
             const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
             sockaddr_un address{};
             address.sun_family = AF_UNIX;
             // The struct is zeroed and the copy stops one byte short of sun_path, so the path
             // stays terminated. The scratch path has to fit in that length for bind to create the
             // file that is checked afterwards.
             std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
             EXPECT_EQ(bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
             close(fd); // the socket file stays
             return path;
         },
         "not a regular file or stream"},
        {"a device that never ends", [] { return std::string("/dev/zero"); }, "not a regular file or stream"},
        {"a path through a file", [&] { return write("plain", "x") + "/data.txt"; },
         "a part of the path is not a folder"},
        {"a file without read permission",
         [&] {
             std::string path = write("locked", faultySample());
             fs::permissions(path, fs::perms::none);
             return path;
         },
         "permission denied", true},
    };
    for (const Unreadable& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.needsUser && geteuid() == 0)
            continue;
        // Made once and used for both runs: create_symlink or bind would fail on a path that
        // already exists.
        const std::string file = c.make();
        for (const std::vector<std::string>& args : {std::vector<std::string>{file}, {"-q", file}}) {
            const Outcome r = check(args);
            EXPECT_EQ(r.status, 2);
            // Only the run without -q has the finding line, which carries no line or column
            // because nothing was read. The count and the message on standard error are the same
            // in both runs.
            std::string report = args.size() == 1
                ? file + ": error: " + c.cause + ", so the window stops with \"data.txt not found.\"\n"
                : "";
            report += file + ": 1 error, 0 warnings, 0 notes\n";
            EXPECT_EQ(r.out, report);
            EXPECT_EQ(r.err, "velmora-civs-check: " + file + ": " + c.cause + "\n");
        }
    }
    // Standard input that never ends is refused as such a file is.
    command::Options endless;
    endless.in = "/dev/zero";
    // run() waits for the program without a time limit, so a command that went on reading here
    // would hang the test instead of failing it.
    const Outcome zero = run(VELMORA_CHECK, {"-q", "-"}, endless);
    EXPECT_EQ(zero.status, 2);
    EXPECT_EQ(zero.err, "velmora-civs-check: (standard input): not a regular file or stream\n");
}

TEST_F(Command, ALineLongerThanItsMemoryIsCheckedWhole)
{
    if (civdata::AddressSanitizer)
        GTEST_SKIP() << "AddressSanitizer reserves terabytes of address space, so no memory limit can apply";
    // A first line of 256 MiB, all holes: a name twice the command's memory.
    constexpr std::size_t Size = 256 * MiB;
    const std::string file = (m_dir / "huge.txt").string();
    {
        std::ofstream out(file, std::ios::binary);
        // Seeking past the end and writing there leaves a gap that reads as zero bytes, so the 256
        // MiB need not be written out.
        out.seekp(std::streamoff(Size));
        out << "\r\n";
    }
    command::Options limited;
    // The limit covers the whole address space, mappings included, so the command can neither load
    // nor map all of the file at once.
    limited.addressSpace = 128 * MiB;
    const std::string count = file + ": 1 error, 1 warning, 0 notes\n";
    for (const std::vector<std::string>& args : {std::vector<std::string>{file}, {"-q", file}}) {
        const Outcome r = run(VELMORA_CHECK, args, limited);
        EXPECT_EQ(r.status, 1);
        std::string report;
        if (args.size() == 1) {
            // Size is 256 * 1048576 = 268435456, so the error stands at column 268435457, just
            // past the only name, where the line end begins.
            report += file + ":1:" + std::to_string(Size + 1) + ": error: 1 item name, 65 expected\n";
            report += file + ":1:1: warning: no civilization lines, 16 expected\n";
        }
        report += count;
        EXPECT_EQ(r.out, report);
        EXPECT_EQ(r.err, "");
    }
}

// Control characters, bidi controls and bytes that are not UTF-8 in a
// file's name would reach the terminal, or split a finding over two lines.
TEST_F(Command, AFileNameIsPrintedEscaped)
{
    const std::string name = "evil\x1b]0;PWNED\a\x1b[31mred\r\n\xe2\x80\xae\xff\\.txt";
    const std::string file = write(name, faultySample());
    const std::string shown = m_dir.string() + "/evil\\x1b]0;PWNED\\x07\\x1b[31mred\\x0d\\x0a\\u202e\\xff\\\\.txt";
    const Outcome r = check({file});
    EXPECT_EQ(r.out, shown + ":2:9: error: flag 1 (Levy Spear) is 'l'\n" + shown + ": 1 error, 0 warnings, 0 notes\n");
    EXPECT_EQ(r.status, 1);

    // No file has this longer name, so the path now goes to standard error, where the same
    // escaping must hold.
    const Outcome missing = check({file + "\x1b[2J"});
    EXPECT_EQ(missing.err, "velmora-civs-check: " + shown + "\\x1b[2J: no such file\n");
}

// Installed, the command is a link in bin/ to the program beside data.txt,
// itself a link to the file to edit in another folder: that one is named.
TEST_F(Command, WithoutAFileItChecksTheDataTxtBesideTheProgram)
{
    // Has to come before installedData(), which resolves lib/ and throws while that folder does
    // not exist.
    const std::string link = install(VELMORA_CHECK);
    const fs::path etc = m_dir / "etc";
    fs::create_directory(etc);
    // The folder is resolved, not the file, which does not exist yet. The expected path then
    // matches even when the scratch folder is itself reached through a link.
    const std::string edited = (fs::canonical(etc) / "data.txt").string();
    std::ofstream(edited, std::ios::binary) << faultySample();
    // The target is looked up from lib/, where the link lies, so it leads to etc/data.txt.
    fs::create_symlink("../etc/data.txt", installedData());

    const Outcome r = run(link, {});
    EXPECT_EQ(r.out,
              edited + ":2:9: error: flag 1 (Levy Spear) is 'l'\n" + edited + ": 1 error, 0 warnings, 0 notes\n");
    EXPECT_EQ(r.status, 1);

    // A link that leads nowhere names the file that is missing.
    fs::remove(edited);
    const Outcome missing = run(link, {"-q"});
    EXPECT_EQ(missing.out, edited + ": 1 error, 0 warnings, 0 notes\n");
    EXPECT_EQ(missing.err, "velmora-civs-check: " + edited + ": no such file\n");
    EXPECT_EQ(missing.status, 2);

    // Without a link, the file beside the program is the one.
    fs::remove(installedData());
    // The link had to be removed first: opening it for writing would follow it and create
    // etc/data.txt again.
    std::ofstream(installedData(), std::ios::binary) << command::readWhole(VELMORA_SAMPLE);
    EXPECT_EQ(run(link, {}).out, installedData() + ": 0 errors, 0 warnings, 0 notes\n");
}

// Each file in turn, standard input for -, and the worst status of all.
TEST_F(Command, ChecksEveryFileGiven)
{
    const std::string faulty = write("faulty.txt", faultySample());
    const std::string missing = (m_dir / "missing.txt").string();
    const std::string clean = VELMORA_SAMPLE ": 0 errors, 0 warnings, 0 notes\n";
    const std::string found = faulty + ": 1 error, 0 warnings, 0 notes\n";
    struct Case {
        std::vector<std::string> args;
        // When empty, the program keeps the test's own standard input.
        std::string in; // standard input
        std::string out;
        int status;
    };
    // A file given twice is reported twice. In the third case the files alone would give 1, 2 and
    // 0: the status is 2, and the file after the missing one is still checked. An option may
    // follow a file and be shortened, as --qu is, and - still means standard input after the two
    // dashes.
    const std::vector<Case> cases{
        {{"-q", VELMORA_SAMPLE, VELMORA_SAMPLE}, "", clean + clean, 0},
        {{VELMORA_SAMPLE, "--qu", faulty}, "", clean + found, 1},
        {{"-q", faulty, missing, VELMORA_SAMPLE}, "", found + missing + ": 1 error, 0 warnings, 0 notes\n" + clean, 2},
        {{"-"}, VELMORA_SAMPLE, "(standard input): 0 errors, 0 warnings, 0 notes\n", 0},
        {{"-q", "--", "-", faulty}, faulty, "(standard input): 1 error, 0 warnings, 0 notes\n" + found, 1},
        {{"-"},
         "/dev/null",
         "(standard input):1:1: error: the file is empty; its first line should hold the technology names.\n"
         "(standard input): 1 error, 0 warnings, 0 notes\n",
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.args));
        command::Options options;
        options.in = c.in;
        const Outcome r = run(VELMORA_CHECK, c.args, options);
        EXPECT_EQ(r.out, c.out);
        EXPECT_EQ(r.status, c.status);
    }
    // A folder on standard input is no file either.
    command::Options folder;
    // Opening a folder read-only succeeds, so the runner gets as far as starting the command, and
    // the refusal is the command's own.
    folder.in = m_dir.string();
    const Outcome r = run(VELMORA_CHECK, {"-q", "-"}, folder);
    EXPECT_EQ(r.err, "velmora-civs-check: (standard input): a folder, not a file\n");
    EXPECT_EQ(r.status, 2);
}

TEST_F(Command, AfterTwoDashesAnOptionIsAFileName)
{
    // The name is relative and the command runs in /, so the test relies on there being no /-q.
    // The finding line in the output shows that -q was not also taken as the option.
    const Outcome r = check({"--", "-q"});
    EXPECT_EQ(r.out,
              "-q: error: no such file, so the window stops with \"data.txt not found.\"\n"
              "-q: 1 error, 0 warnings, 0 notes\n");
    EXPECT_EQ(r.status, 2);
}

TEST_F(Command, OutputThatCannotBeWrittenIsNoSuccess)
{
    // Each case pairs a command line with what the message says could not be written. The sample
    // alone would exit 0, so the status 2 expected there comes from the failed write.
    expectWriteFailures(VELMORA_CHECK,
                        {
                            {{VELMORA_SAMPLE}, "the report"},
                            {{"-q", VELMORA_SAMPLE}, "the report"},
                        });
}
