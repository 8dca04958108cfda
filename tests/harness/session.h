// SPDX-License-Identifier: MIT
// Drives the real program on a private X server: a session is the server,
// a desktop on it and the program run there, each a part of its own that a
// test asks directly: the server and its windows (server()), the desktop
// and what its window manager did to them (desktop()), the program
// (program()), what a user does (input()) and pictures of the screen
// (pictures()). A call of any part that fails leaves its reason in
// error().
#pragma once

#include "desktop.h"
#include "harness.h"
#include "input.h"
#include "pictures.h"
#include "process.h"
#include "xserver.h"

#include <QByteArray>
#include <QList>
#include <QProcessEnvironment>
#include <QRect>
#include <QString>
#include <QTemporaryDir>

namespace e2e {

class Session {
public:
    // Starts Xvfb with one screen of this size and the desktop on it, with
    // a scratch folder of the session's own.
    explicit Session(QSize screen = DefaultScreen, Desktop desktop = Desktop::Bare);
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    bool isReady() const { return m_ready; }
    QString error() const { return m_fail.why(); }
    // The session's own folder, private to this user: the desktop's home and
    // runtime folder.
    QString home() const { return m_home.path(); }

    XServer& server() { return m_server; }
    RunningDesktop& desktop() { return m_desktop; }
    Program& program() { return m_program; }
    Input& input() { return m_input; }
    Pictures& pictures() { return m_pictures; }

    // Runs the program in a clean environment that names only the desktop's
    // display, with the variables added below.
    bool start(const QString& program, const QString& workingDir, const Launch& launch = {});
    // A variable for programs started from now on, such as a desktop's settings.
    void addEnvironment(const QString& name, const QString& value) { m_environment.insert(name, value); }

    // The first viewable top-level window titled exactly name; 0 on timeout,
    // or once the program has ended.
    WindowId waitForWindow(const QString& name, int ms = Patience);
    // The first top-level window mapped that is not among known; 0 on timeout.
    WindowId waitForNewWindow(const QList<WindowId>& known, int ms = Patience);

private:
    // In the order they end in reverse: the program first, the server last.
    QTemporaryDir m_home;
    Failure m_fail;
    XServer m_server{m_fail};
    RunningDesktop m_desktop;
    Program m_program;
    Input m_input{m_server, m_fail};
    Pictures m_pictures{m_server, m_fail};
    QProcessEnvironment m_environment;
    bool m_ready = false;
};

// Puts data.txt beside the installed program and starts it in the session;
// what went wrong, or the empty text.
QString startProgram(Install& install, Session& session, const QByteArray& data);
// The same, and waits for its main window.
QString startMainWindow(Install& install, Session& session, const QByteArray& data, WindowId& window, QRect& client);
// Waits for the main window of the program the session has started: the
// window, and its client area on the screen.
QString waitForMainWindow(Session& session, WindowId& window, QRect& client);

} // namespace e2e
