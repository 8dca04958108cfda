// velmora-civs-check: reports what in a data.txt the window would stop on,
// show wrong or leave out, one finding a line, as compilers do.
#include "check.h"
#include "civdata.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <new>
#include <string>
#include <string_view>

namespace {

constexpr const char* Usage = "Usage: velmora-civs-check [--quiet] [FILE]\n";

constexpr const char* Help = "Checks a data.txt for Velmora Civs and reports each mistake as\n"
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
    std::fprintf(stderr, "velmora-civs-check: %s\n%s", what.c_str(), Usage);
    return 2;
}

} // namespace

int main(int argc, char* argv[])
{
    bool quiet = false;
    bool options = true;
    const char* file = nullptr;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (options && arg == "--") {
            options = false;
        } else if (options && (arg == "-q" || arg == "--quiet")) {
            quiet = true;
        } else if (options && (arg == "-h" || arg == "--help")) {
            std::fputs(Usage, stdout);
            std::fputs(Help, stdout);
            return 0;
        } else if (options && arg == "--version") {
            std::puts("velmora-civs-check " VELMORA_VERSION);
            return 0;
        } else if (options && arg.size() > 1 && arg.front() == '-') {
            return usageError("unknown option " + std::string(arg));
        } else if (file) {
            return usageError("one file at a time");
        } else {
            file = argv[i];
        }
    }

    try {
        const std::string path = file ? std::string(file) : civdata::DataFilePath(civdata::ProgramDir());
        const civdata::CheckResult result = civdata::CheckDataFile(path);
        if (!quiet) {
            for (const civdata::Finding& finding : result.findings)
                std::puts(civdata::FormatFinding(path, finding).c_str());
        }
        std::puts(civdata::CountLine(path, result).c_str());
        if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
            std::fprintf(stderr, "velmora-civs-check: cannot write the report: %s\n", std::strerror(errno));
            return 2;
        }
        return result.exitStatus();
    } catch (const std::bad_alloc&) {
        std::fputs("velmora-civs-check: out of memory\n", stderr);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "velmora-civs-check: %s\n", e.what());
    }
    return 2;
}
