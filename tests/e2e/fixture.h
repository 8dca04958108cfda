// SPDX-License-Identifier: MIT
// What the end-to-end tests that keep one program running for all their
// checks start from: the program copied into a folder of its own, a session
// with the screen and desktop the test asks for, and the program started
// there on the test's data.
#pragma once

#include "session.h"

#include <QObject>
#include <QStringList>

#include <memory>

namespace e2e {

// The session a test asks for.
struct Setup {
    QSize screen = DefaultScreen;
    Desktop desktop = Desktop::Bare;
    // Variables for the program, "NAME=value".
    QStringList environment{};
};

class Fixture : public QObject {
protected:
    // Starts the program on data in a new session; what went wrong, or the
    // empty text.
    QString startProgram(const QByteArray& data, const Setup& setup = {});
    // The same, and waits for its main window on X11: m_main, m_client.
    QString startMainWindow(const QByteArray& data, const Setup& setup = {});

    std::unique_ptr<Install> m_install;
    std::unique_ptr<Session> m_session;
    WindowId m_main = 0;
    QRect m_client; // the main window's client area on the screen
};

} // namespace e2e
