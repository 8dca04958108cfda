// SPDX-License-Identifier: MIT
// What runs on a session's X server beside the program: nothing, an X11
// window manager, or a Wayland compositor in one window that covers the
// screen, each in its packaged default configuration. Everything that
// differs from one to the next is a row of one table.
#pragma once

#include "harness.h"
#include "process.h"

#include <QList>
#include <QMargins>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRect>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace e2e {

class XServer;

enum class Desktop {
    Bare,
    Openbox,
    KWin,
    Mutter,
    Fluxbox,
    IceWM,
    I3,
    Fvwm,
    Cwm,
    Bspwm,
    Awesome,
    AfterStep,
    Twm,
    Evilwm,
    Pekwm,
    Spectrwm,
    Weston,
    Sway,
    Cage,
    KWinWayland,
    MutterWayland,
    KWinXWayland,
    MutterXWayland,
};

// How the program reaches the desktop: on X11, as a Wayland client, or
// with both displays, where it chooses X11 through XWayland.
enum class Client { X11, Wayland, Both };

// When the desktop is up and the program may start.
enum class Ready {
    // At once: nothing runs before the program, or the desktop starts it.
    AtOnce,
    // A window manager, once it names itself on the root window and answers.
    NamesItself,
    // A window manager that names itself nowhere, once it redirects the
    // root's windows.
    Redirects,
    // A compositor, once clients can connect and its window covers the screen.
    Covers,
    // A compositor, once clients can connect and its shell has painted its
    // background from corner to corner.
    Painted,
};

// The session bus it is given: none, a private one, or one nobody listens
// on, for a desktop that would otherwise start one of its own.
enum class Bus { None, Private, Unreachable };

struct DesktopTraits {
    Desktop desktop;
    const char16_t* name;
    // What runs. In it and in the arguments, the environment ("NAME=value")
    // and a file's text, %display, %socket, %width, %height and %home stand
    // for the session's X display, the compositor's Wayland display, the
    // screen's size and the session's folder, and %program for the program.
    const char16_t* program = nullptr;
    QStringList arguments{};
    QStringList environment{};
    Ready ready = Ready::NamesItself;
    Client client = Client::X11;
    Bus bus = Bus::None;
    // Runs as an unprivileged user where the tests run as root, since it
    // refuses root; its files and the session's folder are that user's.
    bool unprivileged = false;
    // Starts with the program, which it runs as its own first child, and
    // ends with it: the program's start runs it.
    bool startsProgram = false;
    // A file made in the session's folder before it starts: a copy of
    // copyOf, or else text.
    const char16_t* file = nullptr;
    const char16_t* copyOf = nullptr;
    const char* text = nullptr;
    // Its tools find it through a socket in the session's folder that this
    // variable names.
    const char16_t* ipcSocket = nullptr;
    const char16_t* ipcVariable = nullptr;
    // Windows of its own start-up: the last to come, and one to wait out.
    const char16_t* splashLast = nullptr;
    const char16_t* splashGone = nullptr;
    // The keys that close the active window; none where its default
    // configuration binds none.
    const char16_t* closeKey = u"alt+F4";
};

const DesktopTraits& traitsOf(Desktop desktop);

// A desktop running on a session's X server, with its processes, its bus
// and its displays; and what its window manager did to the windows.
class RunningDesktop {
public:
    RunningDesktop(Desktop desktop, XServer& server, const QString& home, Failure& fail);
    // Ends its processes, the last started first: the desktop before its bus.
    ~RunningDesktop();
    RunningDesktop(const RunningDesktop&) = delete;
    RunningDesktop& operator=(const RunningDesktop&) = delete;

    // Starts it on the server and waits until it is up.
    bool start();
    const DesktopTraits& traits() const { return m_traits; }
    // How the program starts here: in a clean environment that names only
    // this desktop's display, and under a desktop that starts it, by it.
    Command programCommand(const QString& program, const QStringList& arguments) const;

    // A tool of the desktop's own (swaymsg, dbus-send), with the desktop's
    // environment: its Wayland display, its bus, its IPC socket.
    std::optional<ToolRun> runTool(const QString& program, const QStringList& args);
    // An X tool on the program's display: XWayland's under a compositor with
    // XWayland, otherwise the session's.
    std::optional<ToolRun> runOnClientDisplay(const QString& program, const QStringList& args);
    // What the desktop's processes wrote, for failure messages.
    QString output() const;

    // Returns once the window manager has handled every request sent to it
    // before, by one of its own that it answers in turn.
    bool syncWithWindowManager();
    // _NET_FRAME_EXTENTS as margins; none where the window manager set none.
    std::optional<QMargins> frameExtents(WindowId window);
    // The window below the root that holds the window: the window manager's
    // frame, or the window itself where it drew none; 0 if the window is gone.
    WindowId frameWindow(WindowId window);
    // The frame the window manager drew around the window, from its frame
    // window, border included. Empty if the window is gone.
    QRect drawnFrame(WindowId window);
    // The windows the window manager manages now, from _NET_CLIENT_LIST, or
    // where it keeps none (twm), framedWindows().
    QList<WindowId> clientWindows();
    // The windows below the root, or in a frame there, that have WM_STATE.
    QList<WindowId> framedWindows();

private:
    QString expand(QString text, const QString& program = {}) const;
    QStringList expand(const QStringList& texts, const QString& program = {}) const;
    QProcessEnvironment baseEnvironment() const;
    // One process of the desktop, its output in a log of this name, or its
    // standard output alone in the file output.
    QProcess* startProcess(const QString& program, const QStringList& args, const QProcessEnvironment& env,
                           const QString& log, bool unprivileged = false, const QString& output = {});
    bool startBus(QProcessEnvironment& env);
    bool makeFile();
    bool waitUntilUp(QProcess* process);
    // Polls until ready holds; fails with what once the process has ended
    // or the time is up.
    bool waitFor(QProcess* process, const QString& what, const std::function<bool()>& ready);
    bool namesItself();
    bool redirected();
    bool covers();
    bool painted();
    bool splashDone();
    bool enterCompositor();
    bool findXWayland();

    const DesktopTraits& m_traits;
    XServer& m_server;
    QString m_home;
    Failure& m_fail;
    QString m_socket;
    QString m_clientDisplay;
    QString m_clientAuthority; // XWayland's, where it wants one
    QProcessEnvironment m_tools;
    std::vector<std::unique_ptr<QProcess>> m_processes;
    quint32 m_syncWindow = 0;
    bool m_synced = false; // the window manager has answered once
};

} // namespace e2e
