// SPDX-License-Identifier: MIT
// The harness's shorthand for xcb, on the program's own (replies that free
// themselves, atoms by name): the root window and a client message. For the
// harness's sources only.
#pragma once

#include "xcbcalls.h"

#include <QtGlobal>

#include <xcb/xcb.h>

namespace e2e {

template <class T>
using XcbReply = xcbcalls::Reply<T>;

inline xcb_atom_t atom(xcb_connection_t* xcb, const char* name)
{
    const auto atoms = xcbcalls::internAtoms<1>(xcb, {name});
    return atoms ? atoms->front() : xcb_atom_t(XCB_ATOM_NONE);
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
