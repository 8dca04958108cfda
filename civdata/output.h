// SPDX-License-Identifier: MIT
// Standard output and error of the programs' own answers: a failed write is
// remembered, so that a report that did not reach its reader is no success.
#pragma once

#include <string_view>

namespace output {

// Writes text to standard output.
void out(std::string_view text);

// Flushes standard output. 0 when everything written reached it; otherwise
// 2, with "PROGRAM: cannot write WHAT: CAUSE" on standard error.
int finish(std::string_view program, std::string_view what);

// "PROGRAM: message" and a line end on standard error, after what standard
// output holds so far.
void complain(std::string_view program, std::string_view message);

// Whether standard output is a terminal.
bool outIsTerminal();

} // namespace output
