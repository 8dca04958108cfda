// SPDX-License-Identifier: MIT
// The platform the process asks Qt for, and how it ends.
#pragma once

namespace process {

// Before QApplication exists. Where an X display is there, also through
// XWayland on a Wayland desktop, the program runs on X11, as only there can
// a window centre itself; QT_QPA_PLATFORM, when set, always wins.
void choosePlatform();

// Qt's Wayland client can hang as it takes down its connection (its event
// thread waits for a read that never comes): true where the program should
// end without Qt's teardown, through endNow, as it has nothing left to do.
bool teardownMayHang();

// Ends the program at once with this status, while the application object
// still exists; in a leak-checked build after the check a normal end makes.
[[noreturn]] void endNow(int status);

} // namespace process
