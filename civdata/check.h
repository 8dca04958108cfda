// Diagnostics for data.txt: what in a file the window would stop on, show
// wrong or leave out, each at its place in the file.
#pragma once

#include <cstddef>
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

struct CheckResult {
    std::vector<Finding> findings; // in the order of the file
    bool unreadable = false;       // the file itself could not be read

    int count(Severity severity) const;
    // 0 when nothing worse than a note was found, 1 for warnings or errors,
    // 2 when the file could not be read.
    int exitStatus() const;
};

// Reads the file at path as the window reads its data.txt, and checks it.
CheckResult CheckDataFile(const std::string& path);

// The same checks over bytes in memory.
CheckResult CheckData(std::string_view bytes);

// "FILE:LINE:COLUMN: severity: message"; "FILE: severity: message" for line 0.
std::string FormatFinding(std::string_view file, const Finding& finding);

// "FILE: 1 error, 2 warnings, 0 notes".
std::string CountLine(std::string_view file, const CheckResult& result);

namespace detail {
// CheckData with the bytes handed over in pieces of pieceSize, as a file is read.
CheckResult CheckInPieces(std::string_view bytes, std::size_t pieceSize);
} // namespace detail

} // namespace civdata
