// SPDX-License-Identifier: MIT
#include "displayloss.h"

#include "stopline.h"
#include "x11.h"

#include <QGuiApplication>
#include <QRegularExpression>

#include <array>
#include <csignal>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace startup {
namespace {

// The local sockets of the X display that DISPLAY names (":0", "unix:0.1"),
// the abstract one and the file; none for a display on another host.
struct DisplaySocket {
    sockaddr_un address;
    socklen_t length;
};
std::array<DisplaySocket, 2> s_displaySockets{};
std::size_t s_displaySocketCount = 0;
struct sigaction s_crashAction { };

void findDisplaySockets()
{
    const char* display = std::getenv("DISPLAY");
    std::string_view name = display ? display : "";
    if (name.starts_with("unix:"))
        name.remove_prefix(4);
    if (!name.starts_with(':'))
        return;
    const std::string_view number = name.substr(1, name.find('.') - 1);
    if (number.empty() || number.size() > 9 || number.find_first_not_of("0123456789") != std::string_view::npos)
        return;
    const std::string path = "/tmp/.X11-unix/X" + std::string(number);
    for (const std::size_t nul : {1, 0}) { // abstract: a NUL before the name
        DisplaySocket& socket = s_displaySockets[s_displaySocketCount++];
        socket.address.sun_family = AF_UNIX;
        std::memcpy(socket.address.sun_path + nul, path.data(), path.size());
        socket.length = socklen_t(offsetof(sockaddr_un, sun_path) + nul + path.size());
    }
}

// Whether the X server still takes connections; safe in a signal handler.
bool displayAnswers() noexcept
{
    for (std::size_t i = 0; i < s_displaySocketCount; ++i) {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd < 0)
            return true; // cannot tell
        const DisplaySocket& socket = s_displaySockets[i];
        const bool answered = ::connect(fd, reinterpret_cast<const sockaddr*>(&socket.address), socket.length) == 0;
        ::close(fd);
        if (answered)
            return true;
    }
    return false;
}

// Qt's X11 side can crash when its connection is lost as it starts: it
// reads a reply that never came (QXcbScreen::updateColorSpaceAndEdid).
// Where the display is gone, such a crash is the display closing; any
// other goes on as it would have, to the handler there was before.
void crashed(int signal, siginfo_t* info, void* /*context*/)
{
    if (!displayAnswers()) {
        writeStopLine("the display closed");
        ::_exit(1);
    }
    ::sigaction(SIGSEGV, &s_crashAction, nullptr);
    // A fault comes again as the instruction is retried; a signal sent is
    // sent on.
    if (info->si_code <= 0)
        ::raise(signal);
}

} // namespace

void endWithLostDisplay()
{
    // A write to a display connection that has gone would end the program
    // without a word; failing instead, Qt sees the loss and says so.
    std::signal(SIGPIPE, SIG_IGN);
    x11::stopOnLostConnection();
    findDisplaySockets();
    if (s_displaySocketCount == 0)
        return;
    struct sigaction action { };
    action.sa_sigaction = crashed;
    action.sa_flags = SA_SIGINFO;
    sigemptyset(&action.sa_mask);
    ::sigaction(SIGSEGV, &action, &s_crashAction);
}

namespace {

constexpr int XcbOutOfMemory = 3; // XCB_CONN_CLOSED_MEM_INSUFFICIENT

std::string lostFor(int xcbError)
{
    return xcbError == XcbOutOfMemory ? "out of memory" : "the display closed";
}

} // namespace

// The end that a message means where the display connection is lost: Qt
// follows its own word of it with exit(), and Xlib with several lines. A
// warning Qt gives of a request that failed as the display went, before it
// sees the loss, means the same.
std::optional<std::string> displayLost(const QString& text)
{
    // Not once Qt closes down: its connection may be gone.
    if (!QCoreApplication::closingDown()) {
        if (const int error = x11::connectionError())
            return lostFor(error);
    }
    static const QRegularExpression x11Broke(uR"(^The X11 connection broke\b.*\((?:error|code) (\d+)\))"_s);
    if (text.startsWith(u"The Wayland connection"))
        return "the display closed";
    const QRegularExpressionMatch broke = x11Broke.match(text);
    if (!broke.hasMatch())
        return std::nullopt;
    return lostFor(broke.captured(1).toInt());
}

void watchConnection()
{
    x11::watchConnection();
}

} // namespace startup
