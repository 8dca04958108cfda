// SPDX-License-Identifier: MIT
#include "session.h"

#include <QDeadlineTimer>
#include <QFileInfo>
#include <QThread>

using namespace Qt::StringLiterals;

namespace e2e {

// m_home is declared before the desktop and the program, so its path exists by the time both are
// built from it. When a step in the body fails, m_ready stays false and start() refuses to run
// anything.
Session::Session(QSize screen, Desktop desktop)
    : m_desktop(desktop, m_server, m_home.path(), m_fail), m_program(m_fail, m_home.filePath(u"program.log"_s))
{
    if (!m_home.isValid()) {
        m_fail(u"cannot make a scratch home: "_s + m_home.errorString());
        return;
    }
    // The desktop needs a display to run on, so it starts only after the server has come up.
    m_ready = m_server.start(screen, m_home.path()) && m_desktop.start();
}

bool Session::start(const QString& program, const QString& workingDir, const Launch& launch)
{
    if (!isReady())
        return false;
    Command command = m_desktop.programCommand(program, launch.arguments);
    keepSanitizerOptions(command.environment);
    // Inserted last, so a variable from addEnvironment() wins over one of the same name from the
    // desktop or the sanitizer options.
    command.environment.insert(m_environment);
    if (command.user) {
        for (const QString& dir : {workingDir, QFileInfo(program).path()})
            openToOthers(dir);
    }
    return m_program.start(command, workingDir, launch);
}

// Each round looks for the window before it checks for an ended program or the deadline, so even
// ms = 0 gets one full search.
WindowId Session::waitForWindow(const QString& name, int ms)
{
    QDeadlineTimer deadline(ms);
    for (;;) {
        // The search is case-blind, so compare the name exactly.
        for (WindowId window : m_server.search(name)) {
            if (m_server.windowName(window) == name)
                return window;
        }
        // A program that has ended will show nothing more.
        if (m_program.hasStarted() && !m_program.isRunning()) {
            // The arg() with several texts fills all places in one pass, so a "%1" inside the
            // program's output is left as it is.
            m_fail(u"the program ended (status %1) before a window \"%2\" appeared: %3"_s.arg(
                QString::number(m_program.exitCode()), name, m_program.output()));
            return 0;
        }
        if (deadline.hasExpired()) {
            m_fail(u"no window \"%1\" appeared within %2 ms"_s.arg(name).arg(ms));
            return 0;
        }
        QThread::msleep(PollInterval);
    }
}

// Take known from mappedWindows() before the action that opens the window. That list keeps windows
// that have since closed, so a short-lived one is still returned.
WindowId Session::waitForNewWindow(const QList<WindowId>& known, int ms)
{
    QDeadlineTimer deadline(ms);
    for (;;) {
        for (WindowId window : m_server.mappedWindows()) {
            if (!known.contains(window))
                return window;
        }
        if (!m_program.isRunning()) {
            m_fail(u"the program ended before a new window appeared: "_s + m_program.output());
            return 0;
        }
        if (deadline.hasExpired()) {
            m_fail(u"no new window appeared within %1 ms"_s.arg(ms));
            return 0;
        }
        QThread::msleep(PollInterval);
    }
}

QString startProgram(Install& install, Session& session, const QByteArray& data)
{
    // The data file is written before the start, so it is in place when the program first looks.
    if (!install.isValid() || !install.writeFile(u"data.txt"_s, data))
        return install.error();
    if (!session.isReady() || !session.start(install.program(), install.dir()))
        return session.error();
    return {};
}

QString startMainWindow(Install& install, Session& session, const QByteArray& data, WindowId& window, QRect& client)
{
    if (QString failed = startProgram(install, session, data); !failed.isEmpty())
        return failed;
    return waitForMainWindow(session, window, client);
}

// On a timeout window is 0 and client keeps its old value.
QString waitForMainWindow(Session& session, WindowId& window, QRect& client)
{
    window = session.waitForWindow(u"Velmora Civs"_s);
    if (!window)
        return session.error();
    client = session.server().geometry(window);
    // geometry() gives an empty rectangle when xwininfo fails, and has then already noted the
    // reason that is returned here.
    return client.isEmpty() ? session.error() : QString();
}

} // namespace e2e
