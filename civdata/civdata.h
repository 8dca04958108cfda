// SPDX-License-Identifier: MIT
// Civilization data: the table read from data.txt and the rules that read it.
// Standard C++ only; the window layer sits on top of this, never the reverse.
#pragma once

#include <array>
#include <cstddef>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>

namespace civdata {

constexpr int TechCount = 65;
constexpr int CivCount = 16;

// Everything data.txt gives. Texts are the file's bytes, unchanged.
struct CivTable {
    std::array<std::string, TechCount> TechNames;
    std::array<std::string, CivCount> CivNames, strStat, strSkills;

    bool operator==(const CivTable&) const = default;
};

// Loading cannot go on; what() is the message to show the user.
class LoadStop : public std::runtime_error {
public:
    enum class Kind {
        NotFound, // "data.txt not found.": the file cannot be opened, or its folder told
        Error,    // the file opened, but could not be loaded
    };

    LoadStop(const std::string& message, Kind kind, int error = 0)
        : std::runtime_error(message), m_kind(kind), m_error(error)
    { }
    // Loading stops at `line`: on what the file holds there, or, with an
    // error, on a failure while reading it.
    LoadStop(std::size_t line, const std::string& cause, int error = 0)
        : std::runtime_error("data.txt, line " + std::to_string(line) + ": " + cause), m_kind(Kind::Error),
          m_error(error), m_line(line), m_cause(cause)
    { }

    Kind kind() const noexcept { return m_kind; }
    // The system's error number (errno) when the file could not be opened
    // or read, or memory ran out; 0 when what the file holds stops loading.
    int error() const noexcept { return m_error; }
    // The line being read when loading stopped; 0 when the file could not be opened.
    std::size_t line() const noexcept { return m_line; }
    // what() without its "data.txt, line N: ".
    const std::string& cause() const noexcept { return m_cause; }

private:
    Kind m_kind;
    int m_error;
    std::size_t m_line = 0;
    std::string m_cause;
};

// Why a file cannot be opened or read, for an error number of LoadStop:
// "permission denied", "a loop of symbolic links", ...
std::string errorCause(int error);

// Why loading stopped, in words: the system's cause where the file could
// not be opened or read, else what the file holds there.
std::string stopCause(const LoadStop& stop);

namespace Module1 {
// True when path names a file that can be opened for reading: a regular
// file, a pipe or /dev/null, not a folder, another device or a socket. Opening never waits,
// not even for the writer of a named pipe.
bool FileExists(const std::string& path) noexcept;
} // namespace Module1

// Takes the bytes of a file piece by piece, in order.
class ByteSink {
public:
    virtual void feed(std::string_view bytes) = 0;
    // The line being read, counted from 1, for the stops raised meanwhile.
    virtual std::size_t line() const noexcept = 0;

protected:
    ~ByteSink() = default;
};

constexpr std::size_t ReadBufferSize = std::size_t(1) << 20;

// A data file as a program reads it: at a path, or standard input; and the
// name that its messages give it.
class DataFile {
public:
    // The file at path, named as it is given.
    explicit DataFile(std::string path) : m_path(std::move(path)), m_name(m_path) { }
    // A file named on the command line: "-" is standard input, any other the file at that path.
    static DataFile fromArgument(std::string_view argument);
    // The data.txt beside the program in programDir, named as the file that
    // its link leads to, which is the one a person edits.
    static DataFile beside(const std::filesystem::path& programDir);

    bool isStandardInput() const noexcept { return m_standardInput; }
    const std::string& path() const noexcept { return m_path; }
    const std::string& name() const noexcept { return m_name; }

private:
    DataFile(std::string path, std::string name, bool standardInput)
        : m_path(std::move(path)), m_name(std::move(name)), m_standardInput(standardInput)
    { }

    std::string m_path, m_name;
    bool m_standardInput = false;
};

// Opens file once, as FileExists does (standard input is open already),
// and feeds every byte to sink up to the end, in pieces of at most
// bufferSize: a pipe or a named pipe too, as a stream (a named pipe
// without a writer is empty); a device, which need never end, is refused
// as FileExists refuses it, also as standard input. Throws
// LoadStop: "data.txt not found." where FileExists says false; a failed
// read, memory running out in sink, or a regular file whose size or
// modification time at the end differs from the open, as a stop at sink's
// line; the first two with their error number. Stops that sink throws pass
// through, and std::bad_alloc where no buffer can be had at all.
void readDataFile(const DataFile& file, ByteSink& sink, std::size_t bufferSize = ReadBufferSize);

// The data.txt that the program in programDir reads.
std::string dataFilePath(const std::filesystem::path& programDir);

// Reads dataFilePath(programDir); throws LoadStop.
CivTable LoadCivTable(const std::filesystem::path& programDir);
// The same for any data file: the same probe, reading and stops.
CivTable LoadCivTable(const DataFile& file);

// The same parse over bytes already in memory; throws LoadStop.
CivTable loadCivTableFromBuffer(std::string_view bytes);

// The folder of the running program file, symlinks resolved. Throws
// LoadStop "data.txt not found." when it cannot be told (no /proc, a path
// too long for the system, a deleted program), as then no file beside the
// program can be found either.
std::filesystem::path programDir();

// What SkillsText puts before the first ability, and in place of each ";".
inline constexpr std::string_view SkillsLead = "= ";
inline constexpr std::string_view SkillsBreak = "\r\n= ";

std::string TechFlag(const CivTable& table, int i, int t);
bool TechShown(const CivTable& table, int i, int t);
bool CivMatches(const CivTable& table, int i, const std::array<bool, TechCount>& checked);
std::string SkillsText(const CivTable& table, int i);
// The first maxBytes bytes of SkillsText(table, i), without building the
// rest: for a screen that can show only the start of a long text.
std::string SkillsText(const CivTable& table, int i, std::size_t maxBytes);
// The same for abilities that are no table's: the check's lines past a stop.
std::string SkillsText(std::string_view strSkills, std::size_t maxBytes);

} // namespace civdata
