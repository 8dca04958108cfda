// SPDX-License-Identifier: MIT
// How fast data.txt loads, and at what memory cost, against the plain cost
// of reading the same bytes once; and what checking it and asking it on the
// command line cost beyond loading. The commands run as whole processes,
// under a session bus of their own, as on a desktop.
#include "scratchdir.h"
#include "sessionbus.h"

#include <check.h>
#include <civdata.h>

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <map>
#include <memory>
#include <stdexcept>

#include <csignal>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

constexpr std::size_t MiB = std::size_t(1) << 20;
constexpr std::size_t SkillsSize = 16 * MiB;
constexpr int FillerLines = 1'000'000;
constexpr double Target = 2.0;      // loading against the floor, checking against loading, memory against the file
constexpr double QueryTarget = 1.2; // asking against loading

std::string readWhole(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// 16 civilization lines with 16 MiB of abilities each, then a million lines
// without a comma, which only cost the scan for their line end.
void writeLargeFile(const fs::path& file)
{
    std::ofstream out(file, std::ios::binary);
    for (int t = 0; t < civdata::TechCount; ++t)
        out << (t ? "," : "") << "Lore of the " << t << "th hearth";
    out << "\r\n";

    std::string skills;
    skills.reserve(SkillsSize);
    while (skills.size() < SkillsSize)
        skills += "Walks the salt roads, unseen;Reads the tide at dawn;Keeps the ember vaults;";
    skills.resize(SkillsSize);
    for (int k = 0; k < civdata::CivCount; ++k) {
        out << "House " << k;
        for (int t = 0; t < civdata::TechCount; ++t)
            out << ',' << ((k + t) % 3 ? '1' : '0');
        out << ',' << skills << "\r\n";
    }

    char line[32];
    for (int n = 0; n < FillerLines; ++n) {
        std::snprintf(line, sizeof line, "filler %06d\r\n", n);
        out << line;
    }
}

// The floor: the file read once into fresh memory, its line ends counted.
std::size_t readAndCountLineEnds(const fs::path& file)
{
    const std::size_t size = fs::file_size(file);
    const std::unique_ptr<char[]> bytes(new char[size]);
    std::FILE* in = std::fopen(file.c_str(), "rb");
    if (!in || std::fread(bytes.get(), 1, size, in) != size) {
        std::perror("bench-loader: reading the large file");
        std::exit(1);
    }
    std::fclose(in);

    const char* const begin = bytes.get();
    const char* const end = begin + size;
    std::size_t ends = 0;
    for (const char* p = begin; (p = static_cast<const char*>(std::memchr(p, '\r', std::size_t(end - p)))); ++p)
        ++ends;
    for (const char* p = begin; (p = static_cast<const char*>(std::memchr(p, '\n', std::size_t(end - p)))); ++p) {
        if (p == begin || p[-1] != '\r')
            ++ends;
    }
    return ends;
}

// The peak resident memory of a child process that does `work` once, in bytes.
template <typename Work>
long peakOfChild(Work work)
{
    const pid_t pid = fork();
    if (pid == 0) {
        work();
        _exit(0);
    }
    int status = 0;
    rusage usage{};
    if (pid < 0 || wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::cerr << "bench-loader: the measuring child failed\n";
        std::exit(1);
    }
    return usage.ru_maxrss * 1024L;
}

// Runs a command to its end, its output thrown away; false when it fails.
bool runCommand(const std::vector<std::string>& args)
{
    const pid_t pid = fork();
    if (pid == 0) {
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, STDOUT_FILENO);
        std::vector<char*> argv;
        argv.reserve(args.size() + 1);
        for (const std::string& arg : args)
            argv.push_back(const_cast<char*>(arg.c_str()));
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        _exit(127);
    }
    int status = 0;
    return pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) <= 1;
}

// Keeps each run's time per iteration while printing as usual.
class Reporter : public benchmark::ConsoleReporter {
public:
    Reporter() : ConsoleReporter(isatty(STDOUT_FILENO) ? OO_Color : OO_None) { }

    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs) {
            if (run.run_type == Run::RT_Iteration && !run.error_occurred)
                seconds[run.run_name.function_name] = run.real_accumulated_time / double(run.iterations);
        }
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> seconds;
};

void printFigure(const char* what, double value, double target = Target)
{
    std::printf("%s = %.2f (target <= %.1f) %s\n", what, value, target, value <= target ? "met" : "MISSED");
}

} // namespace

int main(int argc, char** argv)
try {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;

    const common::ScratchDir scratch("bench-loader");
    const common::SessionBus bus(scratch.path());
    setenv("DBUS_SESSION_BUS_ADDRESS", bus.address().c_str(), 1);
    const fs::path sampleDir = scratch / "sample";
    const fs::path largeDir = scratch / "large";
    fs::create_directory(sampleDir);
    fs::create_directory(largeDir);
    const fs::path largeFile = largeDir / "data.txt";
    fs::copy_file(VELMORA_SAMPLE_DATA, sampleDir / "data.txt");
    const std::string sample = readWhole(sampleDir / "data.txt");
    writeLargeFile(largeFile);
    const double fileSize = double(fs::file_size(largeFile));

    // Each peak in a child of its own, forked before the timed runs grow this process.
    const long basePeak = peakOfChild([] {});
    const long floorPeak = peakOfChild([&] { benchmark::DoNotOptimize(readAndCountLineEnds(largeFile)); });
    const long loadPeak = peakOfChild([&] {
        civdata::CivTable table = civdata::LoadCivTable(largeDir);
        benchmark::DoNotOptimize(table);
    });
    const long checkPeak = peakOfChild([&] {
        civdata::CheckResult result = civdata::checkDataFile(civdata::DataFile(largeFile.string()));
        benchmark::DoNotOptimize(result);
    });

    benchmark::RegisterBenchmark("LoadSample/disk", [&](benchmark::State& state) {
        for (auto _ : state) {
            civdata::CivTable table = civdata::LoadCivTable(sampleDir);
            benchmark::DoNotOptimize(table);
        }
        state.SetBytesProcessed(std::int64_t(state.iterations() * sample.size()));
    });
    benchmark::RegisterBenchmark("LoadSample/memory", [&](benchmark::State& state) {
        for (auto _ : state) {
            civdata::CivTable table = civdata::loadCivTableFromBuffer(sample);
            benchmark::DoNotOptimize(table);
        }
        state.SetBytesProcessed(std::int64_t(state.iterations() * sample.size()));
    });
    benchmark::RegisterBenchmark("CheckSample/disk", [&](benchmark::State& state) {
        for (auto _ : state) {
            civdata::CheckResult result = civdata::checkDataFile(civdata::DataFile((sampleDir / "data.txt").string()));
            benchmark::DoNotOptimize(result);
        }
        state.SetBytesProcessed(std::int64_t(state.iterations() * sample.size()));
    });
    benchmark::RegisterBenchmark("Large/floor",
                                 [&](benchmark::State& state) {
                                     for (auto _ : state)
                                         benchmark::DoNotOptimize(readAndCountLineEnds(largeFile));
                                     state.SetBytesProcessed(std::int64_t(double(state.iterations()) * fileSize));
                                 })
        ->Unit(benchmark::kMillisecond)
        ->MinTime(2.0);
    benchmark::RegisterBenchmark("Large/load",
                                 [&](benchmark::State& state) {
                                     for (auto _ : state) {
                                         civdata::CivTable table = civdata::LoadCivTable(largeDir);
                                         benchmark::DoNotOptimize(table);
                                     }
                                     state.SetBytesProcessed(std::int64_t(double(state.iterations()) * fileSize));
                                 })
        ->Unit(benchmark::kMillisecond)
        ->MinTime(2.0);

    benchmark::RegisterBenchmark("Large/check",
                                 [&](benchmark::State& state) {
                                     for (auto _ : state) {
                                         civdata::CheckResult result = civdata::checkDataFile(
                                             civdata::DataFile(largeFile.string()));
                                         benchmark::DoNotOptimize(result);
                                     }
                                     state.SetBytesProcessed(std::int64_t(double(state.iterations()) * fileSize));
                                 })
        ->Unit(benchmark::kMillisecond)
        ->MinTime(2.0);

    // Loading as the window does it: once, in a process of its own, whose
    // memory is fresh. The commands are held to this, as each of them is
    // such a process too.
    benchmark::RegisterBenchmark("Large/load-process",
                                 [&](benchmark::State& state) {
                                     for (auto _ : state) {
                                         const long peak = peakOfChild([&] {
                                             civdata::CivTable table = civdata::LoadCivTable(largeDir);
                                             benchmark::DoNotOptimize(table);
                                         });
                                         benchmark::DoNotOptimize(peak);
                                     }
                                 })
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime()
        ->MinTime(2.0);

    // The commands as a user starts them: a process each, to its end.
    const std::vector<std::string> query{VELMORA_QUERY, "--file", largeFile.string(), "civ", "House 7"};
    const std::vector<std::string> check{VELMORA_CHECK, "--quiet", largeFile.string()};
    for (const auto& named : {std::pair{"Large/query-command", &query}, {"Large/check-command", &check}}) {
        const std::vector<std::string>* command = named.second;
        benchmark::RegisterBenchmark(named.first,
                                     [command](benchmark::State& state) {
                                         for (auto _ : state) {
                                             if (!runCommand(*command))
                                                 state.SkipWithError("the command failed");
                                         }
                                     })
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime()
            ->MinTime(2.0);
    }

    Reporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    std::printf("\nlarge file: %.1f MiB; the commands ran under a private session bus\n", fileSize / double(MiB));
    const auto floor = reporter.seconds.find("Large/floor");
    const auto load = reporter.seconds.find("Large/load");
    if (floor != reporter.seconds.end() && load != reporter.seconds.end()) {
        std::printf("floor = %.1f ms, load = %.1f ms\n", floor->second * 1e3, load->second * 1e3);
        printFigure("load/floor", load->second / floor->second);
    } else {
        std::printf("load/floor: not measured (Large/floor and Large/load must both run)\n");
    }
    const auto checked = reporter.seconds.find("Large/check");
    if (load != reporter.seconds.end() && checked != reporter.seconds.end()) {
        std::printf("check = %.1f ms\n", checked->second * 1e3);
        printFigure("check/load", checked->second / load->second);
    } else {
        std::printf("check/load: not measured (Large/load and Large/check must both run)\n");
    }
    // Each command against loading in a process of its own, as it is one;
    // and, for comparison, against loading in this warm process.
    const auto process = reporter.seconds.find("Large/load-process");
    if (process != reporter.seconds.end())
        std::printf("load in a process of its own = %.1f ms\n", process->second * 1e3);
    const auto figureOfCommand = [&](const char* name, const char* figure, double target) {
        const auto measured = reporter.seconds.find(name);
        if (process == reporter.seconds.end() || measured == reporter.seconds.end()) {
            std::printf("%s: not measured (Large/load-process and %s must both run)\n", figure, name);
            return;
        }
        std::printf("%s = %.1f ms", name, measured->second * 1e3);
        if (load != reporter.seconds.end())
            std::printf(", %.2f x the load in this process", measured->second / load->second);
        std::printf("\n");
        printFigure(figure, measured->second / process->second, target);
    };
    figureOfCommand("Large/query-command", "query command/load", QueryTarget);
    figureOfCommand("Large/check-command", "check command/load", Target);
    std::printf("peak memory: idle %.1f MiB, floor %.1f MiB, load %.1f MiB, check %.1f MiB\n",
                double(basePeak) / double(MiB), double(floorPeak) / double(MiB), double(loadPeak) / double(MiB),
                double(checkPeak) / double(MiB));
    printFigure("load peak / file size", double(loadPeak) / fileSize);
    printFigure("check peak / file size", double(checkPeak) / fileSize);
    return 0;
} catch (const std::exception& error) {
    // A scratch folder or a file that cannot be made: no figures to give.
    std::fprintf(stderr, "bench-loader: %s\n", error.what());
    return 1;
}
