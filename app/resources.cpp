// SPDX-License-Identifier: MIT
#include "resources.h"

#include "process.h"
#include "startup.h"
#include "stopline.h"
#include <sanitizer.h>

#include <QWidget>

#include <cerrno>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <exception>
#include <new>
#include <optional>
#include <vector>

#include <fcntl.h>
#include <malloc.h>
#include <pthread.h>
#include <sys/resource.h>
#include <unistd.h>

namespace startup {
namespace {

// The most the program holds open at once, with a session bus and a screen
// reader's, and a few to spare for what Qt opens for a moment.
constexpr int NeededDescriptors = 12;
// What the main thread needs at most, with room to spare.
constexpr rlim_t NeededStack = rlim_t(256) << 10;
// What Qt's start and the main window take beyond the font configuration,
// with room to spare. Short of it, Qt and the libraries under it crash or
// abort here and there as memory runs out (GLib's allocator, D-Bus, xcb),
// rather than fail in a way the program could catch.
constexpr std::size_t StartMemory = std::size_t(32) << 20;
// Qt's own threads (the X event reader, D-Bus) need little stack. Sized by
// the stack limit, as by default, each would take 8 MiB of the address
// space a memory limit counts, or too little under a small stack limit.
constexpr std::size_t ThreadStack = std::size_t(512) << 10;

std::optional<process::MemoryReserve> s_startMemory; // from requireStartLimits() until Qt starts

// Whether this many more descriptors can be opened now. Counted by opening
// them, as the limit alone does not say how many are taken.
bool descriptorsFree(int count)
{
    std::vector<int> taken;
    int fd = ::open("/", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    while (fd >= 0) {
        taken.push_back(fd);
        if (int(taken.size()) == count)
            break;
        fd = ::fcntl(taken.front(), F_DUPFD_CLOEXEC, 0);
    }
    const bool enough = int(taken.size()) == count;
    for (const int open : taken)
        ::close(open);
    return enough;
}

void checkStack()
{
    rlimit limit{};
    if (::getrlimit(RLIMIT_STACK, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY || limit.rlim_cur >= NeededStack)
        return;
    char cause[128];
    std::snprintf(cause, sizeof cause, "cannot start: the stack size limit is %llu KiB, %llu KiB are needed",
                  static_cast<unsigned long long>(limit.rlim_cur >> 10),
                  static_cast<unsigned long long>(NeededStack >> 10));
    stop(cause);
}

// Held back until Qt starts, so that the font configuration, which comes
// first, cannot take it.
void holdStartMemory()
{
    s_startMemory.emplace(StartMemory);
    if (*s_startMemory)
        return;
    char cause[128];
    std::snprintf(cause, sizeof cause, "cannot start: %s (%zu MiB of free address space are needed)",
                  std::strerror(ENOMEM), StartMemory >> 20);
    stop(cause);
}

// glibc gives a thread that finds the heap busy an arena of its own, and
// each takes 64 MiB of address space: counted by a memory limit, they made
// a start under one succeed or fail by the threads' timing. The program
// allocates on its one thread; Qt's few others share that heap.
void oneHeap()
{
    mallopt(M_ARENA_MAX, 1);
}

void sizeThreadStacks()
{
    if (VELMORA_ADDRESS_SANITIZER)
        return; // its larger frames get the default
    pthread_attr_t attributes;
    if (pthread_attr_init(&attributes) != 0)
        return;
    if (pthread_attr_setstacksize(&attributes, ThreadStack) == 0)
        pthread_setattr_default_np(&attributes);
    pthread_attr_destroy(&attributes);
}

// Memory that runs out where no handler catches it, as in Qt's start.
[[noreturn]] void endUncaught()
{
    if (const std::exception_ptr current = std::current_exception()) {
        try {
            std::rethrow_exception(current);
        } catch (const std::bad_alloc&) {
            stop("out of memory");
        } catch (...) {
        }
    }
    stop("ended by an unexpected error");
}

} // namespace

// A standard descriptor left closed would be taken by the next file opened,
// the display connection among them, and what is meant for standard error
// would go there: each closed one is opened on /dev/null, the lowest free
// descriptor and so its own.
void openStandardDescriptors()
{
    for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
        if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF)
            continue;
        if (::open("/dev/null", O_RDWR) != fd) {
            char cause[128];
            std::snprintf(cause, sizeof cause, "cannot start: /dev/null: %s", std::strerror(errno));
            stop(cause);
        }
    }
}

void requireStartLimits()
{
    std::set_terminate(endUncaught);
    if (!descriptorsFree(NeededDescriptors)) {
        char cause[128];
        std::snprintf(cause, sizeof cause, "cannot start: %s (%d free file descriptors are needed)",
                      std::strerror(EMFILE), NeededDescriptors);
        stop(cause);
    }
    checkStack();
    holdStartMemory();
}

void releaseStartMemory()
{
    s_startMemory.reset();
}

void sizeThreads()
{
    oneHeap();
    sizeThreadStacks();
}

void requireDrawingMemory(const QWidget& window)
{
    // Its backing store at the window's scale, and as much again for Qt's
    // painting at that scale. Short of it, Qt's X11 side makes a backing
    // store without pixels and the window stays black, or its painting
    // crashes (in QBezier::addToPolygon at QT_SCALE_FACTOR=8) or cannot
    // start its threads.
    constexpr std::size_t BytesPerPixel = 4, Copies = 2;
    const qreal ratio = window.devicePixelRatioF();
    const auto pixels = [ratio](int logical) { return std::size_t(std::ceil(logical * ratio)); };
    if (!process::MemoryReserve(Copies * BytesPerPixel * pixels(window.width()) * pixels(window.height())))
        stop("out of memory");
}

} // namespace startup
