// SPDX-License-Identifier: MIT
// The command lines of the window and the two commands, read one way: as
// GNU tools read theirs, by the C library's getopt_long (bundled short
// options, values attached or apart, unique abbreviations of long options,
// "--", options after the operands), and answered one way: --help,
// --version and a usage error look alike in all three.
#pragma once

#include "civdata.h"

#include <cstddef>
#include <functional>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace civdata::cli {

struct Option {
    char letter;            // the short form, or 0 for none
    std::string_view name;  // the long form, without its "--"
    std::string_view value; // what it takes, as the help names it ("FILE"); empty for nothing
    std::string_view help;  // its line in --help
};

// -h, --help and --version: every program takes them.
inline constexpr Option Help{'h', "help", {}, "show this help"};
inline constexpr Option Version{0, "version", {}, "show the version"};

struct Program {
    std::string_view name;  // as it introduces its messages: "velmora-civs-query"
    std::string_view usage; // "Usage: ...", a line end after each line
    std::string_view about; // --help's text between the usage and the options
    std::span<const Option> options;
    std::string_view after; // --help's text after the options
    std::size_t helpColumn; // where an option's help begins in its line
};

// A wrong command line: message says what is wrong, in one line.
class UsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class CommandLine {
public:
    struct Given {
        std::string_view option; // its long name
        std::string value;
    };

    // The options in the order given, and the operands in theirs.
    std::vector<Given> given;
    std::vector<std::string> operands;

    bool has(std::string_view option) const;
    // The value of the last one given, as a later option overrides an earlier.
    std::optional<std::string> value(std::string_view option) const;
};

// Reads argv[1..argc) for program; throws UsageError. argv is left as it
// is: getopt_long reorders a copy.
CommandLine parse(const Program& program, int argc, char* const argv[]);

// What --help prints: the usage, the about text, a line for each option, then the after text.
std::string helpText(const Program& program);

// What --version prints: the name and version, the copyright and the licence.
std::string versionText(std::string_view program, std::string_view version);

// --help or --version, where given, printed; then the exit status: 0, or 2
// where the text could not be written.
std::optional<int> answerHelpOrVersion(const Program& program, const CommandLine& line, std::string_view version);

// "PROGRAM: message" and "Try 'PROGRAM --help' for more information." on
// standard error; the exit status of a wrong command line, 2.
int usageError(const Program& program, std::string_view message);

// A word of the command line in a message: quoted and escaped.
std::string quoted(std::string_view word);

// What ends a command with status 2 and one line on standard error; a
// wrong command line also says where the help is.
struct Failure {
    std::string message;
    bool usage = false;
};

// The frame of each command: reads its command line, answers --help and
// --version, then runs body on the line; a Failure, a UsageError, memory
// running out or any other exception ends it with one line and status 2.
int runCommand(const Program& program, int argc, char* argv[], std::string_view version,
               const std::function<int(const CommandLine&)>& body);

// The data.txt beside the running program; a Failure where the program's
// folder cannot be told.
DataFile besideProgram();

} // namespace civdata::cli
