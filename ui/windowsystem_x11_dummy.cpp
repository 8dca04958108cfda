// SPDX-License-Identifier: MIT
// Built without xcb: no X11 hints beyond Qt's flags, and a window centred
// by the frame Qt knows.
#include "windowsystem_p.h"

namespace windowsystem::x11 {

bool centreOnScreen(QWidget* /*window*/)
{
    return false;
}

void keepSize(QWidget* /*window*/, Qt::WindowStates /*refused*/)
{ }

void markAsBox(QWidget* /*box*/)
{ }

void keepBoxInSight(QWidget* /*box*/)
{ }

} // namespace windowsystem::x11
