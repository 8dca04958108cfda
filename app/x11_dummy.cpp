// SPDX-License-Identifier: MIT
// Built without xcb or Xlib: no X11 of the process's own.
#include "x11.h"

namespace startup::x11 {

QByteArray rootAtSpiBus()
{
    return {};
}

void stopOnLostConnection()
{ }

void watchConnection()
{ }

int connectionError()
{
    return 0;
}

} // namespace startup::x11
