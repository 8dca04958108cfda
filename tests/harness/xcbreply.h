// SPDX-License-Identifier: MIT
// The harness's own shorthand for xcb: replies that free themselves, atoms
// by name, the root window. For the harness's sources only.
#pragma once

#include <QtGlobal>

#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>

namespace e2e {

struct FreeReply {
    void operator()(void* p) const { std::free(p); }
};
template <class T>
using XcbReply = std::unique_ptr<T, FreeReply>;

inline xcb_atom_t atom(xcb_connection_t* xcb, const char* name)
{
    XcbReply<xcb_intern_atom_reply_t> reply(
        xcb_intern_atom_reply(xcb, xcb_intern_atom(xcb, false, quint16(qstrlen(name)), name), nullptr));
    return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
}

inline xcb_window_t rootOf(xcb_connection_t* xcb)
{
    return xcb_setup_roots_iterator(xcb_get_setup(xcb)).data->root;
}

// The client message a window manager or a pager sends: type, on window,
// with its first two words of data.
inline xcb_client_message_event_t clientMessage(xcb_window_t window, xcb_atom_t type, quint32 first = 0,
                                                quint32 second = 0)
{
    xcb_client_message_event_t event{};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = window;
    event.type = type;
    event.data.data32[0] = first;
    event.data.data32[1] = second;
    return event;
}

} // namespace e2e
