// SPDX-License-Identifier: MIT
// Runs a command-line tool as a user does, from the root folder, and
// gives back its exit status and what it printed.
#pragma once

#include "scratchdir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

extern char** environ;

namespace command {

struct Outcome {
    int status = -1; // the exit status; -1 when it did not exit
    std::string out, err;
};

inline std::string readWhole(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

struct Options {
    const char* out = nullptr;    // a file for standard output instead of one that is read back
    std::string in;               // a file for standard input
    bool terminal = false;        // standard output a terminal, raw: no line ends changed
    rlim_t addressSpace = 0;      // as ulimit -v sets it, in bytes; 0 for none
    std::vector<std::string> env; // NAME=VALUE set in the environment
};

// A pseudo-terminal: the side the program writes to, the side read back.
class Terminal {
public:
    Terminal()
    {
        m_master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (m_master < 0 || grantpt(m_master) != 0 || unlockpt(m_master) != 0)
            return;
        m_slave = open(ptsname(m_master), O_RDWR | O_NOCTTY | O_CLOEXEC);
        termios mode{};
        if (m_slave >= 0 && tcgetattr(m_slave, &mode) == 0) {
            cfmakeraw(&mode);
            tcsetattr(m_slave, TCSANOW, &mode);
        }
    }
    ~Terminal()
    {
        for (const int fd : {m_master, m_slave}) {
            if (fd >= 0)
                close(fd);
        }
    }
    Terminal(const Terminal&) = delete;
    Terminal& operator=(const Terminal&) = delete;

    bool isValid() const { return m_slave >= 0; }
    int slave() const { return m_slave; }
    // What has been written so far, waiting up to timeout for the first of it.
    std::string read(int timeoutMs) const
    {
        std::string text;
        pollfd ready{m_master, POLLIN, 0};
        char buffer[4096];
        while (poll(&ready, 1, text.empty() ? timeoutMs : 0) == 1 && (ready.revents & POLLIN)) {
            const ssize_t got = ::read(m_master, buffer, sizeof buffer);
            if (got <= 0)
                break;
            text.append(buffer, std::size_t(got));
        }
        return text;
    }

private:
    int m_master = -1, m_slave = -1;
};

class Runner : public ::testing::Test {
protected:
    Outcome run(const std::string& program, const std::vector<std::string>& args, const Options& options = {}) const
    {
        const std::string outFile = options.out ? options.out : (m_dir / "stdout").string();
        const std::string errFile = (m_dir / "stderr").string();
        std::vector<char*> argv{const_cast<char*>(program.c_str())};
        for (const std::string& arg : args)
            argv.push_back(const_cast<char*>(arg.c_str()));
        argv.push_back(nullptr);
        std::vector<char*> envp;
        for (char** e = environ; *e; ++e) {
            const std::string_view entry = *e;
            const auto overridden = [&](const std::string& given) {
                return entry.substr(0, entry.find('=') + 1) == given.substr(0, given.find('=') + 1);
            };
            if (std::none_of(options.env.begin(), options.env.end(), overridden))
                envp.push_back(*e);
        }
        for (const std::string& e : options.env)
            envp.push_back(const_cast<char*>(e.c_str()));
        envp.push_back(nullptr);

        Outcome result;
        std::optional<Terminal> terminal;
        if (options.terminal) {
            terminal.emplace();
            EXPECT_TRUE(terminal->isValid()) << "no pseudo-terminal";
        }
        const pid_t pid = fork();
        if (pid == 0) {
            const int out = terminal ? terminal->slave() : open(outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            const int err = open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            const int in = options.in.empty() ? STDIN_FILENO : open(options.in.c_str(), O_RDONLY);
            const rlimit limit{options.addressSpace, options.addressSpace};
            if (out < 0 || err < 0 || in < 0 || dup2(out, STDOUT_FILENO) < 0 || dup2(err, STDERR_FILENO) < 0
                || dup2(in, STDIN_FILENO) < 0 || chdir("/") != 0
                || (options.addressSpace && setrlimit(RLIMIT_AS, &limit) != 0))
                _exit(126);
            execve(program.c_str(), argv.data(), envp.data());
            _exit(127);
        }
        EXPECT_GT(pid, 0) << program;
        // A terminal is read while the program runs, so that it never waits for room.
        std::string shown;
        int status = 0;
        while (pid > 0) {
            if (terminal)
                shown += terminal->read(20);
            const pid_t ended = waitpid(pid, &status, terminal ? WNOHANG : 0);
            if (ended == pid || ended < 0)
                break;
        }
        if (pid > 0 && WIFEXITED(status))
            result.status = WEXITSTATUS(status);
        if (terminal)
            result.out = shown + terminal->read(0);
        else
            result.out = options.out ? "" : readWhole(outFile);
        result.err = readWhole(errFile);
        return result;
    }

    std::string write(const std::string& name, std::string_view bytes) const
    {
        return m_scratch.write(name, bytes).string();
    }

    // program as the package installs it: in lib/, where it looks for
    // data.txt, and linked from bin/. The link.
    std::string install(const std::string& program) const
    {
        const std::filesystem::path lib = m_dir / "lib", bin = m_dir / "bin";
        const std::string name = std::filesystem::path(program).filename().string();
        std::filesystem::create_directories(lib);
        std::filesystem::create_directories(bin);
        std::filesystem::copy_file(program, lib / name);
        std::filesystem::create_symlink("../lib/" + name, bin / name);
        return (bin / name).string();
    }
    // Where the installed program looks for its data.txt.
    std::string installedData() const { return (std::filesystem::canonical(m_dir / "lib") / "data.txt").string(); }

    // Each command line, its output on a full disk, exits 2 and says what it
    // could not write.
    void expectWriteFailures(const std::string& program,
                             const std::vector<std::pair<std::vector<std::string>, std::string>>& cases) const
    {
        if (!std::filesystem::exists("/dev/full"))
            GTEST_SKIP() << "no /dev/full";
        Options full;
        full.out = "/dev/full";
        const std::string name = std::filesystem::path(program).filename().string();
        for (const auto& [args, what] : cases) {
            SCOPED_TRACE(args.front());
            const Outcome r = run(program, args, full);
            EXPECT_EQ(r.status, 2);
            std::string expected = name + ": cannot write ";
            expected += what + ": " + std::strerror(ENOSPC) + "\n";
            EXPECT_EQ(r.err, expected);
        }
    }

    const common::ScratchDir m_scratch{"check-command"};
    const std::filesystem::path& m_dir = m_scratch.path();
};

} // namespace command
