// SPDX-License-Identifier: MIT
// What the process asks of X11 itself, for bus.cpp and displayloss.cpp:
// x11.cpp on xcb and Xlib where the build finds both, else x11_dummy.cpp,
// whose calls do nothing and find nothing.
#pragma once

#include <QByteArray>

namespace startup::x11 {

// The address a screen reader's bus launcher publishes on the X root
// window; empty where it names none, or the program does not run on X11.
QByteArray rootAtSpiBus();

// Before Qt connects: a connection that Xlib finds lost ends with the
// program's one line, not Xlib's several.
void stopOnLostConnection();

// Once QApplication exists: Qt's X connection, which connectionError()
// asks about from then on; none where the program does not run on X11.
void watchConnection();

// Why the watched connection broke, as xcb numbers it; 0 while it holds,
// or where none is watched.
int connectionError();

} // namespace startup::x11
