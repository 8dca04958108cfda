// SPDX-License-Identifier: MIT
#include "input.h"

#include "xcbreply.h"
#include "xserver.h"

using namespace Qt::StringLiterals;

namespace e2e {

// Both callers put this list into one xdotool run, so an empty list means that nothing has to move
// first. It comes back only when the server reports the pointer exactly at the target; with no
// connection or no reply, the move is made anyway.
QStringList Input::moveArgs(WindowId window, QPoint to)
{
    // mousemove --sync waits for a motion, and when the pointer is there
    // already none comes: xdotool would stall for seconds.
    if (xcb_connection_t* xcb = m_server.connection()) {
        XcbReply<xcb_query_pointer_reply_t> pointer(
            xcb_query_pointer_reply(xcb, xcb_query_pointer(xcb, window), nullptr));
        // win_x and win_y are relative to the queried window, as the target is, so they compare
        // without conversion. They mean nothing when the pointer is on another X screen.
        if (pointer && pointer->same_screen && QPoint(pointer->win_x, pointer->win_y) == to)
            return {};
    }
    return {u"mousemove"_s,         u"--sync"_s, u"--window"_s, QString::number(window), QString::number(to.x()),
            QString::number(to.y())};
}

bool Input::click(WindowId window, QPoint at, int button)
{
    // The move and the press are words of one command. With the pointer already in place, only
    // "click 1" is left.
    return m_server.tool(u"xdotool"_s, moveArgs(window, at) + QStringList{u"click"_s, QString::number(button)})
        .has_value();
}

bool Input::moveMouse(WindowId window, QPoint to)
{
    const QStringList move = moveArgs(window, to);
    // An empty list counts as success, and xdotool is not started without a command.
    return move.isEmpty() || m_server.tool(u"xdotool"_s, move).has_value();
}

bool Input::key(WindowId window, const QString& keys)
{
    // The --sync makes xdotool wait for the focus change, so the keys that follow in the same run
    // reach this window.
    QStringList args{u"windowfocus"_s, u"--sync"_s, QString::number(window), u"key"_s, u"--clearmodifiers"_s};
    // "Tab Return" becomes two words, pressed one after the other; doubled spaces add no empty
    // key.
    args += keys.split(u' ', Qt::SkipEmptyParts);
    return m_server.tool(u"xdotool"_s, args).has_value();
}

bool Input::type(const QString& keys)
{
    QStringList args{u"key"_s, u"--clearmodifiers"_s};
    args += keys.split(u' ', Qt::SkipEmptyParts);
    return m_server.tool(u"xdotool"_s, args).has_value();
}

bool Input::close(WindowId window)
{
    xcb_connection_t* xcb = m_server.connection();
    if (!xcb)
        return m_fail(u"no X server"_s);
    // The same request a window manager sends when its close button is hit.
    const xcb_client_message_event_t event = clientMessage(window, atom(xcb, "WM_PROTOCOLS"),
                                                           atom(xcb, "WM_DELETE_WINDOW"), XCB_CURRENT_TIME);
    // With an empty event mask the server delivers the event to the client that created the
    // window. The checked form lets the call below fetch an error, such as for a window that is
    // gone.
    const auto cookie = xcb_send_event_checked(xcb, false, window, XCB_EVENT_MASK_NO_EVENT,
                                               reinterpret_cast<const char*>(&event));
    if (XcbReply<xcb_generic_error_t> error{xcb_request_check(xcb, cookie)})
        return m_fail(u"cannot send WM_DELETE_WINDOW to window %1: X error %2"_s.arg(window).arg(error->error_code));
    // True means that the server took the event, not that the window has closed.
    return true;
}

} // namespace e2e
