// Runs a command-line tool as a user does, from the root folder, and
// gives back its exit status and what it printed.
#pragma once

#include "scratchdir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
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
    rlim_t addressSpace = 0;      // as ulimit -v sets it, in bytes; 0 for none
    std::vector<std::string> env; // NAME=VALUE added to the environment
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
        for (char** e = environ; *e; ++e)
            envp.push_back(*e);
        for (const std::string& e : options.env)
            envp.push_back(const_cast<char*>(e.c_str()));
        envp.push_back(nullptr);

        Outcome result;
        const pid_t pid = fork();
        if (pid == 0) {
            const int out = open(outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            const int err = open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            const rlimit limit{options.addressSpace, options.addressSpace};
            if (out < 0 || err < 0 || dup2(out, STDOUT_FILENO) < 0 || dup2(err, STDERR_FILENO) < 0 || chdir("/") != 0
                || (options.addressSpace && setrlimit(RLIMIT_AS, &limit) != 0))
                _exit(126);
            execve(program.c_str(), argv.data(), envp.data());
            _exit(127);
        }
        EXPECT_GT(pid, 0) << program;
        int status = 0;
        if (pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status))
            result.status = WEXITSTATUS(status);
        result.out = options.out ? "" : readWhole(outFile);
        result.err = readWhole(errFile);
        return result;
    }

    std::string write(const std::string& name, std::string_view bytes) const
    {
        return m_scratch.write(name, bytes).string();
    }

    const common::ScratchDir m_scratch{"check-command"};
    const std::filesystem::path& m_dir = m_scratch.path();
};

} // namespace command
