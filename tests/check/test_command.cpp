// velmora-civs-check as a user runs it: its output, its exit status, and
// the data.txt it finds beside itself.
#include "scratchdir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

// POSIX leaves this declaration to the program. It is passed on unchanged, so the command inherits
// the test's environment.
extern char** environ;

namespace fs = std::filesystem;

namespace {

struct Outcome {
    // Stays -1 when the program could not be started or was ended by a signal, so a crash matches
    // no status a test expects.
    int status = -1;
    std::string out, err;
};

std::string readWhole(const fs::path& file)
{
    // A file that cannot be opened reads as an empty string. Binary mode keeps the bytes as they
    // are, which the samples with changed bytes need.
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

class Command : public ::testing::Test {
protected:
    // Runs program with args from the root folder; stdout goes to `out`
    // unless it names another file.
    Outcome run(const std::string& program, const std::vector<std::string>& args, const char* out = nullptr) const
    {
        const std::string outFile = out ? out : (m_dir / "stdout").string();
        const std::string errFile = (m_dir / "stderr").string();
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // The actions are carried out in the child in the order they are added. O_TRUNC clears
        // what an earlier run in the same test left, since every run shares these two files.
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        posix_spawn_file_actions_addchdir_np(&actions, "/");

        // argv only points into program and args, which outlive the spawn; the casts are there
        // because posix_spawn takes char* without const.
        std::vector<char*> argv{const_cast<char*>(program.c_str())};
        for (const std::string& arg : args)
            argv.push_back(const_cast<char*>(arg.c_str()));
        argv.push_back(nullptr);

        Outcome result;
        pid_t pid = 0;
        // posix_spawn returns the error number instead of setting errno, and pid means something
        // only when it returns 0, which is why the wait below tests spawned first.
        const int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        EXPECT_EQ(spawned, 0) << program;
        int status = 0;
        if (spawned == 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status))
            result.status = WEXITSTATUS(status);
        // Read only after the wait, when the output is complete. A file named by the caller is not
        // read back: /dev/full, for one, gives zero bytes without end.
        result.out = out ? "" : readWhole(outFile);
        result.err = readWhole(errFile);
        return result;
    }

    Outcome check(const std::vector<std::string>& args) const { return run(VELMORA_CHECK, args); }

    std::string write(const std::string& name, std::string_view bytes) const
    {
        return m_scratch.write(name, bytes).string();
    }

    // The sample with its second line's first flag made an "l".
    std::string faultySample() const
    {
        std::string bytes = readWhole(VELMORA_SAMPLE);
        const std::size_t flag = bytes.find(',', bytes.find('\n')) + 1;
        bytes[flag] = 'l';
        return bytes;
    }

    // Must be declared before m_dir, which is a reference to this object's path and is bound
    // during construction, in order of declaration. Each test has its own fixture and so its own
    // folder.
    const common::ScratchDir m_scratch{"check-command"};
    const fs::path& m_dir = m_scratch.path();
};

} // namespace

TEST_F(Command, TheSampleChecksCleanInOneLine)
{
    const Outcome r = check({VELMORA_SAMPLE});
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

    const Outcome quiet = check({"--quiet", file});
    EXPECT_EQ(quiet.out, file + ": 1 error, 0 warnings, 0 notes\n");
    EXPECT_EQ(quiet.status, 1);
}

TEST_F(Command, NotesAloneExitZero)
{
    std::string bytes = readWhole(VELMORA_SAMPLE);
    // Replaces four bytes with four, the second of them \xe9, so the note points at column 2.
    bytes.replace(0, 4, "L\xe9vy"); // "Levy" in Windows-1252
    const std::string file = write("data.txt", bytes);
    const Outcome r = check({file});
    EXPECT_EQ(r.out,
              file + ":1:2: note: 'L\\xe9vy Spear' is not UTF-8, so it shows as Windows-1252\n" + file
                  + ": 0 errors, 0 warnings, 1 note\n");
    EXPECT_EQ(r.status, 0);
}

TEST_F(Command, AFileThatCannotBeReadExitsTwo)
{
    const std::string missing = (m_dir / "none.txt").string();
    for (const std::vector<std::string>& args : {std::vector<std::string>{missing}, {"-q", missing}}) {
        const Outcome r = check(args);
        EXPECT_EQ(r.status, 2);
        EXPECT_TRUE(r.out.ends_with(missing + ": 1 error, 0 warnings, 0 notes\n")) << r.out;
        // Comparing with args.size() == 1 checks both ways: the finding must be there without -q
        // and must be absent with it.
        EXPECT_EQ(r.out.starts_with(missing + ": error: data.txt not found.\n"), args.size() == 1) << r.out;
    }
}

// Installed, the command is a link in bin/ to the program beside data.txt.
TEST_F(Command, WithoutAFileItChecksTheDataTxtBesideTheProgram)
{
    const fs::path lib = m_dir / "lib", bin = m_dir / "bin";
    fs::create_directories(lib);
    fs::create_directories(bin);
    fs::copy_file(VELMORA_CHECK, lib / "velmora-civs-check");
    // The target is relative to bin/, where the link lies, so it leads to the copy in lib/.
    fs::create_symlink("../lib/velmora-civs-check", bin / "velmora-civs-check");
    // Resolved through the folder because the file is not there yet; the report is expected to
    // name the path with its links followed.
    const std::string data = (fs::canonical(lib) / "data.txt").string();
    std::ofstream(data, std::ios::binary) << faultySample();

    const Outcome r = run((bin / "velmora-civs-check").string(), {"-q"});
    EXPECT_EQ(r.out, data + ": 1 error, 0 warnings, 0 notes\n");
    EXPECT_EQ(r.status, 1);

    fs::remove(data);
    // With the file gone, the report still names the path beside the program, not one in bin/ or
    // in the current folder.
    EXPECT_EQ(run((bin / "velmora-civs-check").string(), {}).out,
              data + ": error: data.txt not found.\n" + data + ": 1 error, 0 warnings, 0 notes\n");
}

TEST_F(Command, AWrongCommandLineExitsTwoWithTheUsage)
{
    // An unknown short option, a misspelt long one and one file too many. Each must leave standard
    // output empty, with the usage on standard error.
    const std::vector<std::vector<std::string>> wrong{{"-x"}, {"--quite"}, {"a", "b"}};
    for (const auto& args : wrong) {
        SCOPED_TRACE(args.front());
        const Outcome r = check(args);
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.out, "");
        EXPECT_TRUE(r.err.starts_with("velmora-civs-check: ")) << r.err;
        EXPECT_NE(r.err.find("Usage: velmora-civs-check [--quiet] [FILE]"), std::string::npos) << r.err;
    }
}

TEST_F(Command, AfterTwoDashesAnOptionIsAFileName)
{
    // Were -q still read as the option here, the first line of the expected output would be
    // missing.
    const Outcome r = check({"--", "-q"});
    EXPECT_EQ(r.out, "-q: error: data.txt not found.\n-q: 1 error, 0 warnings, 0 notes\n");
    EXPECT_EQ(r.status, 2);
}

TEST_F(Command, HelpAndVersion)
{
    const Outcome help = check({"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_TRUE(help.out.starts_with("Usage: velmora-civs-check [--quiet] [FILE]\n")) << help.out;
    const Outcome version = check({"--version"});
    // VELMORA_VERSION must be a string literal, as it is joined to its neighbours; the whole
    // output is compared, so nothing may follow the version line.
    EXPECT_EQ(version.out, "velmora-civs-check " VELMORA_VERSION "\n");
    EXPECT_EQ(version.status, 0);
}

TEST_F(Command, AReportThatCannotBeWrittenIsNoSuccess)
{
    if (!fs::exists("/dev/full"))
        GTEST_SKIP() << "no /dev/full";
    // The sample has no errors and would exit 0, so the 2 comes from the write that /dev/full
    // refuses.
    const Outcome r = run(VELMORA_CHECK, {VELMORA_SAMPLE}, "/dev/full");
    EXPECT_EQ(r.status, 2);
    EXPECT_TRUE(r.err.starts_with("velmora-civs-check: cannot write the report")) << r.err;
}
