// SPDX-License-Identifier: MIT
// Diagnostics for data.txt: what in a file the window would stop on, show
// wrong or leave out, each at its place in the file.
#pragma once

#include "civdata.h"

#include <array>
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace civdata {

// error: the window stops, or shows something other than the file means.
// warning: the window shows what is written, but something is missing or
// cannot be told apart. note: the window shows it right; the file is odd.
enum class Severity { Note, Warning, Error };

struct Finding {
    std::size_t line = 0;   // from 1; 0 for the file as a whole
    std::size_t column = 0; // in characters, from 1; 0 with line 0
    Severity severity = Severity::Error;
    std::string message; // printable: texts from the file are quoted and escaped

    bool operator==(const Finding&) const = default;
};

// Takes each finding as soon as it is made, in the order of the file.
using FindingSink = std::function<void(const Finding&)>;

struct CheckResult {
    std::vector<Finding> findings; // in the order of the file, unless they went to a sink
    std::array<int, 3> counts{};   // the findings of each severity
    bool unreadable = false;       // the file could not be opened, or not read to its end
    // When unreadable: why, in words ("permission denied"), and the line
    // being read then; 0 when the file could not be opened.
    std::string cause;
    std::size_t causeLine = 0;

    int count(Severity severity) const { return counts[std::size_t(severity)]; }
    // 0 when nothing worse than a note was found, 1 for warnings or errors,
    // 2 when the file could not be read.
    int exitStatus() const;
};

// Reads file as the window reads its data.txt, and checks it.
CheckResult checkDataFile(const DataFile& file);
// The same, handing each finding to sink instead of keeping it.
CheckResult checkDataFile(const DataFile& file, const FindingSink& sink);

// What the check and loadChecked keep of each text of the file: more than
// any answer or message shows of it, so that their memory does not grow
// with the file.
inline constexpr std::size_t KeptBytes = 8192;

// The table as LoadCivTable reads file, but with each text cut to its first
// KeptBytes, and the check of that same reading. Throws LoadStop where
// LoadCivTable would.
struct CheckedTable {
    CivTable table;
    CheckResult check;
};
CheckedTable loadChecked(const DataFile& file);

// The same checks over bytes in memory.
CheckResult checkData(std::string_view bytes);

// A file's name as the check prints it: escaped as texts from the file are.
std::string printableFileName(std::string_view file);

// Where in a file something is, as messages name it: "FILE:LINE:COLUMN",
// or "FILE" for line 0; the name escaped as texts from the file are.
std::string place(std::string_view file, std::size_t line, std::size_t column);

// "FILE:LINE:COLUMN: severity: message"; "FILE: severity: message" for line 0.
std::string formatFinding(std::string_view file, const Finding& finding);

// "FILE: 1 error, 2 warnings, 0 notes".
std::string countLine(std::string_view file, const CheckResult& result);

// Why an unreadable file could not be read: "FILE: permission denied", or
// "FILE:LINE:1: out of memory" when it failed at a line.
std::string causeLine(std::string_view file, const CheckResult& result);
// The same for a stop of loading.
std::string causeLine(std::string_view file, const LoadStop& stop);

namespace detail {
// checkData with the bytes handed over in pieces of pieceSize, as a file is read.
CheckResult checkInPieces(std::string_view bytes, std::size_t pieceSize);
} // namespace detail

} // namespace civdata
