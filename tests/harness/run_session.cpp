// SPDX-License-Identifier: MIT
// e2e-session [WIDTHxHEIGHT] -- COMMAND [ARGUMENT...]
// Runs COMMAND on a private X server of the end-to-end tests' session, for
// the tests and tools that are not written in C++; ends with COMMAND's exit
// status. COMMAND gets the environment as it is but for the desktop: DISPLAY
// names the session's server, HOME and XDG_RUNTIME_DIR are the session's own
// folder, and there is no Wayland display or session bus (a command that
// wants a bus starts its own).
#include "session.h"

#include <QCoreApplication>
#include <QProcess>
#include <QRegularExpression>

#include <cstdio>

#include <csignal>
#include <sys/prctl.h>

using namespace Qt::StringLiterals;

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QStringList args = QCoreApplication::arguments().mid(1);
    QSize screen{1024, 768};
    if (!args.isEmpty() && args.first() != u"--"_s) {
        const auto size = QRegularExpression(uR"(^(\d+)x(\d+)$)"_s).match(args.takeFirst());
        if (!size.hasMatch()) {
            std::fprintf(stderr, "usage: e2e-session [WIDTHxHEIGHT] -- COMMAND [ARGUMENT...]\n");
            return 2;
        }
        screen = {size.captured(1).toInt(), size.captured(2).toInt()};
    }
    if (args.size() < 2 || args.takeFirst() != u"--"_s) {
        std::fprintf(stderr, "usage: e2e-session [WIDTHxHEIGHT] -- COMMAND [ARGUMENT...]\n");
        return 2;
    }

    e2e::Session session(screen);
    if (!session.isReady()) {
        std::fprintf(stderr, "e2e-session: %s\n", qPrintable(session.error()));
        return 1;
    }
    QProcess command;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(u"DISPLAY"_s, session.server().display());
    env.insert(u"HOME"_s, session.home());
    env.insert(u"XDG_RUNTIME_DIR"_s, session.home());
    for (const QString& desktop : {u"WAYLAND_DISPLAY"_s, u"DBUS_SESSION_BUS_ADDRESS"_s, u"XAUTHORITY"_s})
        env.remove(desktop);
    command.setProcessEnvironment(env);
    command.setProcessChannelMode(QProcess::ForwardedChannels);
    command.setInputChannelMode(QProcess::ForwardedInputChannel);
    // Ended with this launcher, as a test's time-out ends it.
    command.setChildProcessModifier([] { prctl(PR_SET_PDEATHSIG, SIGTERM); });
    const QString program = args.takeFirst();
    command.start(program, args);
    if (!command.waitForStarted(-1)) {
        std::fprintf(stderr, "e2e-session: cannot start %s: %s\n", qPrintable(program),
                     qPrintable(command.errorString()));
        return 127;
    }
    command.waitForFinished(-1);
    return command.exitStatus() == QProcess::NormalExit ? command.exitCode() : 128 + SIGTERM;
}
