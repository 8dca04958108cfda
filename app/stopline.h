// SPDX-License-Identifier: MIT
// How a start that cannot go on ends: one line on stderr, status 1.
#pragma once

#include <string_view>

namespace startup {

// Ends the program now: "velmora-civs: CAUSE" on stderr and status 1.
[[noreturn]] void stop(std::string_view cause);

// The same line, and nothing else: without allocating, as memory may be
// what ran out, and safe in a signal handler.
void writeStopLine(std::string_view cause) noexcept;

} // namespace startup
