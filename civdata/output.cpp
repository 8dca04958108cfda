// SPDX-License-Identifier: MIT
#include "output.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include <unistd.h>

namespace output {

namespace {

int writeError = 0; // of the first write to standard output that failed

void flushOut()
{
    if (std::fflush(stdout) != 0 && writeError == 0)
        writeError = errno ? errno : EIO;
}

} // namespace

void out(std::string_view text)
{
    if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size() && writeError == 0)
        writeError = errno ? errno : EIO;
}

int finish(std::string_view program, std::string_view what)
{
    flushOut();
    if (writeError == 0 && std::ferror(stdout))
        writeError = EIO;
    if (writeError == 0)
        return 0;
    complain(program, "cannot write " + std::string(what) + ": " + std::strerror(writeError));
    return 2;
}

void complain(std::string_view program, std::string_view message)
{
    flushOut(); // what came before it on standard output first, as on a terminal
    const std::string line = std::string(program) + ": " + std::string(message) + '\n';
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fflush(stderr);
}

bool outIsTerminal()
{
    return ::isatty(STDOUT_FILENO) == 1;
}

} // namespace output
