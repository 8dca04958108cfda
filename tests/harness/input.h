// SPDX-License-Identifier: MIT
// What a user does to the windows, through xdotool, and the close request
// a window manager's close button sends.
#pragma once

#include "harness.h"

#include <QPoint>
#include <QString>
#include <QStringList>

namespace e2e {

class XServer;

class Input {
public:
    Input(XServer& server, Failure& fail) : m_server(server), m_fail(fail) { }

    // Positions are logical pixels from the window's top-left corner.
    bool click(WindowId window, QPoint at, int button = 1);
    bool moveMouse(WindowId window, QPoint to);
    // Gives the window the focus, then presses keys as xdotool names them
    // ("Return", "alt+m", "Tab").
    bool key(WindowId window, const QString& keys);
    // The same keys to whichever window has the keyboard now.
    bool type(const QString& keys);
    // Asks the window to close, as a window manager's close button does.
    bool close(WindowId window);

private:
    // The xdotool words that bring the pointer there; none if it is there.
    QStringList moveArgs(WindowId window, QPoint to);

    XServer& m_server;
    Failure& m_fail;
};

} // namespace e2e
