// SPDX-License-Identifier: MIT
#include "bus.h"

#include "x11.h"

#include <QByteArray>

#include <cstdlib>
#include <memory>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

namespace startup {
namespace {

bool s_noSessionBus = false;     // none was found, and libdbus kept from starting one
bool s_runtimeTakenAway = false; // an absent or unusable runtime folder hidden from Qt

// A runtime folder as Qt and the base directory rules take it: a folder of
// this user's, not a link, that only the user may enter.
bool usableRuntimeDir(const char* path)
{
    struct stat info { };
    return path && *path && ::lstat(path, &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == ::geteuid()
        && (info.st_mode & 0777) == 0700;
}

bool somethingAt(const char* path)
{
    struct stat info { };
    return path && *path && ::lstat(path, &info) == 0;
}

// Where libdbus finds a session bus without autolaunching one: the address
// in the environment, or this user's socket "bus" in the runtime folder.
bool sessionBusNamed(const char* runtimeDir)
{
    const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    if (address && *address)
        return true;
    if (!runtimeDir || !*runtimeDir)
        return false;
    const std::string socket = std::string(runtimeDir) + "/bus";
    struct stat info { };
    return ::lstat(socket.c_str(), &info) == 0 && S_ISSOCK(info.st_mode) && info.st_uid == ::getuid();
}

} // namespace

void hideBusAndRuntimeDir()
{
    const char* runtimeDir = std::getenv("XDG_RUNTIME_DIR");
    // Without a bus, the first accessible name would have libdbus run
    // dbus-launch, whose daemon outlives the program and writes into the
    // home folder. An address of no known kind fails at once, and the
    // accessibility bridge stays off unless a reader's bus is named.
    s_noSessionBus = !sessionBusNamed(runtimeDir);
    if (s_noSessionBus)
        ::setenv("DBUS_SESSION_BUS_ADDRESS", "disabled:", 1);

    if (usableRuntimeDir(runtimeDir))
        return;
    // Qt makes the runtime folder it is given where nothing is there, and
    // where it is unusable makes and keeps one in the temporary folder. A
    // device stands in for both: nothing can be made under it, and the
    // libraries that look for sockets in the runtime folder find none. An
    // existing folder stays, for the sockets they may find there.
    s_runtimeTakenAway = true;
    if (!somethingAt(runtimeDir))
        ::setenv("XDG_RUNTIME_DIR", "/dev/null", 1);
    ::setenv("TMPDIR", "/dev/null", 1);
}

bool runtimeDirHidden()
{
    return s_runtimeTakenAway;
}

void findReadersBus()
{
    // Qt looks for the root window's address only through a session bus.
    if (s_noSessionBus && qgetenv("AT_SPI_BUS_ADDRESS").isEmpty()) {
        const QByteArray address = x11::rootAtSpiBus();
        if (!address.isEmpty())
            qputenv("AT_SPI_BUS_ADDRESS", address);
    }
}

} // namespace startup
