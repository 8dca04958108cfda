// SPDX-License-Identifier: MIT
#include "stopline.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <unistd.h>

namespace startup {

void writeStopLine(std::string_view cause) noexcept
{
    constexpr std::string_view Name = "velmora-civs: ";
    char line[512];
    std::size_t length = 0;
    for (const std::string_view part : {Name, cause.substr(0, sizeof line - Name.size() - 1), std::string_view("\n")}) {
        std::memcpy(line + length, part.data(), part.size());
        length += part.size();
    }
    for (std::size_t written = 0; written < length;) {
        const ssize_t n = ::write(STDERR_FILENO, line + written, length - written);
        if (n <= 0)
            break;
        written += std::size_t(n);
    }
}

void stop(std::string_view cause)
{
    std::fflush(stderr);
    writeStopLine(cause);
    std::_Exit(1);
}

} // namespace startup
