// SPDX-License-Identifier: MIT
#include "x11.h"

#include "stopline.h"

#include <xcbcalls.h>

#include <X11/Xlib.h>

#include <atomic>

namespace startup::x11 {
namespace {

// Qt's X connection once QApplication is made, until it goes.
std::atomic<xcb_connection_t*> s_xcb{nullptr};

// Xlib's end for a connection it finds lost, while Qt connects and before
// Qt sets an end of its own that says so (displayLost): several lines.
int xlibDisplayLost(Display* /*display*/)
{
    stop("the display closed");
}

} // namespace

QByteArray rootAtSpiBus()
{
    xcb_connection_t* connection = xcbcalls::connection();
    const auto atom = connection ? xcbcalls::internAtoms<1>(connection, {"AT_SPI_BUS"}, true) : std::nullopt;
    if (!atom || (*atom)[0] == XCB_ATOM_NONE)
        return {};
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    const xcbcalls::Reply<xcb_get_property_reply_t> property(xcb_get_property_reply(
        connection, xcb_get_property(connection, false, root, (*atom)[0], XCB_ATOM_STRING, 0, 1024), nullptr));
    if (!property || property->format != 8)
        return {};
    return QByteArray(static_cast<const char*>(xcb_get_property_value(property.get())),
                      xcb_get_property_value_length(property.get()));
}

void stopOnLostConnection()
{
    XSetIOErrorHandler(xlibDisplayLost);
}

void watchConnection()
{
    s_xcb = xcbcalls::connection();
}

int connectionError()
{
    xcb_connection_t* connection = s_xcb.load();
    return connection ? xcb_connection_has_error(connection) : 0;
}

} // namespace startup::x11
