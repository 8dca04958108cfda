// SPDX-License-Identifier: MIT
// What every part of the program that speaks xcb shares: the connection Qt
// made, replies that free themselves, and atoms by name. Included only
// where xcb is built.
#pragma once

#include <QGuiApplication>

#include <xcb/xcb.h>

#include <array>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>

namespace xcbcalls {

struct FreeReply {
    void operator()(void* reply) const { std::free(reply); }
};
template <class T>
using Reply = std::unique_ptr<T, FreeReply>;

// Qt's X connection; none where the program does not run on X11 (other
// platforms may offer the interface too, with no X server behind it).
inline xcb_connection_t* connection()
{
    if (QGuiApplication::platformName() != u"xcb")
        return nullptr;
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->connection() : nullptr;
}

// All names in one round trip; with onlyIfExists, a name no client made
// yet is XCB_ATOM_NONE.
template <std::size_t N>
std::optional<std::array<xcb_atom_t, N>> internAtoms(xcb_connection_t* connection,
                                                     const std::array<const char*, N>& names, bool onlyIfExists = false)
{
    std::array<xcb_intern_atom_cookie_t, N> cookies{};
    for (std::size_t n = 0; n < N; ++n)
        cookies[n] = xcb_intern_atom(connection, onlyIfExists, uint16_t(std::strlen(names[n])), names[n]);
    std::array<xcb_atom_t, N> atoms{};
    bool complete = true;
    for (std::size_t n = 0; n < N; ++n) {
        const Reply<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(connection, cookies[n], nullptr));
        complete = complete && reply;
        atoms[n] = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    }
    return complete ? std::optional(atoms) : std::nullopt;
}

} // namespace xcbcalls
