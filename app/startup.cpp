// SPDX-License-Identifier: MIT
#include "startup.h"

#include "process.h"
#include <printable.h>
#include <sanitizer.h>

#include <QApplication>
#include <QByteArray>
#include <QFile>
#include <QFontDatabase>
#include <QLibraryInfo>
#include <QList>
#include <QRegularExpression>
#include <QScreen>
#include <QWidget>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <csignal>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <mutex>
#include <new>
#include <optional>
#include <utility>
#include <vector>

#include <dlfcn.h>
#include <fcntl.h>
#include <malloc.h>
#include <pthread.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#if VELMORA_HAVE_XCB
#include <xcb/xcb.h>
#endif
#if VELMORA_HAVE_XLIB
#include <X11/Xlib.h>
#endif

using namespace Qt::StringLiterals;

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

std::optional<process::MemoryReserve> s_startMemory; // from prepare() until Qt starts
bool s_noSessionBus = false;                         // prepare() found none and kept libdbus from starting one
bool s_runtimeTakenAway = false;                     // prepare() hid an absent or unusable runtime folder from Qt

// "velmora-civs: CAUSE" on stderr, without allocating, as memory may be
// what ran out, and safe in a signal handler.
void writeStopLine(std::string_view cause) noexcept
{
    constexpr std::string_view Name = "velmora-civs: ";
    char line[512];
    std::size_t length = 0;
    for (const std::string_view part : {Name, cause.substr(0, sizeof line - Name.size() - 1), std::string_view("\n")}) {
        std::memcpy(line + length, part.data(), part.size());
        length += part.size();
    }
    for (std::size_t written = 0; written < length;) {
        const ssize_t n = ::write(STDERR_FILENO, line + written, length - written);
        if (n <= 0)
            break;
        written += std::size_t(n);
    }
}

// ---- settings ---------------------------------------------------------------

struct Range {
    double low, high;
};
constexpr Range ScaleRange{0.5, 8};
constexpr Range DpiRange{24, 960};

bool inRange(double value, Range range)
{
    return std::isfinite(value) && value >= range.low && value <= range.high;
}

// Read as Qt reads them: a scale factor as a floating-point number, the
// font DPI as a whole number in any base C knows.
bool scaleIsUsable(const QByteArray& text)
{
    bool ok = false;
    const double value = text.toDouble(&ok);
    return ok && inRange(value, ScaleRange);
}

bool dpiIsUsable(const QByteArray& text)
{
    bool ok = false;
    const int value = text.trimmed().toInt(&ok, 0);
    return ok && inRange(value, DpiRange);
}

// "2;1.5" or "DP-1=2;HDMI-1=1": every factor must be usable.
bool screenScalesAreUsable(const QByteArray& text)
{
    for (const QByteArray& entry : text.split(';')) {
        if (entry.isEmpty())
            continue;
        const qsizetype equals = entry.lastIndexOf('=');
        if (!scaleIsUsable(equals < 0 ? entry : entry.mid(equals + 1)))
            return false;
    }
    return true;
}

struct SettingRule {
    const char* name;
    bool (*usable)(const QByteArray&);
    const char* rule;
};
const SettingRule SettingRules[] = {
    {"QT_SCALE_FACTOR", scaleIsUsable, "a scale factor must be a number from 0.5 to 8"},
    {"QT_SCREEN_SCALE_FACTORS", screenScalesAreUsable, "each scale factor must be a number from 0.5 to 8"},
    {"QT_FONT_DPI", dpiIsUsable, "the font DPI must be a whole number from 24 to 960"},
};

// A value as it can stand in one line, escaped as file names are, and not
// too long.
std::string shownValue(std::string_view value)
{
    constexpr std::size_t Longest = 40;
    return civdata::printable(value, "\\", Longest);
}

// ---- descriptors, stack, threads ------------------------------------------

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
void reserveStartMemory()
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

// ---- a display that goes away ----------------------------------------------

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

#if VELMORA_HAVE_XLIB
// Xlib's end for a connection it finds lost, while Qt connects and before
// Qt sets an end of its own that says so (displayLost): several lines.
int xlibDisplayLost(Display* /*display*/)
{
    stop("the display closed");
}
#endif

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

void endWithLostDisplay()
{
    // A write to a display connection that has gone would end the program
    // without a word; failing instead, Qt sees the loss and says so.
    std::signal(SIGPIPE, SIG_IGN);
#if VELMORA_HAVE_XLIB
    XSetIOErrorHandler(xlibDisplayLost);
#endif
    findDisplaySockets();
    if (s_displaySocketCount == 0)
        return;
    struct sigaction action { };
    action.sa_sigaction = crashed;
    action.sa_flags = SA_SIGINFO;
    sigemptyset(&action.sa_mask);
    ::sigaction(SIGSEGV, &action, &s_crashAction);
}

// ---- bus and runtime folder -------------------------------------------------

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

// ---- messages ---------------------------------------------------------------

struct HeldMessage {
    QtMsgType type;
    QByteArray category;
    QString text;
};
std::mutex s_heldLock;
QList<HeldMessage> s_held;
QtMessageHandler s_previousHandler = nullptr;

// Text that the environment gave Qt, as file names are printed: control
// characters and bytes that are not UTF-8 escaped, and a backslash before
// the backslash and each of quotes.
QString escaped(const QString& text, std::string_view quotes = "\\")
{
    return QString::fromStdString(civdata::printable(text.toStdString(), quotes));
}

// The plugin that Qt's message on it names: "... plugin "NAME" in "FOLDER" ...".
QString pluginNamed(const QString& text)
{
    static const QRegularExpression named(uR"re(plugin "(.*?)" in ")re"_s,
                                          QRegularExpression::DotMatchesEverythingOption);
    return named.match(text).captured(1);
}

// Why a platform plugin that is there did not load, as the loader says.
QString loadError(const QString& plugin)
{
    const QString path = QLibraryInfo::path(QLibraryInfo::PluginsPath) + u"/platforms/libq"_s + plugin + u".so"_s;
    void* library = ::dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_LOCAL);
    if (library) {
        ::dlclose(library);
        return {};
    }
    const char* error = ::dlerror();
    return error ? u" ("_s + escaped(QString::fromLocal8Bit(error)) + u')' : QString();
}

// The cause of a start that Qt ends, from what it said before. A plugin
// that loaded but found no display says so first.
QString fatalCause(const QString& fatal)
{
    const auto said = [](QStringView start) {
        return std::any_of(s_held.cbegin(), s_held.cend(),
                           [start](const HeldMessage& held) { return held.text.startsWith(start); });
    };
    for (const HeldMessage& held : s_held) {
        if (held.category == "qt.qpa.plugin" && held.text.startsWith(u"Could not find the Qt platform plugin"))
            return u"the Qt platform plugin \"%1\" is not installed"_s.arg(escaped(pluginNamed(held.text), "\"\\"));
    }
    const bool noX = said(u"could not connect to display"), noWayland = said(u"Failed to create wl_display");
    for (const HeldMessage& held : s_held) {
        if (held.category != "qt.qpa.plugin" || !held.text.startsWith(u"Could not load the Qt platform plugin"))
            continue;
        const QString plugin = pluginNamed(held.text);
        const bool triedDisplay = (plugin == u"xcb" && noX) || (plugin.startsWith(u"wayland") && noWayland);
        if (triedDisplay)
            continue;
        const QString error = loadError(plugin);
        // It loads and connected, so the display went away as it started.
        if (error.isEmpty() && plugin == u"xcb")
            return u"the display closed"_s;
        return u"the Qt platform plugin \"%1\" could not be loaded"_s.arg(escaped(plugin, "\"\\")) + error;
    }
    if (noX || noWayland)
        return u"cannot open a display (DISPLAY or WAYLAND_DISPLAY)"_s;
    return escaped(fatal.section(u'\n', 0, 0).trimmed());
}

bool aboutHiddenRuntimeDir(const QString& text)
{
    return s_runtimeTakenAway && text.startsWith(u"QStandardPaths: ")
        && (text.contains(u"runtime directory") || text.contains(u"XDG_RUNTIME_DIR"));
}

constexpr int XcbOutOfMemory = 3; // XCB_CONN_CLOSED_MEM_INSUFFICIENT

std::string lostFor(int xcbError)
{
    return xcbError == XcbOutOfMemory ? "out of memory" : "the display closed";
}

#if VELMORA_HAVE_XCB
// Qt's X connection once QApplication is made, until it goes.
std::atomic<xcb_connection_t*> s_xcb{nullptr};
#endif

// The end that a message means where the display connection is lost: Qt
// follows its own word of it with exit(), and Xlib with several lines. A
// warning Qt gives of a request that failed as the display went, before it
// sees the loss, means the same.
std::optional<std::string> displayLost(const QString& text)
{
#if VELMORA_HAVE_XCB
    if (xcb_connection_t* connection = s_xcb.load(); connection && !QCoreApplication::closingDown()) {
        if (const int error = xcb_connection_has_error(connection))
            return lostFor(error);
    }
#endif
    static const QRegularExpression x11(uR"(^The X11 connection broke\b.*\((?:error|code) (\d+)\))"_s);
    if (text.startsWith(u"The Wayland connection"))
        return "the display closed";
    const QRegularExpressionMatch broke = x11.match(text);
    if (!broke.hasMatch())
        return std::nullopt;
    return lostFor(broke.captured(1).toInt());
}

bool s_holding = false; // between holdMessages() and releaseMessages()

// Qt's messages for the whole run: held back while the start goes on,
// passed on afterwards, and those that mean the end made its one line.
void watchMessage(QtMsgType type, const QMessageLogContext& context, const QString& text)
{
    if (const std::optional<std::string> lost = displayLost(text))
        stop(*lost);
    // An exception that leaves an event handler goes on through the event
    // loop to the end that run() gives it.
    if (text.startsWith(u"Qt has caught an exception thrown from an event handler"))
        return;
    {
        const std::lock_guard lock(s_heldLock);
        if (s_holding) {
            if (type == QtFatalMsg)
                stop(fatalCause(text).toStdString());
            // Qt waits for good on a thread that never started.
            static const QString threadFailed = u"QThread::start: Thread creation error"_s;
            if (text.startsWith(threadFailed)) {
                QString reason = text.mid(threadFailed.size()).trimmed();
                if (reason.startsWith(u'(') && reason.endsWith(u')'))
                    reason = reason.mid(1, reason.size() - 2);
                stop((u"cannot start a thread: "_s + escaped(reason)).toStdString());
            }
            if (!aboutHiddenRuntimeDir(text))
                s_held.append({type, context.category, text});
            return;
        }
    }
    // Qt would abort after this.
    if (type == QtFatalMsg)
        stop(escaped(text.section(u'\n', 0, 0).trimmed()).toStdString());
    s_previousHandler(type, context, text);
}

#if VELMORA_HAVE_XCB
// The address a screen reader's bus launcher publishes on the X root window.
QByteArray rootAtSpiBus(QApplication& app)
{
    auto* x11 = app.nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t* connection = x11 ? x11->connection() : nullptr;
    if (!connection)
        return {};
    constexpr char Name[] = "AT_SPI_BUS";
    const auto free = [](void* reply) { std::free(reply); };
    const std::unique_ptr<xcb_intern_atom_reply_t, decltype(free)> atom(
        xcb_intern_atom_reply(connection, xcb_intern_atom(connection, true, sizeof Name - 1, Name), nullptr), free);
    if (!atom || atom->atom == XCB_ATOM_NONE)
        return {};
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    const std::unique_ptr<xcb_get_property_reply_t, decltype(free)> property(
        xcb_get_property_reply(connection,
                               xcb_get_property(connection, false, root, atom->atom, XCB_ATOM_STRING, 0, 1024),
                               nullptr),
        free);
    if (!property || property->format != 8)
        return {};
    return QByteArray(static_cast<const char*>(xcb_get_property_value(property.get())),
                      xcb_get_property_value_length(property.get()));
}
#endif

} // namespace

void stop(std::string_view cause)
{
    std::fflush(stderr);
    writeStopLine(cause);
    std::_Exit(1);
}

std::optional<BadSetting> findBadSetting()
{
    for (const SettingRule& setting : SettingRules) {
        const QByteArray value = qgetenv(setting.name);
        if (!value.isEmpty() && !setting.usable(value))
            return BadSetting{setting.name, value.toStdString(), setting.rule};
    }
    return std::nullopt;
}

void prepare()
{
    openStandardDescriptors();
    std::set_terminate(endUncaught);
    if (!descriptorsFree(NeededDescriptors)) {
        char cause[128];
        std::snprintf(cause, sizeof cause, "cannot start: %s (%d free file descriptors are needed)",
                      std::strerror(EMFILE), NeededDescriptors);
        stop(cause);
    }
    checkStack();
    reserveStartMemory();
    oneHeap();
    sizeThreadStacks();

    while (const auto bad = findBadSetting()) {
        const std::string line = "velmora-civs: ignoring " + bad->name + "=" + shownValue(bad->value) + ": " + bad->rule
            + "\n";
        std::fputs(line.c_str(), stderr);
        ::unsetenv(bad->name.c_str());
    }

    hideBusAndRuntimeDir();
    endWithLostDisplay();
}

void holdMessages()
{
    s_startMemory.reset();
    {
        const std::lock_guard lock(s_heldLock);
        s_holding = true;
    }
    s_previousHandler = qInstallMessageHandler(watchMessage);
}

void releaseMessages()
{
    QList<HeldMessage> held;
    {
        const std::lock_guard lock(s_heldLock);
        s_holding = false;
        held = std::exchange(s_held, {});
    }
    for (const HeldMessage& message : held)
        s_previousHandler(message.type,
                          QMessageLogContext(nullptr, 0, nullptr,
                                             message.category.isNull() ? nullptr : message.category.constData()),
                          message.text);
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

void afterApplication(QApplication& app)
{
    if (QGuiApplication::screens().isEmpty())
        stop((u"no screen to show a window on (platform "_s + escaped(QGuiApplication::platformName()) + u')')
                 .toStdString());
#if VELMORA_HAVE_XCB
    if (auto* x11 = app.nativeInterface<QNativeInterface::QX11Application>())
        s_xcb = x11->connection();
    // Qt looks for the root window's address only through a session bus.
    if (s_noSessionBus && qgetenv("AT_SPI_BUS_ADDRESS").isEmpty() && QGuiApplication::platformName() == u"xcb") {
        const QByteArray address = rootAtSpiBus(app);
        if (!address.isEmpty())
            qputenv("AT_SPI_BUS_ADDRESS", address);
    }
#else
    Q_UNUSED(app);
#endif
}

bool canShowBox()
{
    return !QFontDatabase::families().isEmpty();
}

} // namespace startup
