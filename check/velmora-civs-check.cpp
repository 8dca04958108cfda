// SPDX-License-Identifier: MIT
// velmora-civs-check: reports what in a data.txt the window would stop on,
// show wrong or leave out, one finding a line, as compilers do.
#include <check.h>
#include <civdata.h>
#include <commandline.h>
#include <output.h>
#include <printable.h>

#include <algorithm>
#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace {

using namespace civdata;

// Turns the operands into data files, checks them one after another and prints what was found. A
// callback writes findings to the output while the check is still running, and the returned result
// then supplies the count line, the complaint about a read failure and the status. The highest
// status of the files becomes the exit status, unless finishing the output gives a nonzero one.
constexpr std::array Options{
    cli::Option{'q', "quiet", {}, "print only the count line of each file"},
    cli::Help,
    cli::Version,
};

constexpr cli::Program Program{
    "velmora-civs-check",
    "Usage: velmora-civs-check [OPTION]... [FILE]...\n",
    "Checks each FILE as Velmora Civs reads its data.txt and reports each mistake\n"
    "as FILE:LINE:COLUMN: severity: message, then a count line. Without FILE it\n"
    "checks the data.txt beside the installed program; when FILE is -, standard\n"
    "input.\n",
    Options,
    "Exit status: 0 nothing worse than a note, 1 warnings or errors, 2 a file\n"
    "cannot be read or the command line is wrong; the worst of the files.\n",
    17,
};

// The exit status of one file.
int check(const DataFile& file, bool quiet)
{
    // The sink is set even when quiet: findings are counted before they reach it, so the count
    // line and the status stay the same.
    const CheckResult result = checkDataFile(file, [&](const Finding& finding) {
        if (!quiet)
            output::out(formatFinding(file.name(), finding) + '\n');
    });
    output::out(countLine(file.name(), result) + '\n');
    if (result.unreadable)
        output::complain(Program.name, causeLine(file.name(), result));
    return result.exitStatus();
}

} // namespace

int main(int argc, char* argv[])
{
    return cli::runCommand(Program, argc, argv, VELMORA_VERSION, [](const cli::CommandLine& line) {
        std::vector<DataFile> files;
        for (const std::string& operand : line.operands)
            files.push_back(DataFile::fromArgument(operand));
        if (files.empty())
            files.push_back(cli::besideProgram());
        // Statuses grow with severity, so the maximum is the worst: files giving 1, 0 and 2 exit
        // with 2.
        int worst = 0;
        for (const DataFile& file : files)
            worst = std::max(worst, check(file, line.has("quiet")));
        const int written = output::finish(Program.name, "the report");
        return written != 0 ? written : worst;
    });
}
