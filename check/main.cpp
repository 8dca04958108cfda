// SPDX-License-Identifier: MIT
// velmora-civs-check: reports what in a data.txt the window would stop on,
// show wrong or leave out, one finding a line, as compilers do.
#include "output.h"

#include <check.h>
#include <civdata.h>
#include <printable.h>

#include <exception>
#include <new>
#include <string>
#include <string_view>

namespace {

// Put before the version text and before every message on standard error.
constexpr std::string_view Program = "velmora-civs-check";

constexpr std::string_view Usage = "Usage: velmora-civs-check [--quiet] [FILE]\n";

constexpr std::string_view Help = "Checks a data.txt for Velmora Civs and reports each mistake as\n"
                                  "FILE:LINE:COLUMN: severity: message. FILE defaults to the data.txt\n"
                                  "beside the installed program.\n"
                                  "\n"
                                  "  -q, --quiet    print only the count line\n"
                                  "  -h, --help     show this help\n"
                                  "      --version  show the version\n"
                                  "\n"
                                  "Exit status: 0 nothing worse than a note, 1 warnings or errors,\n"
                                  "2 the file cannot be read or the command line is wrong.\n";

int usageError(const std::string& what)
{
    // The last character of Usage, its line end, is cut off because complain adds one of its own.
    output::complain(Program, what + '\n' + std::string(Usage.substr(0, Usage.size() - 1)));
    return 2;
}

// Findings are printed by the callback as checkDataFile hands them over, so none are stored here.
// With quiet the callback still runs but prints nothing, and the count line follows in both cases.
int check(const std::string& path, bool quiet)
{
    const civdata::CheckResult result = civdata::checkDataFile(path, [&](const civdata::Finding& finding) {
        if (!quiet)
            output::out(civdata::formatFinding(path, finding) + '\n');
    });
    output::out(civdata::countLine(path, result) + '\n');
    if (result.unreadable)
        output::complain(Program, civdata::causeLine(path, result));
    // This has to follow the last out, since buffered text may fail only when flushed. A failed
    // write outranks the result: a report with no findings that could not be written ends with 2,
    // not 0.
    const int written = output::finish(Program, "the report");
    return written != 0 ? written : result.exitStatus();
}

} // namespace

int main(int argc, char* argv[])
try {
    bool quiet = false;
    // Turned off by "--", after which arguments that begin with a dash are file names: "-- -q"
    // checks a file called "-q".
    bool options = true;
    const char* file = nullptr;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (options && arg == "--") {
            options = false;
        } else if (options && (arg == "-q" || arg == "--quiet")) {
            quiet = true;
        } else if (options && (arg == "-h" || arg == "--help")) {
            // Help and version return at once, so arguments after them are not looked at, while a
            // mistake before them has already ended the run.
            output::out(Usage);
            output::out(Help);
            return output::finish(Program, "the help");
        } else if (options && arg == "--version") {
            output::out(std::string(Program) + " " VELMORA_VERSION "\n");
            return output::finish(Program, "the version");
        } else if (options && arg.size() > 1 && arg.front() == '-') {
            // A lone "-" has size 1, so it does not get here and is taken as a file name.
            return usageError("unknown option " + civdata::printable(arg, "\\"));
        } else if (file) {
            return usageError("one file at a time");
        } else {
            file = argv[i];
        }
    }

    std::string path;
    try {
        // The program's folder is asked for only when no file was named, so a named file can be
        // checked even where that folder cannot be told.
        path = file ? std::string(file) : civdata::dataFilePath(civdata::programDir());
    } catch (const civdata::LoadStop& stop) {
        // No folder of the program, so no data.txt beside it.
        output::complain(Program,
                         "data.txt not found: the program's folder cannot be told (" + civdata::errorCause(stop.error())
                             + ')');
        return 2;
    }
    return check(path, quiet);
} catch (const std::bad_alloc&) {
    // This handler stands before the one for std::exception, the base class of std::bad_alloc,
    // which would otherwise catch it first.
    output::complain(Program, "out of memory");
    return 2;
} catch (const std::exception& e) {
    output::complain(Program, civdata::printable(e.what(), "\\"));
    return 2;
}
