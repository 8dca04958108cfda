// How fast data.txt loads, and at what memory cost, against the plain cost
// of reading the same bytes once; and what checking it costs beyond loading.
#include "scratchdir.h"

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

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

constexpr std::size_t MiB = std::size_t(1) << 20;
constexpr std::size_t SkillsSize = 16 * MiB;
constexpr int FillerLines = 1'000'000;
constexpr double Target = 2.0;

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

void printFigure(const char* what, double value)
{
    std::printf("%s = %.2f (target <= %.1f) %s\n", what, value, Target, value <= Target ? "met" : "MISSED");
}

} // namespace

int main(int argc, char** argv)
try {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;

    const common::ScratchDir scratch("bench-loader");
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
        civdata::CheckResult result = civdata::CheckDataFile(largeFile.string());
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
            civdata::CivTable table = civdata::LoadCivTableFromBuffer(sample);
            benchmark::DoNotOptimize(table);
        }
        state.SetBytesProcessed(std::int64_t(state.iterations() * sample.size()));
    });
    benchmark::RegisterBenchmark("CheckSample/disk", [&](benchmark::State& state) {
        for (auto _ : state) {
            civdata::CheckResult result = civdata::CheckDataFile((sampleDir / "data.txt").string());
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
                                         civdata::CheckResult result = civdata::CheckDataFile(largeFile.string());
                                         benchmark::DoNotOptimize(result);
                                     }
                                     state.SetBytesProcessed(std::int64_t(double(state.iterations()) * fileSize));
                                 })
        ->Unit(benchmark::kMillisecond)
        ->MinTime(2.0);

    Reporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    std::printf("\nlarge file: %.1f MiB\n", fileSize / double(MiB));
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
