// SPDX-License-Identifier: MIT
// Start-up of the program against an empty Qt window of the same size, as
// whole processes on a private Xvfb, under a private D-Bus session bus as on
// a desktop and once more without one, with the other floors beside them:
// from fork to the moment the expected pixels are on the screen, watched
// from outside over X; then the peak memory of the same runs, from wait4
// once the child is killed. Then the instructions each takes to its first
// paint, as callgrind counts them; last, the peak of the program on a
// data.txt of one 1 GiB line against the file's size.
#include "benchfigures.h"
#include "scratchdir.h"
#include "session.h"
#include "sessionbus.h"

#include <QCoreApplication>
#include <QStandardPaths>

#include <xcb/xcb.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace Qt::StringLiterals;
using common::median;
using common::verdict;

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int Runs = 21;    // timed runs of each program
constexpr int HugeRuns = 3; // runs on the 1 GiB line
constexpr std::size_t HugeLine = std::size_t(1) << 30;
constexpr double HugeTarget = 1.1;         // the program's peak over the baseline's, per byte of the file
constexpr double TimeTarget = 1.25;        // program / baseline
constexpr double MemoryTarget = 8.0;       // MiB over the baseline
constexpr double InstructionTarget = 52e6; // the program's, to its first paint
constexpr auto Patience = std::chrono::seconds(20);
// Under callgrind a start takes some twenty times as long.
constexpr auto CallgrindPatience = std::chrono::seconds(120);
constexpr auto PollInterval = std::chrono::microseconds(500);

[[noreturn]] void die(const std::string& why)
{
    std::fprintf(stderr, "bench-startup: %s\n", why.c_str());
    std::exit(1);
}

// A pixel that must show a colour before the window counts as painted.
struct Probe {
    int x, y;
    std::uint32_t rgb;
};

struct Subject {
    const char* name;
    fs::path program;
    const char* argument; // or nullptr
    std::vector<Probe> probes;
    std::vector<double> ms;
    std::vector<double> mib;
};

struct Run {
    double ms;
    double peakMiB;
};

// The end-to-end tests' X server, watched over a connection of our own.
class XServer {
public:
    XServer()
    {
        if (!m_session.isReady())
            die(m_session.error().toStdString());
        m_display = m_session.server().display().toStdString();

        m_xcb = xcb_connect(m_display.c_str(), nullptr);
        if (xcb_connection_has_error(m_xcb))
            die("cannot connect to Xvfb on " + m_display);
        m_root = xcb_setup_roots_iterator(xcb_get_setup(m_xcb)).data->root;
        const std::uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
        xcb_change_window_attributes(m_xcb, m_root, XCB_CW_EVENT_MASK, &mask);
        xcb_flush(m_xcb);
    }

    ~XServer() { xcb_disconnect(m_xcb); }

    const std::string& display() const { return m_display; }

    // Forgets every event so far, so the next map is the next program's.
    void drain()
    {
        free(xcb_get_input_focus_reply(m_xcb, xcb_get_input_focus(m_xcb), nullptr));
        while (xcb_generic_event_t* event = xcb_poll_for_event(m_xcb))
            free(event);
    }

    // The next top-level window mapped, or 0 when none comes in time or the child ends.
    xcb_window_t waitForMap(pid_t child, Clock::time_point deadline)
    {
        for (;;) {
            while (xcb_generic_event_t* event = xcb_poll_for_event(m_xcb)) {
                const bool mapped = (event->response_type & 0x7f) == XCB_MAP_NOTIFY;
                const auto* map = reinterpret_cast<xcb_map_notify_event_t*>(event);
                const xcb_window_t window = mapped && !map->override_redirect ? map->window : 0;
                free(event);
                if (window)
                    return window;
            }
            if (xcb_connection_has_error(m_xcb))
                die("lost the X server");
            if (Clock::now() > deadline || waitpid(child, nullptr, WNOHANG) == child)
                return 0;
            pollfd p{xcb_get_file_descriptor(m_xcb), POLLIN, 0};
            poll(&p, 1, 1);
        }
    }

    // Whether every probe of the window shows its colour now.
    bool shows(xcb_window_t window, const std::vector<Probe>& probes)
    {
        std::vector<xcb_get_image_cookie_t> cookies;
        cookies.reserve(probes.size());
        for (const Probe& probe : probes)
            cookies.push_back(xcb_get_image(m_xcb, XCB_IMAGE_FORMAT_Z_PIXMAP, window, std::int16_t(probe.x),
                                            std::int16_t(probe.y), 1, 1, ~0u));
        bool all = true;
        for (std::size_t n = 0; n < probes.size(); ++n) {
            xcb_generic_error_t* error = nullptr;
            xcb_get_image_reply_t* image = xcb_get_image_reply(m_xcb, cookies[n], &error);
            free(error);
            // 24-bit depth comes as 32-bit pixels, blue first.
            if (!image || xcb_get_image_data_length(image) < 4) {
                all = false;
            } else {
                const std::uint8_t* px = xcb_get_image_data(image);
                const std::uint32_t rgb = std::uint32_t(px[2]) << 16 | std::uint32_t(px[1]) << 8 | px[0];
                all = all && rgb == probes[n].rgb;
            }
            free(image);
        }
        return all;
    }

private:
    e2e::Session m_session;
    std::string m_display;
    xcb_connection_t* m_xcb = nullptr;
    xcb_window_t m_root = 0;
};

// The same plain environment for all: only what finds the display, and the bus.
std::vector<std::string> environment(const XServer& x, const fs::path& home, const std::string& bus)
{
    std::vector<std::string> env{
        "PATH=/usr/bin:/bin", "HOME=" + home.string(),  "XDG_RUNTIME_DIR=" + home.string(),
        "LANG=C.UTF-8",       "DISPLAY=" + x.display(), "QT_QPA_PLATFORM=xcb",
    };
    if (!bus.empty())
        env.push_back("DBUS_SESSION_BUS_ADDRESS=" + bus);
    return env;
}

// Runs argv with env as a child that dies with this process.
pid_t spawn(const std::vector<std::string>& argv, const std::vector<std::string>& env)
{
    const auto pointers = [](const std::vector<std::string>& strings) {
        std::vector<char*> list;
        list.reserve(strings.size() + 1);
        for (const std::string& s : strings)
            list.push_back(const_cast<char*>(s.c_str()));
        list.push_back(nullptr);
        return list;
    };
    std::vector<char*> args = pointers(argv), envp = pointers(env);
    const pid_t pid = fork();
    if (pid == 0) {
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        execve(args[0], args.data(), envp.data());
        _exit(127);
    }
    if (pid < 0)
        die("fork");
    return pid;
}

std::vector<std::string> commandOf(const Subject& subject)
{
    std::vector<std::string> argv{subject.program.string()};
    if (subject.argument)
        argv.emplace_back(subject.argument);
    return argv;
}

// One whole start: fork, exec, first map, the probes showing their colours, kill.
Run startOnce(XServer& x, const Subject& subject, const fs::path& home, const std::string& bus)
{
    x.drain();
    const std::vector<std::string> env = environment(x, home, bus), argv = commandOf(subject);
    const Clock::time_point start = Clock::now();
    const pid_t pid = spawn(argv, env);
    const Clock::time_point deadline = start + Patience;
    const xcb_window_t window = x.waitForMap(pid, deadline);
    bool painted = false;
    Clock::time_point seen;
    while (window && Clock::now() < deadline) {
        if (x.shows(window, subject.probes)) {
            seen = Clock::now();
            painted = true;
            break;
        }
        std::this_thread::sleep_for(PollInterval);
    }
    kill(pid, SIGKILL);
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    if (!painted)
        die(std::string(subject.name)
            + (window ? ": the window never showed the expected pixels"
                      : ": no window was mapped (did the program start?)"));
    return {std::chrono::duration<double, std::milli>(seen - start).count(), double(usage.ru_maxrss) / 1024.0};
}

// A copy of the program in a folder of its own, beside a data.txt of one
// 1 GiB line that only the first item's name takes.
fs::path installOnHugeLine(const fs::path& program, const fs::path& dir)
{
    fs::create_directory(dir);
    fs::copy_file(program, dir / program.filename());
    std::FILE* out = std::fopen((dir / "data.txt").c_str(), "wb");
    std::string block;
    while (block.size() < (std::size_t(1) << 20))
        block += "Wyrm";
    for (std::size_t n = 0; out && n < HugeLine / block.size(); ++n)
        std::fwrite(block.data(), 1, block.size(), out);
    if (!out || std::fclose(out) != 0 || fs::file_size(dir / "data.txt") != HugeLine)
        die("cannot write the 1 GiB data.txt");
    return dir / program.filename();
}

// The "totals:" line of a finished callgrind dump; nothing while it is
// still being written.
std::optional<double> dumpTotal(const fs::path& dump)
{
    std::ifstream in(dump);
    for (std::string line; std::getline(in, line);) {
        if (line.starts_with("totals: "))
            return std::stod(line.substr(8));
    }
    return std::nullopt;
}

// The instructions a start takes to its first paint, as callgrind counts
// them: the start of a timed run, with the profile dumped as soon as Qt has
// painted the window and flushed it to the screen, which it does whole on
// the first expose; whatever comes after is not counted. The count is the
// same from run to run whatever the load, so one run tells it. Nothing
// where valgrind is not installed, or where Qt's first paint made no dump.
std::optional<double> instructionsToFirstPaint(XServer& x, const Subject& subject, const fs::path& home,
                                               const std::string& bus, const QString& valgrind)
{
    if (valgrind.isEmpty())
        return std::nullopt;
    const fs::path out = home / "callgrind.out";
    std::vector<std::string> argv{valgrind.toStdString(), "-q", "--tool=callgrind",
                                  "--callgrind-out-file=" + out.string(),
                                  "--dump-after=QWidgetRepaintManager::paintAndFlush*"};
    for (const std::string& arg : commandOf(subject))
        argv.push_back(arg);
    x.drain();
    const pid_t pid = spawn(argv, environment(x, home, bus));
    const Clock::time_point deadline = Clock::now() + CallgrindPatience;
    const xcb_window_t window = x.waitForMap(pid, deadline);
    std::optional<double> total;
    bool painted = false;
    while (window && Clock::now() < deadline && !(total && painted)) {
        if (!total)
            total = dumpTotal(out.string() + ".1");
        painted = painted || x.shows(window, subject.probes);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    std::error_code error;
    int dumps = 1;
    while (fs::remove(out.string() + "." + std::to_string(dumps), error))
        ++dumps;
    if (!painted)
        die(std::string(subject.name) + ": the window never showed the expected pixels under callgrind");
    return total;
}

} // namespace

int main(int argc, char** argv)
try {
    // For the session's processes; the programs measured are forked apart from it.
    QCoreApplication app(argc, argv);
    const fs::path bin = fs::canonical("/proc/self/exe").parent_path();
    constexpr std::uint32_t BottomPanel = 0x004000, SkillsBox = 0xFFFFFF;
    // The program: an empty slot of the bottom panel and the inside of the
    // abilities box, so both panels have been drawn. The baseline: its fill
    // at the same two places.
    const std::vector<Probe> fill{{580, 392, BottomPanel}, {490, 60, BottomPanel}};
    Subject program{"program", bin / "velmora-civs", nullptr, {{580, 392, BottomPanel}, {490, 60, SkillsBox}}, {}, {}};
    Subject baseline{"baseline", bin / "baseline-window", nullptr, fill, {}, {}};
    Subject label{"the baseline with one text label", bin / "baseline-window", "label", fill, {}, {}};
    Subject widgets{"the same widgets in stock Qt", bin / "baseline-window", "widgets", fill, {}, {}};
    if (!fs::exists(bin / "data.txt"))
        die("no data.txt beside " + program.program.string());
    // Each again where no session bus is there (ssh -X, a bare X session).
    std::array<Subject, 4> busless{program, baseline, label, widgets};

    XServer x;
    const common::ScratchDir home("bench-startup");
    const common::SessionBus bus(home.path());
    struct Start {
        Subject* subject;
        std::string bus;
    };
    std::vector<Start> starts{{&program, bus.address()},
                              {&baseline, bus.address()},
                              {&label, bus.address()},
                              {&widgets, bus.address()}};
    for (Subject& s : busless)
        starts.push_back({&s, {}});
    std::printf("the program and the floors start in turn as whole processes; %ld cores, load average before: %s\n",
                sysconf(_SC_NPROCESSORS_ONLN), common::loadAverage().c_str());
    // One start each first, so the font caches in the scratch home are warm for all.
    for (const Start& s : starts)
        startOnce(x, *s.subject, home.path(), s.bus);
    for (int n = 0; n < Runs; ++n) {
        // Turn the order round each time, so a drift of the machine hits all alike.
        std::vector<Start> order = starts;
        std::rotate(order.begin(), order.begin() + n % int(order.size()), order.end());
        for (const Start& s : order) {
            const Run run = startOnce(x, *s.subject, home.path(), s.bus);
            s.subject->ms.push_back(run.ms);
            s.subject->mib.push_back(run.peakMiB);
        }
    }

    const auto report = [&](const char* how, const std::array<const Subject*, 4>& subjects) {
        const Subject &p = *subjects[0], &b = *subjects[1];
        const double programMs = median(p.ms), baselineMs = median(b.ms), ratio = programMs / baselineMs;
        std::printf("start-up to first paint, median of %d runs each (Xvfb %s, %s):\n", Runs, x.display().c_str(), how);
        std::printf("  baseline %.1f ms (min %.1f), program %.1f ms (min %.1f)\n", baselineMs,
                    *std::min_element(b.ms.begin(), b.ms.end()), programMs,
                    *std::min_element(p.ms.begin(), p.ms.end()));
        // The other floors are not targets: what the first text of any
        // window takes, and what the same controls take in stock Qt.
        for (const Subject* floor : {subjects[2], subjects[3]})
            std::printf("  for scale: %s %.1f ms, %.2f of the baseline\n", floor->name, median(floor->ms),
                        median(floor->ms) / baselineMs);
        return ratio;
    };
    const double ratio = report("under a private D-Bus session bus, as on a desktop",
                                {&program, &baseline, &label, &widgets});
    std::printf("start-up program/baseline = %.2f (target <= %.2f) %s\n", ratio, TimeTarget,
                verdict(ratio <= TimeTarget));
    const double buslessRatio = report("without a session bus", {&busless[0], &busless[1], &busless[2], &busless[3]});
    std::printf("  without a session bus, program/baseline = %.2f\n", buslessRatio);
    std::printf("load average after the timed starts: %s\n", common::loadAverage().c_str());

    const QString valgrind = QStandardPaths::findExecutable(u"valgrind"_s);
    const std::optional<double> programCount = instructionsToFirstPaint(x, program, home.path(), bus.address(),
                                                                        valgrind),
                                baselineCount = instructionsToFirstPaint(x, baseline, home.path(), bus.address(),
                                                                         valgrind);
    if (programCount && baselineCount) {
        std::printf("instructions to the first paint under callgrind, under the session bus: baseline %.1f M, "
                    "program %.1f M\n",
                    *baselineCount / 1e6, *programCount / 1e6);
        std::printf("instructions program = %.1f M (target <= %.1f M) %s\n", *programCount / 1e6,
                    InstructionTarget / 1e6, verdict(*programCount <= InstructionTarget));
    } else {
        std::printf("instructions to the first paint: not counted (%s)\n",
                    valgrind.isEmpty() ? "no valgrind" : "no dump as Qt flushed its first paint");
    }

    const double programMiB = median(program.mib), baselineMiB = median(baseline.mib);
    const double extra = programMiB - baselineMiB;
    std::printf("peak memory (ru_maxrss), median: baseline %.1f MiB, program %.1f MiB\n", baselineMiB, programMiB);
    std::printf("peak memory program - baseline = %.1f MiB (target <= %.1f MiB) %s\n", extra, MemoryTarget,
                verdict(extra <= MemoryTarget));

    Subject huge{"program on a 1 GiB line",
                 installOnHugeLine(program.program, home.path() / "huge"),
                 nullptr,
                 program.probes,
                 {},
                 {}};
    for (int n = 0; n < HugeRuns; ++n) {
        const Run run = startOnce(x, huge, home.path(), bus.address());
        huge.ms.push_back(run.ms);
        huge.mib.push_back(run.peakMiB);
    }
    fs::remove_all(home.path() / "huge");
    const double fileMiB = double(HugeLine) / double(1 << 20);
    const double hugeMiB = median(huge.mib), perByte = (hugeMiB - baselineMiB) / fileMiB;
    std::printf("on a data.txt of one %.0f MiB line, median of %d runs: first paint %.0f ms, peak memory %.1f MiB\n",
                fileMiB, HugeRuns, median(huge.ms), hugeMiB);
    std::printf("peak (program - baseline) / file size = %.3f (target <= %.2f) %s\n", perByte, HugeTarget,
                verdict(perByte <= HugeTarget));
    return 0;
} catch (const std::exception& error) {
    die(error.what());
}
