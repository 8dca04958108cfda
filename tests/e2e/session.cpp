// SPDX-License-Identifier: MIT
#include "session.h"

#include "places.h"
#include "sessionbus.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QThread>

#include <xcb/xcb.h>

#include <pwd.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace e2e {

namespace {

constexpr int PollInterval = 50;
constexpr int SyncPatience = 2000;
constexpr int EndPatience = 3000;
const QString WestonSocket = u"wayland-velmora"_s;
constexpr QRgb WestonBackground = 0xFF203040;

// Runs in the child between fork and exec: a test that crashes must not
// leave its X server or its program behind.
void dieWithParent()
{
    prctl(PR_SET_PDEATHSIG, SIGTERM);
}

struct Free {
    void operator()(void* p) const { std::free(p); }
};
template <class T>
using XcbReply = std::unique_ptr<T, Free>;

// xdotool matches names as case-insensitive POSIX extended expressions.
QString anchoredPattern(const QString& name)
{
    QString pattern = u"^"_s;
    for (QChar c : name) {
        if (u"\\^$.|?*+()[]{}"_s.contains(c))
            pattern += u'\\';
        pattern += c;
    }
    return pattern + u'$';
}

std::optional<int> field(const QByteArray& text, const QString& pattern)
{
    const auto match = QRegularExpression(pattern, QRegularExpression::MultilineOption)
                           .match(QString::fromLocal8Bit(text));
    if (!match.hasMatch())
        return std::nullopt;
    return match.captured(1).toInt();
}

std::optional<QSize> sizeField(const QByteArray& text, const QString& what)
{
    const auto match = QRegularExpression(what + uR"(: (\d+) by (\d+))"_s).match(QString::fromLocal8Bit(text));
    if (!match.hasMatch())
        return std::nullopt;
    return QSize(match.captured(1).toInt(), match.captured(2).toInt());
}

QString readAll(const QString& path)
{
    QFile log(path);
    return log.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(log.readAll()) : QString();
}

QString readLog(const QString& path)
{
    return readAll(path).trimmed();
}

xcb_atom_t atom(xcb_connection_t* xcb, const char* name)
{
    XcbReply<xcb_intern_atom_reply_t> reply(
        xcb_intern_atom_reply(xcb, xcb_intern_atom(xcb, false, quint16(qstrlen(name)), name), nullptr));
    return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
}

bool isUniform(const QImage& image)
{
    const QRgb first = image.pixel(0, 0);
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (image.pixel(x, y) != first)
                return false;
        }
    }
    return true;
}

// The user that sway and cage run as where the tests run as root: both
// refuse root.
struct User {
    uid_t uid;
    gid_t gid;
};
std::optional<User> unprivilegedUser()
{
    if (geteuid() != 0)
        return std::nullopt;
    const passwd* nobody = getpwnam("nobody");
    return nobody ? std::optional(User{nobody->pw_uid, nobody->pw_gid}) : std::optional(User{65534, 65534});
}

// The folder and the files in it readable by every user, what the owner may
// run also runnable, whatever the umask made them: for a program that runs
// as another user.
void openToOthers(const QString& dir)
{
    const auto open = [](const QFileInfo& entry) {
        QFile::Permissions permissions = entry.permissions() | QFileDevice::ReadOther;
        if (entry.permissions() & QFileDevice::ExeOwner)
            permissions |= QFileDevice::ExeOther;
        QFile::setPermissions(entry.filePath(), permissions);
    };
    open(QFileInfo(dir));
    for (const QFileInfo& entry : QDir(dir).entryInfoList(QDir::Files | QDir::Hidden))
        open(entry);
}

// Makes command run as user. Not between fork and exec: QProcess starts
// the child as a vfork that shares this process's memory until it runs,
// and changing the user there crashed this process in the clang sanitizer
// build. setpriv changes it in a process of its own.
void runAs(std::optional<User> user, QString& command, QStringList& arguments)
{
    if (!user)
        return;
    arguments = QStringList{u"--reuid=%1"_s.arg(user->uid), u"--regid=%1"_s.arg(user->gid), u"--clear-groups"_s,
                            u"--"_s, command}
        + arguments;
    command = u"setpriv"_s;
}

// How each window manager that needs nothing but its own start is started:
// whether it names itself on the root window once it is in charge, and
// whether it asks for a session bus, which it would otherwise start itself.
struct WindowManagerStart {
    Desktop desktop;
    const char16_t* program;
    QStringList args;
    bool namesItself = true;
    bool asksForBus = false;
};
const WindowManagerStart PlainStarts[] = {
    {Desktop::Openbox, u"openbox", {u"--sm-disable"_s}},
    {Desktop::Fluxbox, u"fluxbox", {}},
    {Desktop::IceWM, u"icewm", {}},
    {Desktop::Fvwm, u"fvwm", {}},
    {Desktop::Cwm, u"cwm", {}},
    {Desktop::Bspwm, u"bspwm", {}},
    {Desktop::Awesome, u"awesome", {}, true, true},
    {Desktop::AfterStep, u"afterstep", {}},
    {Desktop::Twm, u"twm", {}, false},
    {Desktop::Evilwm, u"evilwm", {}},
    {Desktop::Pekwm, u"pekwm", {}},
    {Desktop::Spectrwm, u"spectrwm", {}},
};

bool isNestedCompositor(Desktop desktop)
{
    switch (desktop) {
    case Desktop::Sway:
    case Desktop::Cage:
    case Desktop::KWinWayland:
    case Desktop::MutterWayland:
    case Desktop::KWinXWayland:
    case Desktop::MutterXWayland:
        return true;
    default:
        return false;
    }
}

bool hasXWayland(Desktop desktop)
{
    return desktop == Desktop::KWinXWayland || desktop == Desktop::MutterXWayland;
}

// The processes whose parent is pid.
QList<qint64> childrenOf(qint64 pid)
{
    QList<qint64> children;
    for (const QString& task : QDir(u"/proc/%1/task"_s.arg(pid)).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        for (const QString& child :
             readAll(u"/proc/%1/task/%2/children"_s.arg(pid).arg(task)).split(u' ', Qt::SkipEmptyParts))
            children << child.toLongLong();
    }
    return children;
}

QStringList commandLine(qint64 pid)
{
    QFile file(u"/proc/%1/cmdline"_s.arg(pid));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QStringList words;
    for (const QByteArray& word : file.readAll().split('\0'))
        words << QString::fromLocal8Bit(word);
    return words;
}

} // namespace

QString startMainWindow(Install& install, Session& session, const QByteArray& data, WindowId& window, QRect& client)
{
    if (!install.isValid())
        return install.error();
    if (!install.writeFile(u"data.txt"_s, data))
        return install.error();
    if (!session.isReady() || !session.start(install.program(), install.dir()))
        return session.error();
    window = session.waitForWindow(u"Velmora Civs"_s);
    if (!window)
        return session.error();
    client = session.geometry(window);
    return client.isEmpty() ? session.error() : QString();
}

QString hex(QRgb rgb)
{
    return QColor(rgb).name(QColor::HexRgb).toUpper();
}

QString difference(const QImage& a, const QImage& b, int tolerance)
{
    if (a.size() != b.size())
        return u"%1x%2 against %3x%4"_s.arg(a.width()).arg(a.height()).arg(b.width()).arg(b.height());
    const auto differs = [tolerance](QRgb p, QRgb q) {
        return std::max({std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)), std::abs(qBlue(p) - qBlue(q))})
            > tolerance;
    };
    QRect changed;
    int n = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            if (differs(a.pixel(x, y), b.pixel(x, y))) {
                changed |= QRect(x, y, 1, 1);
                ++n;
            }
        }
    }
    return n == 0 ? QString()
                  : u"%1 pixels differ within %2,%3 %4x%5"_s.arg(n)
                        .arg(changed.x())
                        .arg(changed.y())
                        .arg(changed.width())
                        .arg(changed.height());
}

std::optional<QRect> findMainWindow(const QImage& shot)
{
    constexpr QRgb BottomPanel = 0xFF004000;
    const int width = places::pixels(places::ClientArea).width();
    for (int y = 0; y < shot.height(); ++y) {
        int run = 0;
        for (int x = 0; x <= shot.width(); ++x) {
            if (x < shot.width() && shot.pixel(x, y) == BottomPanel) {
                ++run;
                continue;
            }
            if (run == width)
                return QRect(QPoint(x - width, y - places::pixels(places::Frame2).top()),
                             places::pixels(places::ClientArea).size());
            run = 0;
        }
    }
    return std::nullopt;
}

QRect colourArea(const QImage& shot, QRgb colour)
{
    QRect area;
    for (int y = 0; y < shot.height(); ++y) {
        for (int x = 0; x < shot.width(); ++x) {
            if (shot.pixel(x, y) == colour)
                area |= QRect(x, y, 1, 1);
        }
    }
    return area;
}

QByteArray oneCivData()
{
    QStringList header;
    for (int t = 0; t < places::TechCount; ++t)
        header << u"Rell%1"_s.arg(t);
    QByteArray data = header.join(u',').toLatin1() + "\r\n";
    data += "Ostmark,";
    for (int t = 0; t < places::TechCount; ++t)
        data += t % 2 ? "0," : "1,";
    return data + "Moor roads;Bell towers\r\n";
}

// ---- Install ------------------------------------------------------------------

Install::Install(const QString& program)
{
    if (!m_dir.isValid()) {
        m_error = u"cannot make a scratch folder: "_s + m_dir.errorString();
        return;
    }
    const QString copy = m_dir.filePath(QFileInfo(program).fileName());
    QFile source(program);
    if (!source.copy(copy)) {
        m_error = u"cannot copy %1: %2"_s.arg(program, source.errorString());
        return;
    }
    m_program = copy;
}

bool Install::writeFile(const QString& name, const QByteArray& bytes)
{
    QFile file(path(name));
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) {
        m_error = u"cannot write %1: %2"_s.arg(file.fileName(), file.errorString());
        return false;
    }
    return true;
}

// ---- Session: the server ---------------------------------------------------------

Session::Session(QSize screen, Desktop desktop) : m_screen(screen), m_desktop(desktop)
{
    if (!m_home.isValid()) {
        fail(u"cannot make a scratch home: "_s + m_home.errorString());
        return;
    }

    // -displayfd makes Xvfb pick a free display itself and print its number
    // once it accepts clients; -br keeps unpainted areas a plain black.
    m_xvfb.setProgram(u"Xvfb"_s);
    m_xvfb.setArguments({u"-displayfd"_s, u"1"_s, u"-screen"_s, u"0"_s,
                         u"%1x%2x24"_s.arg(screen.width()).arg(screen.height()), u"-dpi"_s, u"96"_s, u"-nolisten"_s,
                         u"tcp"_s, u"-noreset"_s, u"-br"_s});
    m_xvfb.setStandardErrorFile(m_home.filePath(u"xvfb.log"_s));
    m_xvfb.setChildProcessModifier(dieWithParent);
    m_xvfb.start();

    QDeadlineTimer deadline(Patience);
    QByteArray number;
    while (!number.contains('\n')) {
        if (!m_xvfb.waitForReadyRead(int(deadline.remainingTime()))) {
            fail(u"Xvfb did not come up: %1 %2"_s.arg(m_xvfb.errorString(), readLog(m_home.filePath(u"xvfb.log"_s))));
            return;
        }
        number += m_xvfb.readAllStandardOutput();
    }
    m_display = u":"_s + QString::fromLatin1(number.trimmed());
    m_clientDisplay = m_display;

    xcb_connection_t* xcb = xcb_connect(m_display.toLatin1().constData(), nullptr);
    if (xcb_connection_has_error(xcb)) {
        xcb_disconnect(xcb);
        fail(u"cannot connect to Xvfb on "_s + m_display);
        return;
    }
    m_xcb = xcb;
    // Hear of every top-level window the moment it is mapped.
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(m_xcb)).data->root;
    const quint32 mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(m_xcb, root, XCB_CW_EVENT_MASK, &mask);
    xcb_flush(m_xcb);

    const bool started = desktop == Desktop::Bare
        || (desktop == Desktop::Weston        ? startWeston()
                : isNestedCompositor(desktop) ? startCompositor(desktop)
                                              : startWindowManager(desktop));
    if (!started) {
        xcb_disconnect(m_xcb);
        m_xcb = nullptr;
    }
}

QProcessEnvironment Session::desktopEnvironment() const
{
    // Nothing of the user's desktop, theme or settings reaches the session.
    QProcessEnvironment env;
    env.insert(u"PATH"_s, u"/usr/bin:/bin"_s);
    env.insert(u"HOME"_s, m_home.path());
    env.insert(u"XDG_RUNTIME_DIR"_s, m_home.path());
    env.insert(u"LANG"_s, u"C.UTF-8"_s);
    env.insert(u"DISPLAY"_s, m_display);
    return env;
}

QProcess* Session::startDesktop(const QString& program, const QStringList& args, const QProcessEnvironment& env,
                                const QString& log, bool unprivileged, const QString& output)
{
    QString command = program;
    QStringList arguments = args;
    runAs(unprivileged ? unprivilegedUser() : std::nullopt, command, arguments);
    auto process = std::make_unique<QProcess>();
    process->setProgram(command);
    process->setArguments(arguments);
    process->setProcessEnvironment(env);
    process->setStandardOutputFile(m_home.filePath(output.isEmpty() ? log : output));
    process->setStandardErrorFile(m_home.filePath(log), QIODevice::Append);
    process->setChildProcessModifier([] { dieWithParent(); });
    process->start();
    if (!process->waitForStarted(Patience)) {
        fail(u"cannot start %1: %2"_s.arg(program, process->errorString()));
        return nullptr;
    }
    m_desktopProcesses.push_back(std::move(process));
    return m_desktopProcesses.back().get();
}

bool Session::startWindowManager(Desktop desktop)
{
    QProcessEnvironment env = desktopEnvironment();
    // Its scratch files in the session's folder, not in /tmp: afterstep's
    // module socket would outlive it there.
    env.insert(u"TMPDIR"_s, m_home.path());
    if ((desktop == Desktop::KWin || desktop == Desktop::Mutter) && !startBus(env))
        return false;

    QProcess* wm = nullptr;
    bool namesItself = true;
    const auto plain = std::find_if(std::begin(PlainStarts), std::end(PlainStarts),
                                    [desktop](const WindowManagerStart& start) { return start.desktop == desktop; });
    if (plain != std::end(PlainStarts)) {
        // A bus nobody listens on: it goes without.
        if (plain->asksForBus)
            env.insert(u"DBUS_SESSION_BUS_ADDRESS"_s, u"unix:path="_s + m_home.filePath(u"no-bus"_s));
        wm = startDesktop(QString::fromUtf16(plain->program), plain->args, env, u"wm.log"_s);
        namesItself = plain->namesItself;
    }
    switch (desktop) {
    case Desktop::KWin:
        // No compositing: on Xvfb it would only add load.
        env.insert(u"KWIN_COMPOSE"_s, u"N"_s);
        wm = startDesktop(u"kwin_x11"_s, {}, env, u"wm.log"_s);
        break;
    case Desktop::Mutter:
        wm = startDesktop(u"mutter"_s, {u"--x11"_s, u"--sm-disable"_s}, env, u"wm.log"_s);
        break;
    case Desktop::I3: {
        // The packaged configuration as a user's own, as i3 would otherwise
        // open its first-run wizard over everything.
        const QString config = m_home.filePath(u".config/i3/config"_s);
        if (!QDir().mkpath(QFileInfo(config).path()) || !QFile::copy(u"/etc/i3/config"_s, config))
            return fail(u"cannot copy /etc/i3/config to "_s + config);
        wm = startDesktop(u"i3"_s, {}, env, u"wm.log"_s);
        break;
    }
    default:
        break;
    }
    if (!wm)
        return false;

    // In charge once it names itself on the root window, and answers; one
    // that names itself nowhere once it redirects the root's windows.
    const WindowId root = xcb_setup_roots_iterator(xcb_get_setup(m_xcb)).data->root;
    QDeadlineTimer deadline(Patience);
    for (;;) {
        if (!namesItself && redirected())
            return syncWithWindowManager();
        const auto check = namesItself ? property(root, u"_NET_SUPPORTING_WM_CHECK"_s) : std::nullopt;
        if (check && !check->isEmpty()) {
            const auto name = property(check->section(u' ', -1).toUInt(nullptr, 16), u"_NET_WM_NAME"_s);
            if (name && !name->isEmpty())
                return syncWithWindowManager() && waitForSplash(desktop);
        }
        if (wm->state() != QProcess::Running || deadline.hasExpired())
            return fail(u"the window manager did not come up: "_s + readLog(m_home.filePath(u"wm.log"_s)));
        QThread::msleep(PollInterval);
    }
}

bool Session::redirected()
{
    // All clients' event masks on the root, one of which redirects.
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(m_xcb)).data->root;
    const XcbReply<xcb_get_window_attributes_reply_t> attributes(
        xcb_get_window_attributes_reply(m_xcb, xcb_get_window_attributes(m_xcb, root), nullptr));
    return attributes && (attributes->all_event_masks & XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT);
}

bool Session::waitForSplash(Desktop desktop)
{
    // fvwm shows its logo for its first five seconds, above every window. It
    // maps with the panel on the right, which fvwm starts after it.
    if (desktop != Desktop::Fvwm)
        return true;
    const auto shown = [this](const QString& name) {
        const auto found = run(u"xdotool"_s, {u"search"_s, u"--onlyvisible"_s, u"--name"_s, anchoredPattern(name)});
        return found && found->status == 0;
    };
    QDeadlineTimer deadline(Patience);
    while (!shown(u"RightPanel"_s) || shown(u"FvwmBanner"_s)) {
        if (deadline.hasExpired())
            return fail(u"fvwm's panel did not come, or its logo did not go"_s);
        QThread::msleep(PollInterval);
    }
    return true;
}

bool Session::startBus(QProcessEnvironment& env)
{
    // KWin and Mutter want a session bus: a private one, which prints its
    // address once it listens, on its standard output alone.
    const QString addressFile = m_home.filePath(u"dbus.address"_s);
    const QString listen = QString::fromStdString(
        common::busListenAddress(QFile::encodeName(m_home.path()).toStdString()));
    QProcess* bus = startDesktop(u"dbus-daemon"_s,
                                 {u"--session"_s, u"--nofork"_s, u"--print-address=1"_s, u"--address="_s + listen}, env,
                                 u"dbus.log"_s, false, u"dbus.address"_s);
    if (!bus)
        return false;
    QDeadlineTimer deadline(Patience);
    QString printed;
    while (!(printed = readAll(addressFile)).contains(u'\n')) {
        if (deadline.hasExpired() || bus->state() != QProcess::Running)
            return fail(u"the D-Bus daemon gave no address: "_s + readLog(m_home.filePath(u"dbus.log"_s)));
        QThread::msleep(PollInterval);
    }
    env.insert(u"DBUS_SESSION_BUS_ADDRESS"_s, printed.section(u'\n', 0, 0));
    return true;
}

bool Session::startCompositor(Desktop desktop)
{
    QProcessEnvironment env = desktopEnvironment();
    const QString width = QString::number(m_screen.width()), height = QString::number(m_screen.height());
    m_socket = WestonSocket;
    QProcess* compositor = nullptr;
    switch (desktop) {
    case Desktop::Sway:
    case Desktop::Cage: {
        // wlroots on the X server, drawing in software; its runtime folder
        // is the unprivileged user's.
        env.insert(u"WLR_BACKENDS"_s, u"x11"_s);
        env.insert(u"WLR_RENDERER"_s, u"pixman"_s);
        env.insert(u"WLR_LIBINPUT_NO_DEVICES"_s, u"1"_s);
        if (const auto user = unprivilegedUser()) {
            if (chown(QFile::encodeName(m_home.path()).constData(), user->uid, user->gid) != 0)
                return fail(u"cannot hand the runtime folder to the unprivileged user"_s);
        }
        if (desktop == Desktop::Cage) {
            // cage starts the program, in start(); here the environment.
            m_desktopTools = env;
            return true;
        }
        QFile config(m_home.filePath(u"sway.conf"_s));
        const QByteArray settings = "xwayland disable\n"
                                    "output * bg #203040 solid_color resolution "
            + width.toLatin1() + "x" + height.toLatin1()
            + "\n"
              "bindsym Mod4+Shift+q kill\n"
              "focus_follows_mouse no\n";
        if (!config.open(QIODevice::WriteOnly) || config.write(settings) != settings.size())
            return fail(u"cannot write sway.conf: "_s + config.errorString());
        config.close();
        config.setPermissions(config.permissions() | QFileDevice::ReadOther);
        compositor = startDesktop(u"sway"_s, {u"-c"_s, config.fileName()}, env, u"compositor.log"_s, true);
        break;
    }
    case Desktop::KWinWayland:
    case Desktop::KWinXWayland: {
        if (!startBus(env))
            return false;
        // The installed one carries a file capability that a container may
        // refuse; a copy of it does not. KWin takes its own platform plugin
        // only under its own name.
        const QString copy = m_home.filePath(u"kwin/kwin_wayland"_s);
        if (!QDir().mkpath(QFileInfo(copy).path()) || !QFile::copy(u"/usr/bin/kwin_wayland"_s, copy))
            return fail(u"cannot copy kwin_wayland"_s);
        env.insert(u"KWIN_COMPOSE"_s, u"Q"_s);                             // drawn in software
        env.insert(u"QT_LOGGING_RULES"_s, u"kwin_scripting.debug=true"_s); // what scripts print
        QStringList args{u"--x11-display"_s, m_display, u"--socket"_s, m_socket,
                         u"--width"_s,       width,     u"--height"_s, height};
        if (desktop == Desktop::KWinXWayland)
            args << u"--xwayland"_s;
        compositor = startDesktop(copy, args, env, u"compositor.log"_s);
        break;
    }
    case Desktop::MutterWayland:
    case Desktop::MutterXWayland: {
        if (!startBus(env))
            return false;
        env.insert(u"MUTTER_DEBUG_DUMMY_MODE_SPECS"_s, width + u'x' + height);
        QStringList args{u"--nested"_s, u"--wayland"_s, u"--wayland-display"_s, m_socket, u"--sm-disable"_s};
        if (desktop == Desktop::MutterWayland)
            args << u"--no-x11"_s;
        compositor = startDesktop(u"mutter"_s, args, env, u"compositor.log"_s);
        break;
    }
    default:
        break;
    }
    if (!compositor || !waitForCompositor(compositor, u"compositor.log"_s))
        return false;
    env.insert(u"WAYLAND_DISPLAY"_s, m_socket);
    if (desktop == Desktop::Sway) {
        const QStringList ipc = QDir(m_home.path()).entryList({u"sway-ipc.*"_s}, QDir::System);
        if (ipc.isEmpty())
            return fail(u"sway has no IPC socket"_s);
        env.insert(u"SWAYSOCK"_s, m_home.filePath(ipc.first()));
    }
    m_desktopTools = env;
    return !hasXWayland(desktop) || findXWayland(compositor);
}

bool Session::waitForCompositor(QProcess* compositor, const QString& log)
{
    // Ready once clients can connect and its window covers the screen.
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(m_xcb)).data->root;
    QDeadlineTimer deadline(Patience);
    for (;;) {
        if (m_socket.isEmpty() || !QFileInfo::exists(m_home.filePath(m_socket))) {
            // sway names its socket itself.
            const QStringList sockets = QDir(m_home.path()).entryList({u"wayland-*"_s}, QDir::System);
            for (const QString& socket : sockets) {
                if (!socket.endsWith(u".lock"_s))
                    m_socket = socket;
            }
        }
        bool covered = false;
        const XcbReply<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(m_xcb, xcb_query_tree(m_xcb, root), nullptr));
        for (int n = 0; tree && n < xcb_query_tree_children_length(tree.get()) && !covered; ++n) {
            const xcb_window_t child = xcb_query_tree_children(tree.get())[n];
            const XcbReply<xcb_get_window_attributes_reply_t> attributes(
                xcb_get_window_attributes_reply(m_xcb, xcb_get_window_attributes(m_xcb, child), nullptr));
            const XcbReply<xcb_get_geometry_reply_t> place(
                xcb_get_geometry_reply(m_xcb, xcb_get_geometry(m_xcb, child), nullptr));
            covered = attributes && place && attributes->map_state == XCB_MAP_STATE_VIEWABLE && place->x == 0
                && place->y == 0 && QSize(place->width, place->height) == m_screen;
        }
        if (covered && !m_socket.isEmpty() && QFileInfo::exists(m_home.filePath(m_socket)))
            return enterWeston();
        if (compositor->state() != QProcess::Running || deadline.hasExpired())
            return fail(u"the compositor did not come up: "_s + readLog(m_home.filePath(log)).right(1500));
        QThread::msleep(PollInterval);
    }
}

bool Session::findXWayland(QProcess* compositor)
{
    // Its own display and authority are on its command line.
    QDeadlineTimer deadline(Patience);
    for (;;) {
        for (qint64 child : childrenOf(compositor->processId())) {
            const QStringList words = commandLine(child);
            if (words.isEmpty() || !words.first().endsWith(u"Xwayland"_s))
                continue;
            for (qsizetype n = 1; n < words.size(); ++n) {
                if (QRegularExpression(uR"(^:\d+$)"_s).match(words[n]).hasMatch())
                    m_clientDisplay = words[n];
                if (words[n] == u"-auth"_s && n + 1 < words.size())
                    m_clientAuthority = words[n + 1];
            }
        }
        if (m_clientDisplay != m_display) {
            // Up once it takes a client.
            if (const auto info = runOnClientDisplay(u"xprop"_s, {u"-root"_s, u"-len"_s, u"0"_s});
                info && info->status == 0)
                return true;
        }
        if (compositor->state() != QProcess::Running || deadline.hasExpired())
            return fail(u"no XWayland came up: "_s + readLog(m_home.filePath(u"compositor.log"_s)).right(1500));
        QThread::msleep(PollInterval);
    }
}

bool Session::startWeston()
{
    // Plain and still: one background colour, no panel, no animations, no
    // screen lock, no on-screen keyboard; the software renderer, as Xvfb has
    // no GPU.
    QFile config(m_home.filePath(u"weston.ini"_s));
    const QByteArray settings = "[core]\nidle-time=0\n"
                                "[input-method]\npath=/bin/true\n"
                                "[shell]\nbackground-color=0xff203040\npanel-position=none\nlocking=false\n"
                                "animation=none\nclose-animation=none\nstartup-animation=none\n"
                                "focus-animation=none\n";
    if (!config.open(QIODevice::WriteOnly) || config.write(settings) != settings.size())
        return fail(u"cannot write weston.ini: "_s + config.errorString());
    config.close();
    QProcess* weston = startDesktop(u"weston"_s,
                                    {u"--backend=x11-backend.so"_s, u"--use-pixman"_s, u"--socket="_s + WestonSocket,
                                     u"--width=%1"_s.arg(m_screen.width()), u"--height=%1"_s.arg(m_screen.height()),
                                     u"--config="_s + config.fileName()},
                                    desktopEnvironment(), u"weston.log"_s);
    if (!weston)
        return false;
    // Ready once clients can connect and its shell has painted the
    // background from corner to corner: its output window covers the screen.
    // Not the top-left corner: until the pointer enters weston's window,
    // weston draws its pointer there.
    const QString socket = m_home.filePath(WestonSocket);
    const QPoint topRight(m_screen.width() - 1, 0), bottomLeft(0, m_screen.height() - 1);
    QDeadlineTimer deadline(Patience);
    while (!QFileInfo::exists(socket) || pixel(topRight) != WestonBackground || pixel(bottomLeft) != WestonBackground) {
        if (weston->state() != QProcess::Running || deadline.hasExpired())
            return fail(u"weston did not come up: "_s + readLog(m_home.filePath(u"weston.log"_s)).right(1500));
        QThread::msleep(PollInterval);
    }
    return enterWeston();
}

bool Session::enterWeston()
{
    // weston's X11 backend takes the pointer's place only when the pointer
    // enters weston's window, and from then on moves its own pointer by the
    // X pointer's motion. The window maps under the pointer, and whether
    // weston hears of that depends on timing: if not, its pointer stays at
    // 0,0 and every click lands off by as much. So the pointer enters the
    // window afresh at a known place: a window of the session's own maps
    // under it for a moment, and the pointer leaves weston's window and
    // comes back.
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(m_xcb)).data->root;
    const QPoint at(m_screen.width() / 2, m_screen.height() / 2);
    xcb_warp_pointer(m_xcb, XCB_NONE, root, 0, 0, 0, 0, qint16(at.x()), qint16(at.y()));
    const xcb_window_t cover = xcb_generate_id(m_xcb);
    const quint32 overrideRedirect = 1;
    xcb_create_window(m_xcb, XCB_COPY_FROM_PARENT, cover, root, qint16(at.x()), qint16(at.y()), 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, XCB_CW_OVERRIDE_REDIRECT, &overrideRedirect);
    xcb_map_window(m_xcb, cover);
    readEvents(); // a round trip: the pointer has left weston's window
    xcb_destroy_window(m_xcb, cover);
    readEvents();
    return true;
}

std::optional<QRgb> Session::pixel(QPoint at)
{
    // One pixel straight from the server: far cheaper than a screenshot.
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(m_xcb)).data->root;
    const XcbReply<xcb_get_image_reply_t> image(xcb_get_image_reply(
        m_xcb, xcb_get_image(m_xcb, XCB_IMAGE_FORMAT_Z_PIXMAP, root, qint16(at.x()), qint16(at.y()), 1, 1, ~0u),
        nullptr));
    if (!image || xcb_get_image_data_length(image.get()) < 4)
        return std::nullopt;
    quint32 value;
    std::memcpy(&value, xcb_get_image_data(image.get()), sizeof value);
    return 0xFF000000 | (value & 0xFFFFFF);
}

Session::~Session()
{
    if (m_program.state() != QProcess::NotRunning) {
        // cage ends with the program it runs, and then removes its
        // XWayland's lock and socket from /tmp; killed, or asked to end
        // itself (it aborts), it leaves them.
        if (m_desktop == Desktop::Cage) {
            for (const qint64 child : childrenOf(m_program.processId()))
                ::kill(pid_t(child), SIGTERM);
        }
        if (m_desktop != Desktop::Cage || !m_program.waitForFinished(EndPatience)) {
            m_program.kill();
            m_program.waitForFinished(Patience);
        }
    }
    // The desktop before the server it runs on, the window manager before its
    // bus. Killed when it does not end soon: fluxbox now and then hangs in
    // its own handler of the signal.
    for (auto process = m_desktopProcesses.rbegin(); process != m_desktopProcesses.rend(); ++process) {
        (*process)->terminate();
        if (!(*process)->waitForFinished(EndPatience)) {
            (*process)->kill();
            (*process)->waitForFinished(Patience);
        }
    }
    if (m_xcb)
        xcb_disconnect(m_xcb);
    if (m_xvfb.state() != QProcess::NotRunning) {
        m_xvfb.terminate();
        if (!m_xvfb.waitForFinished(Patience)) {
            m_xvfb.kill();
            m_xvfb.waitForFinished(Patience);
        }
    }
}

bool Session::killServer()
{
    if (m_xvfb.state() == QProcess::NotRunning)
        return fail(u"the X server is not running"_s);
    m_xvfb.kill();
    if (!m_xvfb.waitForFinished(Patience))
        return fail(u"the X server did not end"_s);
    const QString number = m_display.mid(1);
    QFile::remove(u"/tmp/.X11-unix/X"_s + number);
    QFile::remove(u"/tmp/.X%1-lock"_s.arg(number));
    return true;
}

WindowId Session::rootWindow() const
{
    return m_xcb ? xcb_setup_roots_iterator(xcb_get_setup(m_xcb)).data->root : 0;
}

bool Session::fail(const QString& why)
{
    m_error = why;
    return false;
}

std::optional<Session::ToolRun> Session::runWith(const QProcessEnvironment& env, const QString& program,
                                                 const QStringList& args)
{
    QProcess process;
    process.setProcessEnvironment(env);
    process.start(program, args);
    if (!process.waitForFinished(Patience) || process.exitStatus() != QProcess::NormalExit) {
        process.kill();
        process.waitForFinished();
        fail(u"%1 %2: %3"_s.arg(program, args.join(u' '), process.errorString()));
        return std::nullopt;
    }
    return ToolRun{process.exitCode(), process.readAllStandardOutput(),
                   QString::fromLocal8Bit(process.readAllStandardError()).trimmed()};
}

std::optional<Session::ToolRun> Session::run(const QString& program, const QStringList& args)
{
    if (!isReady()) {
        fail(program + u' ' + args.join(u' ') + u": no X server"_s);
        return std::nullopt;
    }
    QProcessEnvironment env;
    env.insert(u"PATH"_s, qEnvironmentVariable("PATH", u"/usr/bin:/bin"_s));
    env.insert(u"DISPLAY"_s, m_display);
    return runWith(env, program, args);
}

std::optional<Session::ToolRun> Session::runOnClientDisplay(const QString& program, const QStringList& args)
{
    QProcessEnvironment env;
    env.insert(u"PATH"_s, qEnvironmentVariable("PATH", u"/usr/bin:/bin"_s));
    env.insert(u"DISPLAY"_s, m_clientDisplay);
    if (!m_clientAuthority.isEmpty())
        env.insert(u"XAUTHORITY"_s, m_clientAuthority);
    return runWith(env, program, args);
}

std::optional<Session::ToolRun> Session::runDesktopTool(const QString& program, const QStringList& args)
{
    return runWith(m_desktopTools, program, args);
}

std::optional<double> Session::programCpuSeconds()
{
    if (!isRunning()) {
        fail(u"the program has ended: "_s + programOutput());
        return std::nullopt;
    }
    qint64 pid = m_program.processId();
    if (m_desktop == Desktop::Cage) {
        const QList<qint64> children = childrenOf(pid);
        if (children.isEmpty()) {
            fail(u"cage runs no program"_s);
            return std::nullopt;
        }
        pid = children.first();
    }
    // Fields 14 and 15 of /proc/PID/stat, after the name in parentheses.
    const QString stat = readAll(u"/proc/%1/stat"_s.arg(pid));
    const QStringList fields = stat.mid(stat.lastIndexOf(u')') + 2).split(u' ');
    if (fields.size() < 13) {
        fail(u"cannot read /proc/%1/stat"_s.arg(pid));
        return std::nullopt;
    }
    return double(fields[11].toLongLong() + fields[12].toLongLong()) / double(sysconf(_SC_CLK_TCK));
}

std::optional<QByteArray> Session::tool(const QString& program, const QStringList& args)
{
    auto result = run(program, args);
    if (!result)
        return std::nullopt;
    if (result->status != 0) {
        fail(u"%1 %2 failed: %3"_s.arg(program, args.join(u' '), result->errors));
        return std::nullopt;
    }
    return result->output;
}

// ---- Session: the program ------------------------------------------------------

bool Session::start(const QString& program, const QString& workingDir, const Launch& launch)
{
    if (!isReady())
        return false;
    // Only what the program needs to find this display and nothing that
    // could change its look: no desktop, theme, scale or session settings.
    QProcessEnvironment env = desktopEnvironment();
    QString command = program;
    QStringList arguments = launch.arguments;
    std::optional<User> user;
    if (m_desktop == Desktop::Weston || (isNestedCompositor(m_desktop) && !hasXWayland(m_desktop))) {
        env.remove(u"DISPLAY"_s);
        env.insert(u"WAYLAND_DISPLAY"_s, m_desktop == Desktop::Weston ? WestonSocket : m_socket);
        env.insert(u"QT_QPA_PLATFORM"_s, u"wayland"_s);
    } else if (hasXWayland(m_desktop)) {
        // Both, and the program chooses.
        env.insert(u"DISPLAY"_s, m_clientDisplay);
        env.insert(u"WAYLAND_DISPLAY"_s, m_socket);
        if (!m_clientAuthority.isEmpty())
            env.insert(u"XAUTHORITY"_s, m_clientAuthority);
    } else {
        env.insert(u"QT_QPA_PLATFORM"_s, u"xcb"_s);
    }
    if (m_desktop == Desktop::Cage) {
        // cage on the X server runs the program, which it makes a Wayland
        // client of its own, as the user cage runs as.
        env = m_desktopTools;
        env.insert(u"QT_QPA_PLATFORM"_s, u"wayland"_s);
        arguments.prepend(u"--"_s);
        arguments.prepend(program);
        arguments.prepend(u"--"_s);
        command = u"cage"_s;
        user = unprivilegedUser();
        for (const QString& dir : {workingDir, QFileInfo(program).path()})
            openToOthers(dir);
    }
    for (const char* sanitizer : {"ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"}) {
        if (qEnvironmentVariableIsSet(sanitizer))
            env.insert(QString::fromLatin1(sanitizer), qEnvironmentVariable(sanitizer));
    }
    env.insert(m_environment);
    m_program.setProcessEnvironment(env);
    m_program.setWorkingDirectory(workingDir);
    // Into a file, so that a chatty program never blocks on a full pipe.
    m_program.setProcessChannelMode(QProcess::MergedChannels);
    m_program.setStandardOutputFile(m_home.filePath(u"program.log"_s));
    // Between fork and exec: only calls that are safe there.
    const rlim_t addressSpace = launch.addressSpace;
    const std::vector<QByteArray> steps = launch.folderSteps;
    runAs(user, command, arguments);
    m_program.setChildProcessModifier([addressSpace, steps] {
        dieWithParent();
        if (addressSpace) {
            const rlimit limit{addressSpace, addressSpace};
            if (setrlimit(RLIMIT_AS, &limit) != 0)
                _exit(126);
        }
        for (const QByteArray& step : steps) {
            if (chdir(step.constData()) != 0)
                _exit(126);
        }
    });
    m_program.start(command, arguments);
    if (!m_program.waitForStarted(Patience))
        return fail(u"cannot start %1: %2"_s.arg(program, m_program.errorString()));
    if (launch.input) {
        m_program.write(*launch.input);
        if (!m_program.waitForBytesWritten(Patience))
            return fail(u"cannot write to the program: "_s + m_program.errorString());
    }
    m_program.closeWriteChannel();
    return true;
}

bool Session::isRunning()
{
    // QProcess learns of the end only inside one of its waits.
    if (m_program.state() != QProcess::NotRunning)
        m_program.waitForFinished(0);
    return m_program.state() != QProcess::NotRunning;
}

std::optional<int> Session::waitForExit(int ms)
{
    if (isRunning() && !m_program.waitForFinished(ms)) {
        fail(u"the program still runs after %1 ms"_s.arg(ms));
        return std::nullopt;
    }
    if (m_program.exitStatus() != QProcess::NormalExit) {
        fail(u"the program crashed: "_s + programOutput());
        return std::nullopt;
    }
    return m_program.exitCode();
}

QString Session::desktopOutput()
{
    QString out;
    for (const char* log : {"weston.log", "wm.log", "compositor.log", "dbus.log"})
        out += readAll(m_home.filePath(QString::fromLatin1(log)));
    return out;
}

QString Session::programOutput()
{
    return readLog(m_home.filePath(u"program.log"_s));
}

// ---- Session: windows ---------------------------------------------------------------

WindowId Session::waitForWindow(const QString& name, int ms)
{
    QDeadlineTimer deadline(ms);
    // Under a window manager the window lies inside its frame.
    const QStringList search{u"search"_s, u"--onlyvisible"_s, u"--name"_s, anchoredPattern(name)};
    for (;;) {
        // Finding nothing is exit status 1; the match is case-blind, so
        // compare the name exactly.
        if (const auto found = run(u"xdotool"_s, search)) {
            for (const QByteArray& id : found->output.split('\n')) {
                const WindowId window = id.trimmed().toUInt();
                if (window != 0 && windowName(window) == name)
                    return window;
            }
        }
        // A program that has ended will show nothing more.
        if (!m_program.program().isEmpty() && !isRunning()) {
            fail(u"the program ended (status %1) before a window \"%2\" appeared: %3"_s.arg(
                QString::number(m_program.exitCode()), name, programOutput()));
            return 0;
        }
        if (deadline.hasExpired()) {
            fail(u"no window \"%1\" appeared within %2 ms"_s.arg(name).arg(ms));
            return 0;
        }
        QThread::msleep(PollInterval);
    }
}

void Session::readEvents()
{
    if (!m_xcb)
        return;
    // A round trip makes sure every event up to now has arrived.
    const XcbReply<xcb_get_input_focus_reply_t> roundTrip(
        xcb_get_input_focus_reply(m_xcb, xcb_get_input_focus(m_xcb), nullptr));
    while (XcbReply<xcb_generic_event_t> event{xcb_poll_for_event(m_xcb)}) {
        switch (event->response_type & 0x7f) {
        case XCB_MAP_NOTIFY: {
            // Menus and tooltips bypass the window manager; they are not windows here.
            const auto* map = reinterpret_cast<xcb_map_notify_event_t*>(event.get());
            if (map->event != map->window) {
                if (!map->override_redirect && !m_mapped.contains(map->window))
                    m_mapped.append(map->window);
            } else if (m_maps.contains(map->window)) {
                ++m_maps[map->window];
            }
            break;
        }
        case XCB_PROPERTY_NOTIFY:
            if (reinterpret_cast<xcb_property_notify_event_t*>(event.get())->window == m_syncWindow)
                ++m_syncAnswers;
            break;
        case XCB_CONFIGURE_NOTIFY:
            if (reinterpret_cast<xcb_configure_notify_event_t*>(event.get())->window == m_syncWindow)
                ++m_syncAnswers;
            break;
        }
    }
}

QList<WindowId> Session::mappedWindows()
{
    readEvents();
    return m_mapped;
}

WindowId Session::waitForNewWindow(const QList<WindowId>& known, int ms)
{
    QDeadlineTimer deadline(ms);
    for (;;) {
        for (WindowId window : mappedWindows()) {
            if (!known.contains(window))
                return window;
        }
        if (!isRunning()) {
            fail(u"the program ended before a new window appeared: "_s + programOutput());
            return 0;
        }
        if (deadline.hasExpired()) {
            fail(u"no new window appeared within %1 ms"_s.arg(ms));
            return 0;
        }
        QThread::msleep(PollInterval);
    }
}

bool Session::waitForViewable(WindowId window, bool viewable, int ms)
{
    QDeadlineTimer deadline(ms);
    for (;;) {
        // Asked directly: xwininfo also reads the window manager's frame,
        // which may vanish under it while the window unmaps.
        if (!m_xcb)
            return fail(u"no X server"_s);
        const XcbReply<xcb_get_window_attributes_reply_t> attributes(
            xcb_get_window_attributes_reply(m_xcb, xcb_get_window_attributes(m_xcb, window), nullptr));
        if (!attributes)
            return fail(u"window %1 is gone"_s.arg(window));
        if ((attributes->map_state == XCB_MAP_STATE_VIEWABLE) == viewable)
            return true;
        if (deadline.hasExpired())
            return fail(u"window %1 is %2 still after %3 ms"_s.arg(window)
                            .arg(viewable ? u"not viewable"_s : u"viewable"_s)
                            .arg(ms));
        QThread::msleep(PollInterval);
    }
}

QString Session::windowName(WindowId window)
{
    const auto out = tool(u"xdotool"_s, {u"getwindowname"_s, QString::number(window)});
    return out ? QString::fromUtf8(*out).chopped(out->endsWith('\n') ? 1 : 0) : QString();
}

QRect Session::geometry(WindowId window)
{
    const auto out = tool(u"xwininfo"_s, {u"-id"_s, QString::number(window)});
    if (!out)
        return {};
    const auto x = field(*out, uR"(Absolute upper-left X:\s+(-?\d+))"_s);
    const auto y = field(*out, uR"(Absolute upper-left Y:\s+(-?\d+))"_s);
    const auto width = field(*out, uR"(^\s*Width:\s+(\d+))"_s);
    const auto height = field(*out, uR"(^\s*Height:\s+(\d+))"_s);
    if (!x || !y || !width || !height) {
        fail(u"cannot read xwininfo: "_s + QString::fromLocal8Bit(*out));
        return {};
    }
    return {*x, *y, *width, *height};
}

std::optional<SizeHints> Session::sizeHints(WindowId window)
{
    const auto out = tool(u"xprop"_s, {u"-id"_s, QString::number(window), u"WM_NORMAL_HINTS"_s});
    if (!out)
        return std::nullopt;
    if (!out->contains("WM_SIZE_HINTS")) {
        fail(u"the window has no WM_NORMAL_HINTS: "_s + QString::fromLocal8Bit(*out));
        return std::nullopt;
    }
    return SizeHints{sizeField(*out, u"minimum size"_s).value_or(QSize()),
                     sizeField(*out, u"maximum size"_s).value_or(QSize())};
}

std::optional<QString> Session::property(WindowId window, const QString& name)
{
    const auto out = tool(u"xprop"_s, {u"-id"_s, QString::number(window), name});
    if (!out)
        return std::nullopt;
    // "NAME(TYPE) = value", "NAME(WINDOW): window id # 0x..." or, when the
    // window lacks it, "NAME:  not found.".
    const QString text = QString::fromUtf8(*out);
    const auto match = QRegularExpression(uR"(^[^(]*\([^)]*\)(?: =|:)(.*)$)"_s,
                                          QRegularExpression::DotMatchesEverythingOption)
                           .match(text);
    return match.hasMatch() ? match.captured(1).trimmed() : QString();
}

// ---- Session: input ---------------------------------------------------------------------

QStringList Session::moveArgs(WindowId window, QPoint to)
{
    // mousemove --sync waits for a motion, and when the pointer is there
    // already none comes: xdotool would stall for seconds.
    if (m_xcb) {
        XcbReply<xcb_query_pointer_reply_t> pointer(
            xcb_query_pointer_reply(m_xcb, xcb_query_pointer(m_xcb, window), nullptr));
        if (pointer && pointer->same_screen && QPoint(pointer->win_x, pointer->win_y) == to)
            return {};
    }
    return {u"mousemove"_s,         u"--sync"_s, u"--window"_s, QString::number(window), QString::number(to.x()),
            QString::number(to.y())};
}

bool Session::click(WindowId window, QPoint at, int button)
{
    return tool(u"xdotool"_s, moveArgs(window, at) + QStringList{u"click"_s, QString::number(button)}).has_value();
}

bool Session::moveMouse(WindowId window, QPoint to)
{
    const QStringList move = moveArgs(window, to);
    return move.isEmpty() || tool(u"xdotool"_s, move).has_value();
}

bool Session::key(WindowId window, const QString& keys)
{
    QStringList args{u"windowfocus"_s, u"--sync"_s, QString::number(window), u"key"_s, u"--clearmodifiers"_s};
    args += keys.split(u' ', Qt::SkipEmptyParts);
    return tool(u"xdotool"_s, args).has_value();
}

bool Session::type(const QString& keys)
{
    QStringList args{u"key"_s, u"--clearmodifiers"_s};
    args += keys.split(u' ', Qt::SkipEmptyParts);
    return tool(u"xdotool"_s, args).has_value();
}

bool Session::close(WindowId window)
{
    if (!m_xcb)
        return fail(u"no X server"_s);
    // The same request a window manager sends when its close button is hit.
    xcb_client_message_event_t event{};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = window;
    event.type = atom(m_xcb, "WM_PROTOCOLS");
    event.data.data32[0] = atom(m_xcb, "WM_DELETE_WINDOW");
    event.data.data32[1] = XCB_CURRENT_TIME;
    const auto cookie = xcb_send_event_checked(m_xcb, false, window, XCB_EVENT_MASK_NO_EVENT,
                                               reinterpret_cast<const char*>(&event));
    if (XcbReply<xcb_generic_error_t> error{xcb_request_check(m_xcb, cookie)})
        return fail(u"cannot send WM_DELETE_WINDOW to window %1: X error %2"_s.arg(window).arg(error->error_code));
    return true;
}

// ---- Session: the window manager -----------------------------------------------------

bool Session::syncWithWindowManager()
{
    if (!m_xcb)
        return fail(u"no X server"_s);
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(m_xcb)).data->root;
    // A new window of the session's own that never maps: the window manager
    // answers a request for its frame extents by setting them on it (a new
    // window each time, as one may not set the same value twice), and passes
    // on a resize of a window it does not manage, each after the requests
    // before it. Not every manager answers the first.
    if (m_syncWindow)
        xcb_destroy_window(m_xcb, m_syncWindow);
    m_syncWindow = xcb_generate_id(m_xcb);
    const quint32 mask = XCB_EVENT_MASK_PROPERTY_CHANGE | XCB_EVENT_MASK_STRUCTURE_NOTIFY;
    xcb_create_window(m_xcb, XCB_COPY_FROM_PARENT, m_syncWindow, root, 0, 0, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                      XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK, &mask);
    readEvents();
    const int answers = m_syncAnswers;
    const auto atom = [this](const char* name) {
        XcbReply<xcb_intern_atom_reply_t> reply(
            xcb_intern_atom_reply(m_xcb, xcb_intern_atom(m_xcb, false, quint16(qstrlen(name)), name), nullptr));
        return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    };
    xcb_client_message_event_t event{};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = m_syncWindow;
    event.type = atom("_NET_REQUEST_FRAME_EXTENTS");
    // Asked again now and then: a window manager that is only starting may
    // not listen yet. KWin now and then leaves the request unanswered on a
    // busy machine; after a while that counts as done too.
    QDeadlineTimer deadline(m_syncAnswers == 0 ? Patience : SyncPatience);
    for (int round = 0;; ++round) {
        if (round % 25 == 0) {
            xcb_send_event(m_xcb, false, root,
                           XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                           reinterpret_cast<const char*>(&event));
            const quint32 width = 2 + round / 25;
            xcb_configure_window(m_xcb, m_syncWindow, XCB_CONFIG_WINDOW_WIDTH, &width);
            xcb_flush(m_xcb);
        }
        QThread::msleep(10);
        readEvents();
        if (m_syncAnswers > answers || (answers > 0 && deadline.hasExpired()))
            return true;
        if (deadline.hasExpired())
            return fail(u"the window manager did not answer within %1 ms"_s.arg(Patience));
    }
}

std::optional<QMargins> Session::frameExtents(WindowId window)
{
    const auto value = property(window, u"_NET_FRAME_EXTENTS"_s);
    if (!value)
        return std::nullopt;
    if (value->isEmpty())
        return QMargins();
    const QStringList numbers = value->split(u", "_s);
    if (numbers.size() != 4)
        return fail(u"cannot read _NET_FRAME_EXTENTS: "_s + *value), std::nullopt;
    return QMargins(numbers[0].toInt(), numbers[2].toInt(), numbers[1].toInt(), numbers[3].toInt());
}

WindowId Session::frameWindow(WindowId window)
{
    if (!m_xcb)
        return fail(u"no X server"_s), 0;
    xcb_window_t top = window;
    for (;;) {
        const XcbReply<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(m_xcb, xcb_query_tree(m_xcb, top), nullptr));
        if (!tree)
            return fail(u"window %1 is gone"_s.arg(window)), 0;
        if (tree->parent == tree->root)
            return top;
        top = tree->parent;
    }
}

QRect Session::drawnFrame(WindowId window)
{
    const WindowId top = frameWindow(window);
    if (!top)
        return {};
    const XcbReply<xcb_get_geometry_reply_t> frame(
        xcb_get_geometry_reply(m_xcb, xcb_get_geometry(m_xcb, top), nullptr));
    if (!frame)
        return fail(u"window %1 is gone"_s.arg(window)), QRect();
    return {frame->x, frame->y, frame->width + 2 * frame->border_width, frame->height + 2 * frame->border_width};
}

QList<WindowId> Session::clientWindows()
{
    const WindowId root = xcb_setup_roots_iterator(xcb_get_setup(m_xcb)).data->root;
    QList<WindowId> windows;
    // "window id # 0x400006, 0x400016"
    const auto value = property(root, u"_NET_CLIENT_LIST"_s);
    if (value && !value->isEmpty()) {
        for (const auto& match : QRegularExpression(u"0x[0-9a-f]+"_s).globalMatch(*value))
            windows << match.captured().toUInt(nullptr, 16);
        return windows;
    }
    return framedWindows();
}

QList<WindowId> Session::framedWindows()
{
    const WindowId root = xcb_setup_roots_iterator(xcb_get_setup(m_xcb)).data->root;
    QList<WindowId> windows;
    const xcb_atom_t wmState = atom(m_xcb, "WM_STATE");
    const auto hasState = [&](xcb_window_t window) {
        const XcbReply<xcb_get_property_reply_t> reply(
            xcb_get_property_reply(m_xcb, xcb_get_property(m_xcb, false, window, wmState, wmState, 0, 2), nullptr));
        return reply && reply->type == wmState;
    };
    const auto children = [this](xcb_window_t window) {
        const XcbReply<xcb_query_tree_reply_t> tree(
            xcb_query_tree_reply(m_xcb, xcb_query_tree(m_xcb, window), nullptr));
        const xcb_window_t* first = tree ? xcb_query_tree_children(tree.get()) : nullptr;
        return first ? QList<WindowId>(first, first + xcb_query_tree_children_length(tree.get())) : QList<WindowId>();
    };
    for (WindowId top : children(root)) {
        if (hasState(top)) {
            windows << top;
            continue;
        }
        for (WindowId inner : children(top)) {
            if (hasState(inner))
                windows << inner;
        }
    }
    return windows;
}

WindowId Session::focusWindow()
{
    if (!m_xcb)
        return 0;
    const XcbReply<xcb_get_input_focus_reply_t> focus(
        xcb_get_input_focus_reply(m_xcb, xcb_get_input_focus(m_xcb), nullptr));
    return focus ? focus->focus : 0;
}

void Session::watchMaps(WindowId window)
{
    if (!m_xcb || m_maps.contains(window))
        return;
    readEvents();
    m_maps.insert(window, 0);
    const quint32 mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
    xcb_change_window_attributes(m_xcb, window, XCB_CW_EVENT_MASK, &mask);
    xcb_flush(m_xcb);
}

int Session::timesMapped(WindowId window)
{
    readEvents();
    return m_maps.value(window);
}

std::optional<QStringList> Session::atoms(WindowId window, const QString& name)
{
    const auto value = property(window, name);
    if (!value)
        return std::nullopt;
    return value->split(u", "_s, Qt::SkipEmptyParts);
}

// ---- Session: pixels ---------------------------------------------------------------------

QImage Session::screenshot()
{
    // Straight from the server, as ImageMagick's import would read it, but
    // without a process and a PNG between: a nested compositor that keeps
    // the server busy makes those take the better part of a second.
    if (!m_xcb) {
        fail(u"no X server"_s);
        return {};
    }
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(m_xcb)).data;
    const XcbReply<xcb_get_image_reply_t> reply(
        xcb_get_image_reply(m_xcb,
                            xcb_get_image(m_xcb, XCB_IMAGE_FORMAT_Z_PIXMAP, screen->root, 0, 0, screen->width_in_pixels,
                                          screen->height_in_pixels, ~0u),
                            nullptr));
    const int width = screen->width_in_pixels, height = screen->height_in_pixels;
    if (!reply || reply->depth != 24 || xcb_get_image_data_length(reply.get()) < 4 * width * height) {
        fail(u"cannot read the screen's pixels"_s);
        return {};
    }
    // 24 bits in 32, little-endian: Qt's RGB32 once the unused byte is set.
    QImage image(xcb_get_image_data(reply.get()), width, height, qsizetype(width) * 4, QImage::Format_RGB32);
    QImage copy = image.copy();
    for (int y = 0; y < height; ++y) {
        auto* line = reinterpret_cast<QRgb*>(copy.scanLine(y));
        for (int x = 0; x < width; ++x)
            line[x] |= 0xFF000000;
    }
    return copy;
}

QImage Session::settledScreenshot(QRect area, int ms)
{
    // An area not yet painted is plain black (-br); a painted one holds more
    // than one colour and no longer changes.
    QDeadlineTimer deadline(ms);
    QImage previous;
    for (;;) {
        QImage shot = screenshot();
        if (shot.isNull())
            return {};
        const QImage part = shot.copy(area);
        if (!isUniform(part) && part == previous)
            return shot;
        if (deadline.hasExpired()) {
            fail(u"the area %1,%2 %3x%4 did not settle within %5 ms"_s.arg(area.x())
                     .arg(area.y())
                     .arg(area.width())
                     .arg(area.height())
                     .arg(ms));
            return {};
        }
        previous = part;
        QThread::msleep(100);
    }
}

QString Session::waitForLook(QRect area, const Check& check, int ms)
{
    QDeadlineTimer deadline(ms);
    QImage previous;
    for (;;) {
        const QImage shot = screenshot();
        if (shot.isNull())
            return m_error;
        const QImage part = shot.copy(area);
        const bool settled = part == previous;
        const QString wrong = check(shot);
        if (settled && wrong.isEmpty())
            return {};
        if (deadline.hasExpired())
            return wrong.isEmpty() ? u"the area did not settle within %1 ms"_s.arg(ms) : wrong;
        previous = part;
        QThread::msleep(PollInterval);
    }
}

} // namespace e2e
