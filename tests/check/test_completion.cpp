// SPDX-License-Identifier: MIT
// The bash completion in a real interactive bash on a pseudo-terminal of
// its own: Tab is pressed, then the line is run with printf in front of it,
// so that the words the command would get are read back. Names from the
// data file that would run code if pasted raw into the line, in every
// quoting; files, ~ and --file=; and files that must not be read.
#include "scratchdir.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

constexpr auto Patience = std::chrono::seconds(20);
constexpr std::string_view Ready = "@READY@\r\n"; // printed before each prompt

// The sample with the first eight civilizations renamed.
const std::vector<std::string> HostileNames{
    "Qa\"b$(touch pwned)\"", // command substitution inside double quotes
    "Sq'; touch pwned; '",   // out of single quotes
    "Bq\\`touch pwned`",     // a backslash, then command substitution
    "Hi!!$HOME",             // history expansion and a variable
    "Esc\x1b[31mX",          // a control character
    "-Dash",                 // read as an option
    std::string("Nul\0Name", 8),
    "Tab\tX",
};

std::string readWhole(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// An interactive bash with nothing of the caller's: no rc files, its own
// home and PATH, the completion sourced.
class Shell {
public:
    Shell(const fs::path& dir, const fs::path& home)
    {
        std::vector<std::string> env{std::string("PATH=") + VELMORA_BIN + ":/usr/bin:/bin",
                                     "HOME=" + home.string(),
                                     "TERM=dumb",
                                     "LANG=C.UTF-8",
                                     "PS1=$ ",
                                     "PROMPT_COMMAND=printf '@READY@\\n'",
                                     "INPUTRC=/dev/null",
                                     "HISTFILE=/dev/null"};
        for (const char* sanitizer : {"ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"}) {
            if (const char* value = getenv(sanitizer))
                env.push_back(std::string(sanitizer) + '=' + value);
        }
        std::vector<char*> envp;
        envp.reserve(env.size() + 1);
        for (std::string& entry : env)
            envp.push_back(entry.data());
        envp.push_back(nullptr);
        winsize size{50, 400, 0, 0}; // wide enough that no line wraps
        m_pid = forkpty(&m_terminal, nullptr, nullptr, &size);
        if (m_pid == 0) {
            if (chdir(dir.c_str()) != 0)
                _exit(126);
            char* argv[] = {const_cast<char*>("bash"), const_cast<char*>("--norc"), const_cast<char*>("--noprofile"),
                            const_cast<char*>("-i"), nullptr};
            execve("/bin/bash", argv, envp.data());
            _exit(127);
        }
        m_words = dir / "words";
        m_started = m_pid > 0 && waitForPrompt() && run("source '" VELMORA_COMPLETION "'\n");
    }
    ~Shell()
    {
        if (m_pid > 0) {
            kill(m_pid, SIGKILL);
            waitpid(m_pid, nullptr, 0);
        }
        if (m_terminal >= 0)
            close(m_terminal);
    }
    Shell(const Shell&) = delete;
    Shell& operator=(const Shell&) = delete;

    bool isStarted() const { return m_started; }
    const std::string& transcript() const { return m_transcript; }

    // Types typed, presses Tab, and runs the line with printf in front: the
    // words the command would have got, or none when no prompt came back.
    std::optional<std::vector<std::string>> complete(const std::string& typed)
    {
        fs::remove(m_words);
        if (!run(typed + "\t\x01printf '%s\\0' \x05 >'" + m_words.string() + "'\n")) {
            // An open quote waits for more: give the prompt back for the next case.
            run("\x03");
            return std::nullopt;
        }
        const std::string all = readWhole(m_words);
        std::vector<std::string> words;
        for (std::size_t from = 0; from < all.size();) {
            const std::size_t end = all.find('\0', from);
            words.push_back(all.substr(from, end - from));
            from = end + 1;
        }
        return words;
    }

private:
    // Sends keys, and waits for the next prompt.
    bool run(const std::string& keys)
    {
        return write(m_terminal, keys.data(), keys.size()) == ssize_t(keys.size()) && waitForPrompt();
    }

    bool waitForPrompt()
    {
        const auto deadline = std::chrono::steady_clock::now() + Patience;
        for (;;) {
            if (const std::size_t at = m_transcript.find(Ready, m_seen); at != std::string::npos) {
                m_seen = at + Ready.size();
                return true;
            }
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline
                                                                                    - std::chrono::steady_clock::now());
            pollfd ready{m_terminal, POLLIN, 0};
            if (left.count() <= 0 || poll(&ready, 1, int(left.count())) != 1)
                return false;
            char buffer[4096];
            const ssize_t got = read(m_terminal, buffer, sizeof buffer);
            if (got <= 0)
                return false;
            m_transcript.append(buffer, std::size_t(got));
        }
    }

    int m_terminal = -1;
    pid_t m_pid = -1;
    fs::path m_words;
    std::string m_transcript;
    std::size_t m_seen = 0; // of the transcript, up to the last prompt
    bool m_started = false;
};

class Completion : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string data = readWhole(VELMORA_SAMPLE);
        std::size_t line = data.find('\n') + 1;
        for (const std::string& name : HostileNames) {
            data.replace(line, data.find(',', line) - line, name);
            line = data.find('\n', line) + 1;
        }
        m_scratch.write("hostile.txt", data);
        fs::create_directory(m_home);
        m_scratch.write("home/my-data.txt", readWhole(VELMORA_SAMPLE));
    }

    // Each typed line gives the words after its completion.
    void expectWords(Shell& shell, const std::vector<std::pair<std::string, std::vector<std::string>>>& cases) const
    {
        for (const auto& [typed, words] : cases) {
            SCOPED_TRACE(::testing::PrintToString(typed));
            const auto t0 = std::chrono::steady_clock::now();
            const std::optional<std::vector<std::string>> got = shell.complete(typed);
            ASSERT_TRUE(got) << "no prompt came back:\n" << shell.transcript().substr(shell.transcript().size() / 2);
            EXPECT_EQ(*got, words);
            EXPECT_LT(std::chrono::steady_clock::now() - t0, Patience);
            EXPECT_FALSE(fs::exists(m_scratch / "pwned")) << "a name ran a command";
        }
    }

    const common::ScratchDir m_scratch{"check-completion"};
    const fs::path m_home = m_scratch / "home";
};

} // namespace

TEST_F(Completion, ANameIsOnlyEverTextInEveryQuoting)
{
    Shell shell(m_scratch.path(), m_home);
    ASSERT_TRUE(shell.isStarted()) << shell.transcript();
    const std::vector<std::string> command{"velmora-civs-query", "-f", "hostile.txt", "civ"};
    std::vector<std::pair<std::string, std::vector<std::string>>> cases;
    for (const std::string& name : HostileNames) {
        // What a command line can hold of the name: up to a NUL.
        const std::string word = name.substr(0, name.find('\0'));
        std::vector<std::string> words = command;
        if (word.starts_with('-'))
            words.push_back("--");
        words.push_back(word);
        for (const std::string quote : {"", "\"", "'", "$'"})
            cases.emplace_back("velmora-civs-query -f hostile.txt civ " + quote + name.substr(0, 2), words);
    }
    // With a -- given already, none is added.
    cases.push_back({"velmora-civs-query -f hostile.txt civ -- -D",
                     {"velmora-civs-query", "-f", "hostile.txt", "civ", "--", "-Dash"}});
    expectWords(shell, cases);
    // A NUL in the file says nothing into the prompt line.
    EXPECT_EQ(shell.transcript().find("warning"), std::string::npos) << shell.transcript();
}

TEST_F(Completion, FilesQuestionsAndOptions)
{
    Shell shell(m_scratch.path(), m_home);
    ASSERT_TRUE(shell.isStarted()) << shell.transcript();
    const std::string mine = (m_home / "my-data.txt").string();
    expectWords(shell,
                {
                    {"velmora-civs-query d", {"velmora-civs-query", "diff"}},
                    {"velmora-civs-query list i", {"velmora-civs-query", "list", "items"}},
                    {"velmora-civs-query --js", {"velmora-civs-query", "--json"}},
                    {"velmora-civs-query -n has Fire\\ O", {"velmora-civs-query", "-n", "has", "Fire Oil"}},
                    {"velmora-civs-query has 'stone w", {"velmora-civs-query", "has", "Stone Wall"}},
                    // The data.txt beside the command, without a file.
                    {"velmora-civs-query civ tess", {"velmora-civs-query", "civ", "Tessavar"}},
                    {"velmora-civs-query --file=hos", {"velmora-civs-query", "--file=hostile.txt"}},
                    {"velmora-civs-query --fi=hostile.txt civ Qa",
                     {"velmora-civs-query", "--fi=hostile.txt", "civ", "Qa\"b$(touch pwned)\""}},
                    {"velmora-civs-query -jfhostile.txt civ Sq",
                     {"velmora-civs-query", "-jfhostile.txt", "civ", "Sq'; touch pwned; '"}},
                    {"velmora-civs-query -f ~/my", {"velmora-civs-query", "-f", mine}},
                    // The shell does not expand a ~ after =, so the completion does.
                    {"velmora-civs-query --file=~/my", {"velmora-civs-query", "--file=" + mine}},
                    {"velmora-civs-query -f ~/my-data.txt civ Isv",
                     {"velmora-civs-query", "-f", mine, "civ", "Isvanni"}},
                    {"velmora-civs-check --q", {"velmora-civs-check", "--quiet"}},
                    {"velmora-civs-check -q hos", {"velmora-civs-check", "-q", "hostile.txt"}},
                    {"velmora-civs-check -- ~/my", {"velmora-civs-check", "--", mine}},
                    {"velmora-civs --f", {"velmora-civs", "--file"}},
                    {"velmora-civs -f hos", {"velmora-civs", "-f", "hostile.txt"}},
                });
}

// A device or a named pipe is never read: Tab comes back at once, and the
// data that waits in the pipe for the real command is still there.
TEST_F(Completion, ReadsOnlySmallRegularFiles)
{
    const fs::path fifo = m_scratch / "fifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const int pipe = open(fifo.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(pipe, 0);
    const std::string waiting = "Pike,Sling\n";
    ASSERT_EQ(write(pipe, waiting.data(), waiting.size()), ssize_t(waiting.size()));
    // A regular file past any data file's size.
    {
        std::ofstream huge(m_scratch / "huge.txt", std::ios::binary);
        huge << readWhole(VELMORA_SAMPLE);
        huge.seekp(std::streamoff(2) << 20);
        huge << '\n';
    }

    Shell shell(m_scratch.path(), m_home);
    ASSERT_TRUE(shell.isStarted()) << shell.transcript();
    expectWords(shell,
                {
                    {"velmora-civs-query --file /dev/zero civ A",
                     {"velmora-civs-query", "--file", "/dev/zero", "civ", "A"}},
                    {"velmora-civs-query -f fifo civ P", {"velmora-civs-query", "-f", "fifo", "civ", "P"}},
                    {"velmora-civs-query -f huge.txt civ Ald", {"velmora-civs-query", "-f", "huge.txt", "civ", "Ald"}},
                });
    char buffer[64];
    EXPECT_EQ(read(pipe, buffer, sizeof buffer), ssize_t(waiting.size()));
    close(pipe);
}
