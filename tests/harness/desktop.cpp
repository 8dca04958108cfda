// SPDX-License-Identifier: MIT
#include "desktop.h"

#include "sessionbus.h"
#include "xcbreply.h"
#include "xserver.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QThread>

#include <algorithm>
#include <iterator>

#include <unistd.h>

using namespace Qt::StringLiterals;

namespace e2e {

namespace {

constexpr int SyncPatience = 2000;
// The Wayland display a compositor is asked to make; sway names its own.
const QString Socket = u"wayland-velmora"_s;
// The background that weston's and sway's configurations below paint.
constexpr QRgb Background = 0xFF203040;
const QString DesktopLog = u"desktop.log"_s;
const QString BusLog = u"dbus.log"_s;

// wlroots on the X server, drawing in software.
const QStringList Wlroots{u"WLR_BACKENDS=x11"_s, u"WLR_RENDERER=pixman"_s, u"WLR_LIBINPUT_NO_DEVICES=1"_s};
const QStringList KWinWaylandArguments{u"--x11-display"_s, u"%display"_s, u"--socket"_s, u"%socket"_s,
                                       u"--width"_s,       u"%width"_s,   u"--height"_s, u"%height"_s};
const QStringList MutterWaylandArguments{u"--nested"_s, u"--wayland"_s, u"--wayland-display"_s, u"%socket"_s,
                                         u"--sm-disable"_s};
// Drawn in software, and what its scripts print in its log.
const QStringList KWinWaylandEnvironment{u"KWIN_COMPOSE=Q"_s, u"QT_LOGGING_RULES=kwin_scripting.debug=true"_s};

const std::vector<DesktopTraits>& table()
{
    // Built on first use: a test's own tables read it as they are made.
    static const std::vector<DesktopTraits> rows{
        {.desktop = Desktop::Bare, .name = u"no desktop", .ready = Ready::AtOnce},
        {.desktop = Desktop::Openbox, .name = u"openbox", .program = u"openbox", .arguments = {u"--sm-disable"_s}},
        // No compositing: on Xvfb it would only add load.
        {.desktop = Desktop::KWin,
         .name = u"KWin",
         .program = u"kwin_x11",
         .environment = {u"KWIN_COMPOSE=N"_s},
         .bus = Bus::Private},
        {.desktop = Desktop::Mutter,
         .name = u"Mutter",
         .program = u"mutter",
         .arguments = {u"--x11"_s, u"--sm-disable"_s},
         .bus = Bus::Private},
        {.desktop = Desktop::Fluxbox, .name = u"fluxbox", .program = u"fluxbox"},
        {.desktop = Desktop::IceWM, .name = u"IceWM", .program = u"icewm"},
        // The packaged configuration as a user's own, as i3 would otherwise
        // open its first-run wizard over everything.
        {.desktop = Desktop::I3,
         .name = u"i3",
         .program = u"i3",
         .file = u".config/i3/config",
         .copyOf = u"/etc/i3/config",
         .closeKey = u"alt+shift+q"},
        // fvwm shows its logo for its first five seconds, above every
        // window. It maps with the panel on the right, which fvwm starts
        // after it.
        {.desktop = Desktop::Fvwm,
         .name = u"fvwm",
         .program = u"fvwm",
         .splashLast = u"RightPanel",
         .splashGone = u"FvwmBanner",
         .closeKey = nullptr},
        {.desktop = Desktop::Cwm, .name = u"cwm", .program = u"cwm", .closeKey = u"ctrl+alt+x"},
        {.desktop = Desktop::Bspwm, .name = u"bspwm", .program = u"bspwm", .closeKey = nullptr},
        {.desktop = Desktop::Awesome,
         .name = u"awesome",
         .program = u"awesome",
         .bus = Bus::Unreachable,
         .closeKey = u"super+shift+c"},
        {.desktop = Desktop::AfterStep, .name = u"afterstep", .program = u"afterstep", .closeKey = nullptr},
        {.desktop = Desktop::Twm, .name = u"twm", .program = u"twm", .ready = Ready::Redirects, .closeKey = nullptr},
        {.desktop = Desktop::Evilwm, .name = u"evilwm", .program = u"evilwm", .closeKey = u"ctrl+alt+Escape"},
        {.desktop = Desktop::Pekwm, .name = u"pekwm", .program = u"pekwm", .closeKey = u"super+q"},
        {.desktop = Desktop::Spectrwm, .name = u"spectrwm", .program = u"spectrwm", .closeKey = u"alt+x"},
        // Plain and still: one background colour, no panel, no animations,
        // no screen lock, no on-screen keyboard; the software renderer, as
        // Xvfb has no GPU. Its super+K kills a window rather than close it.
        {.desktop = Desktop::Weston,
         .name = u"weston",
         .program = u"weston",
         .arguments = {u"--backend=x11-backend.so"_s, u"--use-pixman"_s, u"--socket=%socket"_s, u"--width=%width"_s,
                       u"--height=%height"_s, u"--config=%home/weston.ini"_s},
         .ready = Ready::Painted,
         .client = Client::Wayland,
         .file = u"weston.ini",
         .text = "[core]\nidle-time=0\n"
                 "[input-method]\npath=/bin/true\n"
                 "[shell]\nbackground-color=0xff203040\npanel-position=none\nlocking=false\n"
                 "animation=none\nclose-animation=none\nstartup-animation=none\n"
                 "focus-animation=none\n",
         .closeKey = nullptr},
        {.desktop = Desktop::Sway,
         .name = u"sway",
         .program = u"sway",
         .arguments = {u"-c"_s, u"%home/sway.conf"_s},
         .environment = Wlroots,
         .ready = Ready::Covers,
         .client = Client::Wayland,
         .unprivileged = true,
         .file = u"sway.conf",
         .text = "xwayland disable\n"
                 "output * bg #203040 solid_color resolution %widthx%height\n"
                 "bindsym Mod4+Shift+q kill\n"
                 "focus_follows_mouse no\n",
         .ipcSocket = u"sway-ipc.*",
         .ipcVariable = u"SWAYSOCK",
         .closeKey = u"super+shift+q"},
        // cage on the X server runs the program, which it makes a Wayland
        // client of its own.
        {.desktop = Desktop::Cage,
         .name = u"cage",
         .program = u"cage",
         .arguments = {u"--"_s, u"%program"_s, u"--"_s},
         .environment = Wlroots,
         .ready = Ready::AtOnce,
         .client = Client::Wayland,
         .unprivileged = true,
         .startsProgram = true,
         .closeKey = nullptr},
        // The installed kwin_wayland carries a file capability that a
        // container may refuse; a copy of it does not. KWin takes its own
        // platform plugin only under its own name.
        {.desktop = Desktop::KWinWayland,
         .name = u"KWin",
         .program = u"%home/kwin/kwin_wayland",
         .arguments = KWinWaylandArguments,
         .environment = KWinWaylandEnvironment,
         .ready = Ready::Covers,
         .client = Client::Wayland,
         .bus = Bus::Private,
         .file = u"kwin/kwin_wayland",
         .copyOf = u"/usr/bin/kwin_wayland"},
        {.desktop = Desktop::MutterWayland,
         .name = u"Mutter",
         .program = u"mutter",
         .arguments = MutterWaylandArguments + QStringList{u"--no-x11"_s},
         .environment = {u"MUTTER_DEBUG_DUMMY_MODE_SPECS=%widthx%height"_s},
         .ready = Ready::Covers,
         .client = Client::Wayland,
         .bus = Bus::Private},
        {.desktop = Desktop::KWinXWayland,
         .name = u"KWin",
         .program = u"%home/kwin/kwin_wayland",
         .arguments = KWinWaylandArguments + QStringList{u"--xwayland"_s},
         .environment = KWinWaylandEnvironment,
         .ready = Ready::Covers,
         .client = Client::Both,
         .bus = Bus::Private,
         .file = u"kwin/kwin_wayland",
         .copyOf = u"/usr/bin/kwin_wayland"},
        {.desktop = Desktop::MutterXWayland,
         .name = u"Mutter",
         .program = u"mutter",
         .arguments = MutterWaylandArguments,
         .environment = {u"MUTTER_DEBUG_DUMMY_MODE_SPECS=%widthx%height"_s},
         .ready = Ready::Covers,
         .client = Client::Both,
         .bus = Bus::Private},
    };
    return rows;
}

bool managesWindows(const DesktopTraits& traits)
{
    return traits.ready == Ready::NamesItself || traits.ready == Ready::Redirects;
}

} // namespace

const DesktopTraits& traitsOf(Desktop desktop)
{
    const auto& rows = table();
    const auto row = std::find_if(rows.begin(), rows.end(),
                                  [desktop](const DesktopTraits& traits) { return traits.desktop == desktop; });
    if (row == rows.end())
        qFatal("no row for this desktop");
    return *row;
}

RunningDesktop::RunningDesktop(Desktop desktop, XServer& server, const QString& home, Failure& fail)
    : m_traits(traitsOf(desktop)), m_server(server), m_home(home), m_fail(fail)
{ }

RunningDesktop::~RunningDesktop()
{
    // Killed when it does not end soon: fluxbox now and then hangs in its
    // own handler of the signal.
    for (auto process = m_processes.rbegin(); process != m_processes.rend(); ++process) {
        (*process)->terminate();
        if (!(*process)->waitForFinished(EndPatience)) {
            (*process)->kill();
            (*process)->waitForFinished(Patience);
        }
    }
}

QString RunningDesktop::expand(QString text, const QString& program) const
{
    return text.replace(u"%display"_s, m_server.display())
        .replace(u"%socket"_s, m_socket)
        .replace(u"%width"_s, QString::number(m_server.screenSize().width()))
        .replace(u"%height"_s, QString::number(m_server.screenSize().height()))
        .replace(u"%home"_s, m_home)
        .replace(u"%program"_s, program);
}

QStringList RunningDesktop::expand(const QStringList& texts, const QString& program) const
{
    QStringList expanded;
    for (const QString& text : texts)
        expanded << expand(text, program);
    return expanded;
}

QProcessEnvironment RunningDesktop::baseEnvironment() const
{
    // Nothing of the user's desktop, theme or settings reaches the session.
    QProcessEnvironment env = cleanEnvironment(m_home);
    env.insert(u"DISPLAY"_s, m_server.display());
    return env;
}

QProcess* RunningDesktop::startProcess(const QString& program, const QStringList& args, const QProcessEnvironment& env,
                                       const QString& log, bool unprivileged, const QString& output)
{
    QString command = program;
    QStringList arguments = args;
    runAs(unprivileged ? unprivilegedUser() : std::nullopt, command, arguments);
    auto process = std::make_unique<QProcess>();
    process->setProgram(command);
    process->setArguments(arguments);
    process->setProcessEnvironment(env);
    process->setStandardOutputFile(m_home + u'/' + (output.isEmpty() ? log : output));
    process->setStandardErrorFile(m_home + u'/' + log, QIODevice::Append);
    process->setChildProcessModifier([] { dieWithParent(); });
    process->start();
    if (!process->waitForStarted(Patience)) {
        m_fail(u"cannot start %1: %2"_s.arg(program, process->errorString()));
        return nullptr;
    }
    m_processes.push_back(std::move(process));
    return m_processes.back().get();
}

bool RunningDesktop::start()
{
    m_socket = Socket;
    m_clientDisplay = m_server.display();
    QProcessEnvironment env = baseEnvironment();
    // A window manager's scratch files in the session's folder, not in
    // /tmp: afterstep's module socket would outlive it there.
    if (managesWindows(m_traits))
        env.insert(u"TMPDIR"_s, m_home);
    if (!startBus(env))
        return false;
    for (const QString& entry : m_traits.environment) {
        const QString setting = expand(entry);
        env.insert(setting.section(u'=', 0, 0), setting.section(u'=', 1));
    }
    if (m_traits.unprivileged) {
        if (const auto user = unprivilegedUser();
            user && chown(QFile::encodeName(m_home).constData(), user->uid, user->gid) != 0)
            return m_fail(u"cannot hand the runtime folder to the unprivileged user"_s);
    }
    if (!makeFile())
        return false;
    m_tools = env;
    if (!m_traits.program || m_traits.startsProgram)
        return true;

    QProcess* process = startProcess(expand(QString::fromUtf16(m_traits.program)), expand(m_traits.arguments), env,
                                     DesktopLog, m_traits.unprivileged);
    if (!process || !waitUntilUp(process))
        return false;
    if (m_traits.client != Client::X11)
        env.insert(u"WAYLAND_DISPLAY"_s, m_socket);
    if (m_traits.ipcSocket) {
        const QStringList ipc = QDir(m_home).entryList({QString::fromUtf16(m_traits.ipcSocket)}, QDir::System);
        if (ipc.isEmpty())
            return m_fail(u"%1 has no IPC socket"_s.arg(m_traits.name));
        env.insert(QString::fromUtf16(m_traits.ipcVariable), m_home + u'/' + ipc.first());
    }
    m_tools = env;
    return m_traits.client != Client::Both || findXWayland();
}

bool RunningDesktop::startBus(QProcessEnvironment& env)
{
    switch (m_traits.bus) {
    case Bus::None:
        return true;
    case Bus::Unreachable:
        env.insert(u"DBUS_SESSION_BUS_ADDRESS"_s, u"unix:path="_s + m_home + u"/no-bus"_s);
        return true;
    case Bus::Private:
        break;
    }
    // A private one, which prints its address once it listens, on its
    // standard output alone.
    const QString addressFile = m_home + u"/dbus.address"_s;
    const QString listen = QString::fromStdString(common::busListenAddress(QFile::encodeName(m_home).toStdString()));
    QProcess* bus = startProcess(u"dbus-daemon"_s,
                                 {u"--session"_s, u"--nofork"_s, u"--print-address=1"_s, u"--address="_s + listen}, env,
                                 BusLog, false, u"dbus.address"_s);
    if (!bus)
        return false;
    QDeadlineTimer deadline(Patience);
    QString printed;
    while (!(printed = readText(addressFile)).contains(u'\n')) {
        if (deadline.hasExpired() || bus->state() != QProcess::Running)
            return m_fail(u"the D-Bus daemon gave no address: "_s + readText(m_home + u'/' + BusLog).trimmed());
        QThread::msleep(PollInterval);
    }
    env.insert(u"DBUS_SESSION_BUS_ADDRESS"_s, printed.section(u'\n', 0, 0));
    return true;
}

bool RunningDesktop::makeFile()
{
    if (!m_traits.file)
        return true;
    const QString path = m_home + u'/' + QString::fromUtf16(m_traits.file);
    if (!QDir().mkpath(QFileInfo(path).path()))
        return m_fail(u"cannot make the folder of "_s + path);
    if (m_traits.copyOf) {
        const QString source = QString::fromUtf16(m_traits.copyOf);
        return QFile::copy(source, path) || m_fail(u"cannot copy %1 to %2"_s.arg(source, path));
    }
    QFile file(path);
    const QByteArray text = expand(QString::fromUtf8(m_traits.text)).toUtf8();
    if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size())
        return m_fail(u"cannot write %1: %2"_s.arg(path, file.errorString()));
    if (m_traits.unprivileged)
        file.setPermissions(file.permissions() | QFileDevice::ReadOther);
    return true;
}

// ---- When it is up ------------------------------------------------------------------

bool RunningDesktop::waitUntilUp(QProcess* process)
{
    const QString notUp = u"%1 did not come up"_s.arg(m_traits.name);
    switch (m_traits.ready) {
    case Ready::AtOnce:
        return true;
    case Ready::NamesItself:
        return waitFor(process, notUp, [this] { return namesItself(); }) && syncWithWindowManager()
            && waitFor(process, u"%1's panel did not come, or its logo did not go"_s.arg(m_traits.name),
                       [this] { return splashDone(); });
    case Ready::Redirects:
        return waitFor(process, notUp, [this] { return redirected(); }) && syncWithWindowManager();
    case Ready::Covers:
        return waitFor(process, notUp, [this] { return covers(); }) && enterCompositor();
    case Ready::Painted:
        return waitFor(process, notUp, [this] { return painted(); }) && enterCompositor();
    }
    return false;
}

bool RunningDesktop::waitFor(QProcess* process, const QString& what, const std::function<bool()>& ready)
{
    QDeadlineTimer deadline(Patience);
    while (!ready()) {
        if (process->state() != QProcess::Running || deadline.hasExpired())
            return m_fail(what + u": "_s + readText(m_home + u'/' + DesktopLog).trimmed().right(1500));
        QThread::msleep(PollInterval);
    }
    return true;
}

bool RunningDesktop::namesItself()
{
    const WindowId root = m_server.rootWindow();
    const auto check = m_server.property(root, u"_NET_SUPPORTING_WM_CHECK"_s);
    if (!check || check->isEmpty())
        return false;
    const auto name = m_server.property(check->section(u' ', -1).toUInt(nullptr, 16), u"_NET_WM_NAME"_s);
    return name && !name->isEmpty();
}

bool RunningDesktop::redirected()
{
    // All clients' event masks on the root, one of which redirects.
    xcb_connection_t* xcb = m_server.connection();
    const XcbReply<xcb_get_window_attributes_reply_t> attributes(
        xcb_get_window_attributes_reply(xcb, xcb_get_window_attributes(xcb, rootOf(xcb)), nullptr));
    return attributes && (attributes->all_event_masks & XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT);
}

bool RunningDesktop::covers()
{
    if (!QFileInfo::exists(m_home + u'/' + m_socket)) {
        // sway names its socket itself.
        for (const QString& socket : QDir(m_home).entryList({u"wayland-*"_s}, QDir::System)) {
            if (!socket.endsWith(u".lock"_s))
                m_socket = socket;
        }
    }
    xcb_connection_t* xcb = m_server.connection();
    bool covered = false;
    const XcbReply<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(xcb, xcb_query_tree(xcb, rootOf(xcb)), nullptr));
    for (int n = 0; tree && n < xcb_query_tree_children_length(tree.get()) && !covered; ++n) {
        const xcb_window_t child = xcb_query_tree_children(tree.get())[n];
        const XcbReply<xcb_get_window_attributes_reply_t> attributes(
            xcb_get_window_attributes_reply(xcb, xcb_get_window_attributes(xcb, child), nullptr));
        const XcbReply<xcb_get_geometry_reply_t> place(
            xcb_get_geometry_reply(xcb, xcb_get_geometry(xcb, child), nullptr));
        covered = attributes && place && attributes->map_state == XCB_MAP_STATE_VIEWABLE && place->x == 0
            && place->y == 0 && QSize(place->width, place->height) == m_server.screenSize();
    }
    return covered && QFileInfo::exists(m_home + u'/' + m_socket);
}

bool RunningDesktop::painted()
{
    // Its output window covers the screen once both corners show the
    // background. Not the top-left corner: until the pointer enters
    // weston's window, weston draws its pointer there.
    const QSize screen = m_server.screenSize();
    const auto background = [this](QPoint at) {
        const QImage pixel = m_server.image(QRect(at, QSize(1, 1)));
        return !pixel.isNull() && pixel.pixel(0, 0) == Background;
    };
    return QFileInfo::exists(m_home + u'/' + m_socket) && background({screen.width() - 1, 0})
        && background({0, screen.height() - 1});
}

bool RunningDesktop::splashDone()
{
    return !m_traits.splashLast
        || (!m_server.search(QString::fromUtf16(m_traits.splashLast)).isEmpty()
            && m_server.search(QString::fromUtf16(m_traits.splashGone)).isEmpty());
}

bool RunningDesktop::enterCompositor()
{
    // A compositor's X11 backend takes the pointer's place only when the
    // pointer enters its window, and from then on moves its own pointer by
    // the X pointer's motion. The window maps under the pointer, and whether
    // the compositor hears of that depends on timing: if not, its pointer
    // stays at 0,0 and every click lands off by as much. So the pointer
    // enters the window afresh at a known place: a window of the session's
    // own maps under it for a moment, and the pointer leaves the
    // compositor's window and comes back.
    xcb_connection_t* xcb = m_server.connection();
    const xcb_window_t root = rootOf(xcb);
    const QPoint at(m_server.screenSize().width() / 2, m_server.screenSize().height() / 2);
    xcb_warp_pointer(xcb, XCB_NONE, root, 0, 0, 0, 0, qint16(at.x()), qint16(at.y()));
    const xcb_window_t cover = xcb_generate_id(xcb);
    const quint32 overrideRedirect = 1;
    xcb_create_window(xcb, XCB_COPY_FROM_PARENT, cover, root, qint16(at.x()), qint16(at.y()), 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, XCB_CW_OVERRIDE_REDIRECT, &overrideRedirect);
    xcb_map_window(xcb, cover);
    m_server.readEvents(); // a round trip: the pointer has left the compositor's window
    xcb_destroy_window(xcb, cover);
    m_server.readEvents();
    return true;
}

bool RunningDesktop::findXWayland()
{
    // Its own display and authority are on its command line; up once it
    // takes a client.
    QProcess* compositor = m_processes.back().get();
    return waitFor(compositor, u"no XWayland came up"_s, [this, compositor] {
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
        if (m_clientDisplay == m_server.display())
            return false;
        const auto info = runOnClientDisplay(u"xprop"_s, {u"-root"_s, u"-len"_s, u"0"_s});
        return info && info->status == 0;
    });
}

// ---- The program and the tools --------------------------------------------------------

Command RunningDesktop::programCommand(const QString& program, const QStringList& arguments) const
{
    Command command{program, arguments, baseEnvironment(), std::nullopt, false};
    QProcessEnvironment& env = command.environment;
    switch (m_traits.client) {
    case Client::X11:
        env.insert(u"QT_QPA_PLATFORM"_s, u"xcb"_s);
        break;
    case Client::Wayland:
        env.remove(u"DISPLAY"_s);
        env.insert(u"WAYLAND_DISPLAY"_s, m_socket);
        env.insert(u"QT_QPA_PLATFORM"_s, u"wayland"_s);
        break;
    case Client::Both:
        // Both, and the program chooses.
        env.insert(u"DISPLAY"_s, m_clientDisplay);
        env.insert(u"WAYLAND_DISPLAY"_s, m_socket);
        if (!m_clientAuthority.isEmpty())
            env.insert(u"XAUTHORITY"_s, m_clientAuthority);
        break;
    }
    if (m_traits.startsProgram) {
        // The desktop's environment, the program a Wayland client of the
        // desktop's own, as the user the desktop runs as.
        command.program = QString::fromUtf16(m_traits.program);
        command.arguments = expand(m_traits.arguments, program) + arguments;
        command.environment = m_tools;
        command.environment.insert(u"QT_QPA_PLATFORM"_s, u"wayland"_s);
        command.user = m_traits.unprivileged ? unprivilegedUser() : std::nullopt;
        command.wraps = true;
    }
    return command;
}

std::optional<ToolRun> RunningDesktop::runTool(const QString& program, const QStringList& args)
{
    return e2e::runTool(m_tools, program, args, m_fail);
}

std::optional<ToolRun> RunningDesktop::runOnClientDisplay(const QString& program, const QStringList& args)
{
    QProcessEnvironment env;
    env.insert(u"PATH"_s, qEnvironmentVariable("PATH", u"/usr/bin:/bin"_s));
    env.insert(u"DISPLAY"_s, m_clientDisplay);
    if (!m_clientAuthority.isEmpty())
        env.insert(u"XAUTHORITY"_s, m_clientAuthority);
    return e2e::runTool(env, program, args, m_fail);
}

QString RunningDesktop::output() const
{
    return readText(m_home + u'/' + DesktopLog) + readText(m_home + u'/' + BusLog);
}

// ---- What the window manager did ------------------------------------------------------

bool RunningDesktop::syncWithWindowManager()
{
    xcb_connection_t* xcb = m_server.connection();
    if (!xcb)
        return m_fail(u"no X server"_s);
    const xcb_window_t root = rootOf(xcb);
    // A new window of the session's own that never maps: the window manager
    // answers a request for its frame extents by setting them on it (a new
    // window each time, as one may not set the same value twice), and passes
    // on a resize of a window it does not manage, each after the requests
    // before it. Not every manager answers the first.
    if (m_syncWindow)
        xcb_destroy_window(xcb, m_syncWindow);
    m_syncWindow = xcb_generate_id(xcb);
    const quint32 mask = XCB_EVENT_MASK_PROPERTY_CHANGE | XCB_EVENT_MASK_STRUCTURE_NOTIFY;
    xcb_create_window(xcb, XCB_COPY_FROM_PARENT, m_syncWindow, root, 0, 0, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                      XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK, &mask);
    const xcb_client_message_event_t event = clientMessage(m_syncWindow, atom(xcb, "_NET_REQUEST_FRAME_EXTENTS"));
    // Asked again now and then: a window manager that is only starting may
    // not listen yet. KWin now and then leaves the request unanswered on a
    // busy machine; after a while that counts as done too.
    QDeadlineTimer deadline(m_synced ? SyncPatience : Patience);
    for (int round = 0;; ++round) {
        if (round % 25 == 0) {
            xcb_send_event(xcb, false, root, XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                           reinterpret_cast<const char*>(&event));
            const quint32 width = 2 + round / 25;
            xcb_configure_window(xcb, m_syncWindow, XCB_CONFIG_WINDOW_WIDTH, &width);
            xcb_flush(xcb);
        }
        QThread::msleep(10);
        if (m_server.changes(m_syncWindow) > 0) {
            m_synced = true;
            return true;
        }
        if (deadline.hasExpired())
            return m_synced || m_fail(u"the window manager did not answer within %1 ms"_s.arg(Patience));
    }
}

std::optional<QMargins> RunningDesktop::frameExtents(WindowId window)
{
    const auto value = m_server.property(window, u"_NET_FRAME_EXTENTS"_s);
    if (!value)
        return std::nullopt;
    if (value->isEmpty())
        return QMargins();
    const QStringList numbers = value->split(u", "_s);
    if (numbers.size() != 4)
        return m_fail(u"cannot read _NET_FRAME_EXTENTS: "_s + *value), std::nullopt;
    return QMargins(numbers[0].toInt(), numbers[2].toInt(), numbers[1].toInt(), numbers[3].toInt());
}

WindowId RunningDesktop::frameWindow(WindowId window)
{
    xcb_connection_t* xcb = m_server.connection();
    if (!xcb)
        return m_fail(u"no X server"_s), 0;
    xcb_window_t top = window;
    for (;;) {
        const XcbReply<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(xcb, xcb_query_tree(xcb, top), nullptr));
        if (!tree)
            return m_fail(u"window %1 is gone"_s.arg(window)), 0;
        if (tree->parent == tree->root)
            return top;
        top = tree->parent;
    }
}

QRect RunningDesktop::drawnFrame(WindowId window)
{
    const WindowId top = frameWindow(window);
    if (!top)
        return {};
    xcb_connection_t* xcb = m_server.connection();
    const XcbReply<xcb_get_geometry_reply_t> frame(xcb_get_geometry_reply(xcb, xcb_get_geometry(xcb, top), nullptr));
    if (!frame)
        return m_fail(u"window %1 is gone"_s.arg(window)), QRect();
    return {frame->x, frame->y, frame->width + 2 * frame->border_width, frame->height + 2 * frame->border_width};
}

QList<WindowId> RunningDesktop::clientWindows()
{
    QList<WindowId> windows;
    // "window id # 0x400006, 0x400016"
    const auto value = m_server.property(m_server.rootWindow(), u"_NET_CLIENT_LIST"_s);
    if (value && !value->isEmpty()) {
        for (const auto& match : QRegularExpression(u"0x[0-9a-f]+"_s).globalMatch(*value))
            windows << match.captured().toUInt(nullptr, 16);
        return windows;
    }
    return framedWindows();
}

QList<WindowId> RunningDesktop::framedWindows()
{
    xcb_connection_t* xcb = m_server.connection();
    QList<WindowId> windows;
    const xcb_atom_t wmState = atom(xcb, "WM_STATE");
    const auto hasState = [&](xcb_window_t window) {
        const XcbReply<xcb_get_property_reply_t> reply(
            xcb_get_property_reply(xcb, xcb_get_property(xcb, false, window, wmState, wmState, 0, 2), nullptr));
        return reply && reply->type == wmState;
    };
    const auto children = [xcb](xcb_window_t window) {
        const XcbReply<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(xcb, xcb_query_tree(xcb, window), nullptr));
        const xcb_window_t* first = tree ? xcb_query_tree_children(tree.get()) : nullptr;
        return first ? QList<WindowId>(first, first + xcb_query_tree_children_length(tree.get())) : QList<WindowId>();
    };
    for (WindowId top : children(rootOf(xcb))) {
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

} // namespace e2e
