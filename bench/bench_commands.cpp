// SPDX-License-Identifier: MIT
// What velmora-civs-query and velmora-civs-check cost as the file grows:
// generated data files of 10 KB, 1 MB, 100 MB and 1 GB, made here and
// removed at the end, each read by the commands as a user starts them,
// beside the floors of reading the same bytes (wc -l, cat). Whole processes,
// under a session bus of the benchmark's own as on a desktop, in rounds
// that take the subjects in turn, so that load on the machine falls on all
// of them alike; medians of the time from fork to exit, and the peak
// resident memory from wait4.
#include "benchfigures.h"
#include "scratchdir.h"
#include "sessionbus.h"

#include <civdata.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;
using common::loadAverage;
using common::median;
using common::verdict;
using Clock = std::chrono::steady_clock;

namespace {

constexpr double KB = 1e3, MB = 1e6, GB = 1e9;
constexpr double MiB = 1024.0 * 1024.0;
// At 100 MB and more, each command against wc -l on the same file; its
// peak memory over what it prints; and from 100 MB to 1 GB its time against
// the size, as a multiple of the size's own growth.
constexpr double FloorTarget = 2.0;
constexpr double MemoryTarget = 64.0; // MiB
constexpr double GrowthTarget = 1.2;
constexpr double TargetsFrom = 100 * MB;

// A data file of about size bytes: 65 item names, then 16 civilizations
// whose abilities take what is left, evenly.
void writeDataFile(const fs::path& file, double size)
{
    std::ofstream out(file, std::ios::binary);
    std::string line;
    for (int t = 0; t < civdata::TechCount; ++t)
        line += (t ? "," : "") + std::string("Lore of the ") + std::to_string(t) + "th hearth";
    out << line << "\r\n";
    const double perCiv = std::max(0.0, (size - double(line.size())) / civdata::CivCount - 200);
    std::string skills;
    while (double(skills.size()) < perCiv)
        skills += "Walks the salt roads, unseen;Reads the tide at dawn;Keeps the ember vaults;";
    skills.resize(std::size_t(perCiv));
    for (int k = 0; k < civdata::CivCount; ++k) {
        out << "House " << k;
        for (int t = 0; t < civdata::TechCount; ++t)
            out << ',' << ((k + t) % 3 ? '1' : '0');
        out << ',' << skills << "\r\n";
    }
    if (!out.flush())
        throw std::runtime_error("cannot write " + file.string());
}

struct Subject {
    std::string name;
    std::vector<std::string> args;
    bool floor = false;
    std::vector<double> ms{};
    std::vector<double> mib{};
    double printed = 0; // bytes of output, from the run that counts them
};

// Runs args as a process of its own, its output into the file output, or
// thrown away where there is none.
void runOnce(Subject& subject, const fs::path& output = "/dev/null")
{
    const auto start = Clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
        const int out = open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int null = open("/dev/null", O_WRONLY);
        dup2(out, STDOUT_FILENO);
        dup2(null, STDERR_FILENO);
        std::vector<char*> argv;
        for (std::string& arg : subject.args)
            argv.push_back(arg.data());
        argv.push_back(nullptr);
        execvp(argv[0], argv.data());
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    if (pid < 0 || wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) > 1)
        throw std::runtime_error(subject.name + " failed");
    subject.ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    subject.mib.push_back(double(usage.ru_maxrss) * 1024 / MiB);
    if (output != "/dev/null")
        subject.printed = double(fs::file_size(output));
}

} // namespace

int main()
try {
    const common::ScratchDir scratch("bench-commands");
    const common::SessionBus bus(scratch.path());
    setenv("DBUS_SESSION_BUS_ADDRESS", bus.address().c_str(), 1);
    std::printf("the commands and the floors run as whole processes under a private session bus, as on a "
                "desktop; %ld cores, load average before: %s\n",
                sysconf(_SC_NPROCESSORS_ONLN), loadAverage().c_str());

    struct Size {
        const char* name;
        double bytes;
        int rounds;
    };
    const Size sizes[] = {{"10 KB", 10 * KB, 21}, {"1 MB", 1 * MB, 21}, {"100 MB", 100 * MB, 7}, {"1 GB", 1 * GB, 5}};
    std::vector<std::vector<Subject>> results;
    for (const Size& size : sizes) {
        const fs::path file = scratch / "data.txt";
        writeDataFile(file, size.bytes);
        const std::string path = file.string();
        std::vector<Subject> subjects{
            {"query has", {VELMORA_QUERY, "--file", path, "has", "Lore of the 4th", "Lore of the 40th"}},
            {"query civ", {VELMORA_QUERY, "--file", path, "civ", "House 7"}},
            {"check", {VELMORA_CHECK, "--quiet", path}},
            {"wc -l", {"wc", "-l", path}, true},
            {"cat", {"cat", path}, true},
        };
        // One run each to read the file into the page cache and count what
        // each prints, then the rounds, each starting at another subject.
        const fs::path output = scratch / "output";
        for (Subject& subject : subjects)
            runOnce(subject, output);
        for (Subject& subject : subjects) {
            subject.ms.clear();
            subject.mib.clear();
        }
        for (int round = 0; round < size.rounds; ++round) {
            for (std::size_t i = 0; i < subjects.size(); ++i)
                runOnce(subjects[(i + std::size_t(round)) % subjects.size()]);
        }
        fs::remove(file);
        fs::remove(output);

        const double floor = median(subjects[3].ms);
        std::printf("\n%s (%d rounds), median ms and peak MiB, output to /dev/null:\n", size.name, size.rounds);
        for (const Subject& subject : subjects) {
            std::printf("  %-10s %9.1f ms  %7.1f MiB", subject.name.c_str(), median(subject.ms), median(subject.mib));
            if (!subject.floor && size.bytes >= TargetsFrom) {
                const double ratio = median(subject.ms) / floor;
                const double over = median(subject.mib) - subject.printed / MiB;
                std::printf("  %.2f x wc -l (target <= %.1f) %s; peak less output %.1f MiB (target <= %.0f) %s", ratio,
                            FloorTarget, verdict(ratio <= FloorTarget), over, MemoryTarget,
                            verdict(over <= MemoryTarget));
            }
            std::printf("\n");
        }
        results.push_back(std::move(subjects));
    }

    // Linear: from 100 MB to 1 GB, time grows no faster than the size.
    const double sizeGrowth = sizes[3].bytes / sizes[2].bytes;
    std::printf("\nfrom 100 MB to 1 GB (size x %.0f):\n", sizeGrowth);
    for (std::size_t i = 0; i < results[2].size(); ++i) {
        const double growth = median(results[3][i].ms) / median(results[2][i].ms);
        std::printf("  %-10s time x %.1f", results[2][i].name.c_str(), growth);
        if (!results[2][i].floor)
            std::printf(" = %.2f of the size's growth (target <= %.1f) %s", growth / sizeGrowth, GrowthTarget,
                        verdict(growth / sizeGrowth <= GrowthTarget));
        std::printf("\n");
    }
    std::printf("load average after: %s\n", loadAverage().c_str());
    return 0;
} catch (const std::exception& error) {
    std::fprintf(stderr, "bench-commands: %s\n", error.what());
    return 1;
}
