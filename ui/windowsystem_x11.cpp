// SPDX-License-Identifier: MIT
#include "windowsystem_p.h"

#include "xcbcalls.h"

#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDialog>
#include <QGuiApplication>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <xcb/xcb.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace windowsystem::x11 {
namespace {

using xcbcalls::internAtoms;
using xcbcalls::Reply;

xcb_connection_t* x11Connection()
{
    return xcbcalls::connection();
}

QMargins qtFrame(QWidget* window)
{
    return window->windowHandle() ? window->windowHandle()->frameMargins() : QMargins();
}

// Whether the window manager names the atom among those it supports.
bool supported(xcb_connection_t* connection, xcb_window_t root, xcb_atom_t netSupported, xcb_atom_t atom)
{
    const Reply<xcb_get_property_reply_t> reply(xcb_get_property_reply(
        connection, xcb_get_property(connection, false, root, netSupported, XCB_ATOM_ATOM, 0, 4096), nullptr));
    if (!reply || reply->format != 32)
        return false;
    const auto* first = static_cast<const xcb_atom_t*>(xcb_get_property_value(reply.get()));
    const auto* last = first + reply->value_len;
    return std::find(first, last, atom) != last;
}

// The window just below the root that holds the window: the window
// manager's frame, or the window itself where the manager drew none.
struct TopLevel {
    xcb_window_t top;
    xcb_window_t root;
};
std::optional<TopLevel> topLevel(xcb_connection_t* connection, xcb_window_t id)
{
    TopLevel found{id, XCB_WINDOW_NONE};
    for (;;) {
        const Reply<xcb_query_tree_reply_t> tree(
            xcb_query_tree_reply(connection, xcb_query_tree(connection, found.top), nullptr));
        if (!tree)
            return std::nullopt;
        found.root = tree->root;
        if (tree->parent == tree->root || tree->parent == XCB_WINDOW_NONE)
            return found;
        found.top = tree->parent;
    }
}

// The frame the window manager drew around the window, read from its top
// level. In the window's logical pixels.
std::optional<QMargins> drawnFrame(xcb_connection_t* connection, QWidget* window)
{
    const auto id = xcb_window_t(window->winId());
    const auto level = topLevel(connection, id);
    if (!level)
        return std::nullopt;
    const auto [top, root] = *level;
    const auto outerCookie = xcb_get_geometry(connection, top);
    const auto clientCookie = xcb_get_geometry(connection, id);
    const auto placeCookie = xcb_translate_coordinates(connection, id, root, 0, 0);
    const Reply<xcb_get_geometry_reply_t> outer(xcb_get_geometry_reply(connection, outerCookie, nullptr));
    const Reply<xcb_get_geometry_reply_t> client(xcb_get_geometry_reply(connection, clientCookie, nullptr));
    const Reply<xcb_translate_coordinates_reply_t> place(
        xcb_translate_coordinates_reply(connection, placeCookie, nullptr));
    if (!outer || !client || !place)
        return std::nullopt;
    // The frame's own border lies outside its geometry.
    const QRect frame(outer->x, outer->y, outer->width + 2 * outer->border_width,
                      outer->height + 2 * outer->border_width);
    const QRect inside(place->dst_x, place->dst_y, client->width, client->height);
    const QMargins native(inside.left() - frame.left(), inside.top() - frame.top(), frame.right() - inside.right(),
                          frame.bottom() - inside.bottom());
    const qreal ratio = window->devicePixelRatioF();
    return QMargins(qRound(native.left() / ratio), qRound(native.top() / ratio), qRound(native.right() / ratio),
                    qRound(native.bottom() / ratio));
}

// An X11 window manager frames a window only once it maps. Most then tell
// the frame in _NET_FRAME_EXTENTS: each time they do, the window centres
// again, until it is no longer where it was put. Where the manager tells
// none, the window centres once it maps, by the frame the manager drew.
// Some managers put the frame, not the client, where the client was asked
// to go: the answer to the first placement with the frame known shows it,
// and every placement after it asks for that much less, without a second
// look.
class FrameWatch final : public QObject, public QAbstractNativeEventFilter {
    Q_OBJECT
public:
    FrameWatch(QWidget* window, xcb_atom_t frameExtents, bool extentsTold)
        : QObject(window), m_window(window), m_id(xcb_window_t(window->winId())), m_frameExtents(frameExtents),
          m_extentsTold(extentsTold)
    {
        QCoreApplication::instance()->installNativeEventFilter(this);
    }
    ~FrameWatch() override { QCoreApplication::instance()->removeNativeEventFilter(this); }

    void centre()
    {
        place(qtFrame(m_window));
        m_mapPending = !m_extentsTold;
    }

    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override
    {
        if (type != "xcb_generic_event_t")
            return false;
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        switch (event->response_type & 0x7f) {
        case XCB_PROPERTY_NOTIFY: {
            const auto* notify = static_cast<const xcb_property_notify_event_t*>(message);
            if (m_extentsTold && notify->window == m_id && notify->atom == m_frameExtents) {
                // Qt reads the new frame as this event goes on; centre once it has.
                QMetaObject::invokeMethod(this, &FrameWatch::recentre, Qt::QueuedConnection);
            }
            break;
        }
        case XCB_CONFIGURE_NOTIFY:
            if (static_cast<const xcb_configure_notify_event_t*>(message)->window == m_id
                && !m_lookUntil.hasExpired()) {
                // Qt reads the new place as this event goes on.
                QMetaObject::invokeMethod(this, &FrameWatch::lookAtPlace, Qt::QueuedConnection);
            }
            break;
        case XCB_MAP_NOTIFY:
            if (m_mapPending && static_cast<const xcb_map_notify_event_t*>(message)->window == m_id) {
                m_mapPending = false;
                // Where the manager put it is no move of the user's: the
                // window could not be seen before.
                QMetaObject::invokeMethod(this, &FrameWatch::centreInDrawnFrame, Qt::QueuedConnection);
            }
            break;
        default:
            break;
        }
        return false;
    }

private:
    void place(QMargins frame)
    {
        placeCentred(m_window, frame, m_shift);
        m_placed = m_window->geometry();
        m_frame = frame;
    }

    // A placement with the frame known, whose outcome is looked at once.
    void placeFramed(QMargins frame)
    {
        place(frame);
        if (!m_looked)
            m_lookUntil = QDeadlineTimer(LookPatience);
    }

    static bool withinFrame(QPoint moved, QMargins frame)
    {
        return std::abs(moved.x()) <= frame.left() + frame.right()
            && std::abs(moved.y()) <= frame.top() + frame.bottom();
    }

    void recentre()
    {
        // A shift by no more than the frame is the manager's framing, which
        // some move the window by for a moment; anything more is someone
        // moving it, and it stays where they put it.
        const QMargins frame = qtFrame(m_window);
        if (withinFrame(m_window->geometry().topLeft() - m_placed.topLeft(), frame))
            placeFramed(frame);
        else
            deleteLater();
    }

    void centreInDrawnFrame()
    {
        if (xcb_connection_t* connection = x11Connection()) {
            if (const auto frame = drawnFrame(connection, m_window))
                placeFramed(*frame);
        }
    }

    void lookAtPlace()
    {
        if (m_looked || m_lookUntil.hasExpired())
            return;
        // The answer is the window where it was asked to go, or its frame
        // there, to the pixel that scaling rounds. Any other place is news
        // from before: afterstep now and then reports where it first put the
        // window only after this placement has been answered. Another size
        // is something else done to the window, such as a full screen, where
        // bspwm never answered a placement that moved nothing: no more looking.
        const QRect now = m_window->geometry();
        const bool resized = now.size() != m_placed.size();
        const QPoint off = now.topLeft() - m_placed.topLeft();
        const QPoint frameThere = off - QPoint(m_frame.left(), m_frame.top());
        const bool framedThere = std::abs(frameThere.x()) <= 1 && std::abs(frameThere.y()) <= 1;
        if (!resized && !off.isNull() && !framedThere)
            return;
        m_looked = true;
        m_lookUntil = QDeadlineTimer();
        if (!resized && !off.isNull()) {
            m_shift = off;
            place(m_frame);
        }
    }

    // Long enough for a busy window manager to have answered the placement.
    static constexpr int LookPatience = 3000;

    QWidget* m_window;
    xcb_window_t m_id;
    xcb_atom_t m_frameExtents;
    bool m_extentsTold;
    bool m_mapPending = false;
    QRect m_placed;   // where it was last placed
    QMargins m_frame; // the frame it was last placed with
    QPoint m_shift;   // how far from where it is asked the manager puts it
    bool m_looked = false;
    QDeadlineTimer m_lookUntil; // expired: no placement waits to be looked at
};

// Sends a window manager a request about a window, as a client asks it.
void sendToManager(xcb_connection_t* connection, xcb_window_t root, xcb_window_t window, xcb_atom_t type,
                   const std::array<uint32_t, 5>& data)
{
    xcb_client_message_event_t event{};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = window;
    event.type = type;
    std::copy(data.begin(), data.end(), event.data.data32);
    xcb_send_event(connection, false, root, XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&event));
}

// Motif's window manager hints, as Qt writes them.
struct MotifHints {
    enum : uint32_t { Functions = 1u << 0, Decorations = 1u << 1 };
    enum : uint32_t {
        FunctionAll = 1u << 0,
        FunctionResize = 1u << 1,
        FunctionMaximize = 1u << 4,
        FunctionClose = 1u << 5
    };
    enum : uint32_t { DecorAll = 1u << 0, DecorResizeHandle = 1u << 2, DecorMaximize = 1u << 6 };
    // Flags, functions, decorations, input mode, status.
    using Value = std::array<uint32_t, 5>;
};

// A window of fixed size: the window manager is told so in every hint that
// can say it, and a size it gives the window anyway is given back at once.
// A manager that insists on its size is answered once, not for ever: the
// window then stays as it is made, until the manager lets it have its size.
class SizeKeeper final : public QObject, public QAbstractNativeEventFilter {
    Q_OBJECT
public:
    SizeKeeper(QWidget* window, Qt::WindowStates refused) : QObject(window), m_window(window), m_refused(refused)
    {
        window->installEventFilter(this);
        QCoreApplication::instance()->installNativeEventFilter(this);
    }
    ~SizeKeeper() override { QCoreApplication::instance()->removeNativeEventFilter(this); }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Before the window maps: Qt wrote its hints as it made the window.
        if (watched == m_window && event->type() == QEvent::Show && !event->spontaneous()
            && !(m_window->windowFlags() & Qt::FramelessWindowHint))
            offerNoResize();
        return false;
    }

    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override
    {
        if (type != "xcb_generic_event_t")
            return false;
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        if ((event->response_type & 0x7f) == XCB_PROPERTY_NOTIFY) {
            // Read here, not from Qt, which misses a state given again
            // after the manager deleted the property.
            const auto* property = static_cast<const xcb_property_notify_event_t*>(message);
            if (property->window == m_window->internalWinId() && property->state == XCB_PROPERTY_NEW_VALUE)
                QMetaObject::invokeMethod(this, &SizeKeeper::refuseGivenStates, Qt::QueuedConnection);
            return false;
        }
        if ((event->response_type & 0x7f) != XCB_CONFIGURE_NOTIFY)
            return false;
        const auto* notify = static_cast<const xcb_configure_notify_event_t*>(message);
        if (notify->window != m_window->internalWinId())
            return false;
        const QSize own = (QSizeF(m_window->minimumSize()) * m_window->devicePixelRatioF()).toSize();
        if (QSize(notify->width, notify->height) == own) {
            m_answered = false;
        } else if (!m_answered) {
            m_answered = true;
            // Once the events that came with the size have been read.
            QMetaObject::invokeMethod(
                this, [this, own] { giveBack(own); }, Qt::QueuedConnection);
        }
        return false;
    }

private:
    // Each refused state the window manager gives is asked away, however
    // often it comes: one that ignores the request sends no new state, so
    // this is no loop.
    void refuseGivenStates()
    {
        xcb_connection_t* connection = x11Connection();
        const auto id = xcb_window_t(m_window->internalWinId());
        const auto atoms = connection
            ? internAtoms(connection,
                          std::array{"_NET_WM_STATE", "_NET_WM_STATE_FULLSCREEN", "_NET_WM_STATE_MAXIMIZED_VERT",
                                     "_NET_WM_STATE_MAXIMIZED_HORZ"})
            : std::nullopt;
        if (!atoms || !id)
            return;
        const auto [netWmState, fullScreen, maximizedVert, maximizedHorz] = *atoms;
        const Reply<xcb_get_property_reply_t> state(
            xcb_get_property_reply(connection,
                                   xcb_get_property(connection, false, id, netWmState, XCB_ATOM_ATOM, 0, 64), nullptr));
        if (!state || state->format != 32)
            return;
        const auto* first = static_cast<const xcb_atom_t*>(xcb_get_property_value(state.get()));
        const auto* last = first + state->value_len;
        const auto given = [&](xcb_atom_t atom) { return std::find(first, last, atom) != last; };
        const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
        constexpr uint32_t Remove = 0, FromApplication = 1;
        if ((m_refused & Qt::WindowFullScreen) && given(fullScreen))
            sendToManager(connection, root, id, netWmState, {Remove, fullScreen, 0, FromApplication, 0});
        if ((m_refused & Qt::WindowMaximized) && (given(maximizedVert) || given(maximizedHorz)))
            sendToManager(connection, root, id, netWmState, {Remove, maximizedVert, maximizedHorz, FromApplication, 0});
        xcb_flush(connection);
    }

    void giveBack(QSize own)
    {
        xcb_connection_t* connection = x11Connection();
        const auto id = xcb_window_t(m_window->internalWinId());
        const auto atoms = connection
            ? internAtoms(connection,
                          std::array{"_NET_WM_STATE", "_NET_WM_STATE_FULLSCREEN", "_NET_WM_STATE_MAXIMIZED_VERT",
                                     "_NET_WM_STATE_MAXIMIZED_HORZ"})
            : std::nullopt;
        if (!atoms || !id)
            return;
        // A maximized or full-screen window gets its size back as that state
        // is undone; a resize now would be kept as its size to go back to.
        const Reply<xcb_get_property_reply_t> state(xcb_get_property_reply(
            connection, xcb_get_property(connection, false, id, (*atoms)[0], XCB_ATOM_ATOM, 0, 64), nullptr));
        if (state && state->format == 32) {
            const auto* first = static_cast<const xcb_atom_t*>(xcb_get_property_value(state.get()));
            const auto* last = first + state->value_len;
            if (std::find_first_of(first, last, atoms->begin() + 1, atoms->end()) != last) {
                m_answered = false;
                return;
            }
        }
        // The size alone: where the manager put the window, it stays.
        const std::array<uint32_t, 2> size{uint32_t(own.width()), uint32_t(own.height())};
        xcb_configure_window(connection, id, XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT, size.data());
        xcb_flush(connection);
    }

    // Qt offers to resize any window with a title bar, and to maximize it
    // when it has that button: the fixed window offers neither.
    void offerNoResize()
    {
        xcb_connection_t* connection = x11Connection();
        const auto atoms = connection ? internAtoms(connection, std::array{"_MOTIF_WM_HINTS"}) : std::nullopt;
        if (!atoms)
            return;
        const xcb_atom_t motif = (*atoms)[0];
        const auto id = xcb_window_t(m_window->winId());
        const Reply<xcb_get_property_reply_t> reply(
            xcb_get_property_reply(connection, xcb_get_property(connection, false, id, motif, motif, 0, 5), nullptr));
        MotifHints::Value hints{};
        if (!reply || reply->format != 32 || reply->value_len != hints.size())
            return;
        std::copy_n(static_cast<const uint32_t*>(xcb_get_property_value(reply.get())), hints.size(), hints.data());
        auto& [flags, functions, decorations, inputMode, status] = hints;
        // With the "all" bit, the others name what is left out.
        const auto without = [](uint32_t& field, uint32_t all, uint32_t left) {
            field = (field & all) ? field | left : field & ~left;
        };
        if (flags & MotifHints::Functions)
            without(functions, MotifHints::FunctionAll, MotifHints::FunctionResize | MotifHints::FunctionMaximize);
        if (flags & MotifHints::Decorations)
            without(decorations, MotifHints::DecorAll, MotifHints::DecorResizeHandle | MotifHints::DecorMaximize);
        xcb_change_property(connection, XCB_PROP_MODE_REPLACE, id, motif, motif, 32, uint32_t(hints.size()),
                            hints.data());
        xcb_flush(connection);
    }

    QWidget* m_window;
    Qt::WindowStates m_refused;
    bool m_answered = false; // a size the manager gave was given back, and not yet taken
};

// A property's 32-bit values; empty where the window has none.
std::vector<uint32_t> values(xcb_connection_t* connection, xcb_window_t window, xcb_atom_t property)
{
    const Reply<xcb_get_property_reply_t> reply(xcb_get_property_reply(
        connection, xcb_get_property(connection, false, window, property, XCB_GET_PROPERTY_TYPE_ANY, 0, 64), nullptr));
    if (!reply || reply->format != 32)
        return {};
    const auto* first = static_cast<const uint32_t*>(xcb_get_property_value(reply.get()));
    return {first, first + reply->value_len};
}

// A modal box is never lost while it shows: a window manager may iconify,
// hide or unmap it, or raise its parent over it, and none of them has to
// offer it back. Each time, the box asks to be mapped, shown, raised and
// given the keyboard, and raises its frame over its parent's itself where
// the manager ignores that; one that is still lost a moment later hides as
// Esc hides it, which frees its parent, and so does a close request on the
// parent while the box is out of sight. Once the box hides, the parent
// takes the keyboard, where the manager hands it nobody or a window of its
// own. Only events wake it, and a timer until the box first comes in
// sight: nothing runs while all is well.
class BoxKeeper final : public QObject, public QAbstractNativeEventFilter {
    Q_OBJECT
public:
    explicit BoxKeeper(QWidget* box) : QObject(box), m_box(box), m_parent(box->parentWidget()->window())
    {
        m_patience.setSingleShot(true);
        m_patience.setInterval(BackPatience);
        connect(&m_patience, &QTimer::timeout, this, &BoxKeeper::backOrClosed);
        box->installEventFilter(this);
        QCoreApplication::instance()->installNativeEventFilter(this);
    }
    ~BoxKeeper() override { QCoreApplication::instance()->removeNativeEventFilter(this); }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->spontaneous())
            return false;
        if (watched == m_box && event->type() == QEvent::Show) {
            start();
        } else if (watched == m_box && event->type() == QEvent::Hide) {
            // Nothing of this showing reaches the next: a late verdict on
            // it would close a box that is only being mapped.
            m_showing = false;
            m_patience.stop();
            returnKeyboard();
        }
        return false;
    }

    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override
    {
        if (type != "xcb_generic_event_t" || !m_atoms)
            return false;
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        switch (event->response_type & 0x7f) {
        case XCB_PROPERTY_NOTIFY: {
            const auto* notify = static_cast<const xcb_property_notify_event_t*>(message);
            if (notify->window == m_id && (notify->atom == m_atoms->wmState || notify->atom == m_atoms->netWmState))
                look();
            break;
        }
        case XCB_MAP_NOTIFY:
            if (static_cast<const xcb_map_notify_event_t*>(message)->window == m_id)
                look();
            break;
        case XCB_UNMAP_NOTIFY:
            if (static_cast<const xcb_unmap_notify_event_t*>(message)->window == m_id)
                look();
            break;
        case XCB_VISIBILITY_NOTIFY:
            if (static_cast<const xcb_visibility_notify_event_t*>(message)->window == m_id)
                look();
            break;
        case XCB_CLIENT_MESSAGE: {
            // Qt drops a close request on a window that a modal box blocks;
            // it is read here, before that.
            const auto* request = static_cast<const xcb_client_message_event_t*>(message);
            if (m_showing && request->window == m_parentId && request->type == m_atoms->protocols
                && request->format == 32 && request->data.data32[0] == m_atoms->deleteWindow)
                QMetaObject::invokeMethod(this, &BoxKeeper::closeIfLost, Qt::QueuedConnection);
            break;
        }
        case XCB_FOCUS_OUT: {
            const auto* focus = static_cast<const xcb_focus_out_event_t*>(message);
            if (focus->event == m_parentId && focus->mode == XCB_NOTIFY_MODE_NORMAL && !m_keyboardUntil.hasExpired())
                QMetaObject::invokeMethod(this, &BoxKeeper::keepKeyboard, Qt::QueuedConnection);
            break;
        }
        default:
            break;
        }
        return false;
    }

private:
    struct Atoms {
        xcb_atom_t wmState, netWmState, hidden, activeWindow, protocols, deleteWindow;
    };

    void start()
    {
        xcb_connection_t* connection = x11Connection();
        if (!connection)
            return;
        if (!m_atoms) {
            const auto atoms = internAtoms(connection,
                                           std::array{"WM_STATE", "_NET_WM_STATE", "_NET_WM_STATE_HIDDEN",
                                                      "_NET_ACTIVE_WINDOW", "WM_PROTOCOLS", "WM_DELETE_WINDOW"});
            if (!atoms)
                return;
            const auto [wmState, netWmState, hidden, activeWindow, protocols, deleteWindow] = *atoms;
            m_atoms = Atoms{wmState, netWmState, hidden, activeWindow, protocols, deleteWindow};
            m_id = xcb_window_t(m_box->winId());
            m_parentId = xcb_window_t(m_parent->winId());
            // Told when something covers it, such as its parent raised over it.
            const Reply<xcb_get_window_attributes_reply_t> attributes(
                xcb_get_window_attributes_reply(connection, xcb_get_window_attributes(connection, m_id), nullptr));
            if (attributes) {
                const uint32_t mask = attributes->your_event_mask | XCB_EVENT_MASK_VISIBILITY_CHANGE;
                xcb_change_window_attributes(connection, m_id, XCB_CW_EVENT_MASK, &mask);
            }
        }
        m_showing = true;
        m_seen = false;
        m_asked = false;
        m_tries = 0;
        // Until it first comes in sight: a manager may drop the map.
        m_patience.start();
        m_keyboardUntil = QDeadlineTimer();
    }

    // Once the events that came with this one have been read.
    void look()
    {
        if (m_showing && !m_lookQueued) {
            m_lookQueued = true;
            QMetaObject::invokeMethod(this, &BoxKeeper::lookNow, Qt::QueuedConnection);
        }
    }

    void lookNow()
    {
        m_lookQueued = false;
        if (!m_showing)
            return;
        const bool unseen = !m_seen;
        if (!lost()) {
            // Modal: the keyboard is the box's as it first comes in sight
            // and once it is back, where the manager left it elsewhere.
            if ((unseen && m_seen) || std::exchange(m_asked, false))
                takeKeyboard();
            if (unseen && m_seen && m_tries == 0)
                m_patience.stop();
            return;
        }
        // A manager that takes it away again at once is not asked for ever.
        if (m_tries >= MaxTries)
            return;
        ++m_tries;
        m_asked = true;
        bringBack();
        // Judged a moment after the last request.
        m_patience.start();
    }

    void backOrClosed()
    {
        if (!m_seen) {
            // Not yet in sight: pekwm now and then never maps a box shown
            // again straight after it hid. Asked again; never closed for
            // being slow to come.
            if (m_tries < MaxTries) {
                ++m_tries;
                bringBack();
                m_patience.start();
            }
            return;
        }
        m_tries = 0;
        if (lost())
            closeBox();
        else if (std::exchange(m_asked, false))
            takeKeyboard();
    }

    // Iconic or hidden; or, once it has been in sight in this showing,
    // unmapped or under its parent. Before that the manager may still be
    // framing it: awesome maps a new window in a frame it maps only later.
    bool lost()
    {
        xcb_connection_t* connection = x11Connection();
        if (!connection || !m_atoms)
            return false;
        const std::vector<uint32_t> wmState = values(connection, m_id, m_atoms->wmState);
        if (!wmState.empty() && wmState.front() == IconicState)
            return true;
        const std::vector<uint32_t> netWmState = values(connection, m_id, m_atoms->netWmState);
        if (std::find(netWmState.begin(), netWmState.end(), m_atoms->hidden) != netWmState.end())
            return true;
        const Reply<xcb_get_window_attributes_reply_t> attributes(
            xcb_get_window_attributes_reply(connection, xcb_get_window_attributes(connection, m_id), nullptr));
        if (!attributes || attributes->map_state != XCB_MAP_STATE_VIEWABLE)
            return m_seen;
        m_seen = true;
        return underParent(connection);
    }

    // Whether the parent's top level lies above the box's.
    bool underParent(xcb_connection_t* connection)
    {
        const auto box = topLevel(connection, m_id);
        const auto parent = topLevel(connection, m_parentId);
        if (!box || !parent || box->top == parent->top)
            return false;
        const Reply<xcb_query_tree_reply_t> tree(
            xcb_query_tree_reply(connection, xcb_query_tree(connection, box->root), nullptr));
        if (!tree)
            return false;
        // Bottom to top.
        const xcb_window_t* first = xcb_query_tree_children(tree.get());
        const xcb_window_t* last = first + xcb_query_tree_children_length(tree.get());
        return std::find(first, last, box->top) < std::find(first, last, parent->top);
    }

    void bringBack()
    {
        xcb_connection_t* connection = x11Connection();
        if (!connection)
            return;
        const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
        xcb_map_window(connection, m_id);
        constexpr uint32_t Remove = 0, FromApplication = 1;
        sendToManager(connection, root, m_id, m_atoms->netWmState, {Remove, m_atoms->hidden, 0, FromApplication, 0});
        sendToManager(connection, root, m_id, m_atoms->activeWindow,
                      {FromApplication, XCB_CURRENT_TIME, m_parentId, 0, 0});
        const uint32_t above = XCB_STACK_MODE_ABOVE;
        xcb_configure_window(connection, m_id, XCB_CONFIG_WINDOW_STACK_MODE, &above);
        // Its frame over the parent's, where the manager let it under.
        if (underParent(connection)) {
            const auto box = topLevel(connection, m_id);
            const auto parent = topLevel(connection, m_parentId);
            if (box && parent && box->top != m_id) {
                const std::array<uint32_t, 2> over{parent->top, XCB_STACK_MODE_ABOVE};
                xcb_configure_window(connection, box->top, XCB_CONFIG_WINDOW_SIBLING | XCB_CONFIG_WINDOW_STACK_MODE,
                                     over.data());
            }
        }
        xcb_flush(connection);
    }

    // The parent's close is refused while the box shows, but where the box
    // is nowhere to be seen, it ends the box.
    void closeIfLost()
    {
        if (m_showing && lost())
            closeBox();
    }

    void closeBox()
    {
        if (auto* dialog = qobject_cast<QDialog*>(m_box))
            QMetaObject::invokeMethod(dialog, &QDialog::reject, Qt::QueuedConnection);
    }

    // Who has the keyboard: nobody (none, the pointer's root or a window of
    // the manager's own), the box, its parent (or the parent's frame), or
    // another client.
    enum class Holder { Nobody, Box, Parent, Other };
    Holder keyboardHolder(xcb_connection_t* connection)
    {
        const Reply<xcb_get_input_focus_reply_t> focus(
            xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
        if (!focus)
            return Holder::Other;
        const auto parent = topLevel(connection, m_parentId);
        xcb_window_t window = focus->focus;
        if (window == XCB_NONE || window == XCB_INPUT_FOCUS_POINTER_ROOT)
            return Holder::Nobody;
        // Up to the root: a client's window has WM_STATE.
        for (;;) {
            if (window == m_id)
                return Holder::Box;
            if (window == m_parentId || (parent && window == parent->top))
                return Holder::Parent;
            if (!values(connection, window, m_atoms->wmState).empty())
                return Holder::Other;
            const Reply<xcb_query_tree_reply_t> tree(
                xcb_query_tree_reply(connection, xcb_query_tree(connection, window), nullptr));
            if (!tree || window == tree->root || tree->parent == XCB_NONE)
                return Holder::Nobody;
            window = tree->parent;
        }
    }

    // The keyboard to a window of the program's that is viewable, unless
    // another client has it.
    void giveKeyboard(xcb_window_t window)
    {
        xcb_connection_t* connection = x11Connection();
        if (!connection || !m_atoms || keyboardHolder(connection) == Holder::Other)
            return;
        const Reply<xcb_get_window_attributes_reply_t> attributes(
            xcb_get_window_attributes_reply(connection, xcb_get_window_attributes(connection, window), nullptr));
        if (!attributes || attributes->map_state != XCB_MAP_STATE_VIEWABLE)
            return;
        xcb_set_input_focus(connection, XCB_INPUT_FOCUS_PARENT, window, XCB_CURRENT_TIME);
        xcb_flush(connection);
    }

    void takeKeyboard()
    {
        xcb_connection_t* connection = x11Connection();
        if (!connection || !m_showing)
            return;
        const Holder holder = keyboardHolder(connection);
        if (holder == Holder::Nobody || holder == Holder::Parent)
            giveKeyboard(m_id);
    }

    void returnKeyboard()
    {
        xcb_connection_t* connection = x11Connection();
        if (!connection || !m_atoms || !m_parent->isVisible() || m_parent->isMinimized())
            return;
        // For a moment, while the manager hands it on, if it does.
        m_keyboardUntil = QDeadlineTimer(KeyboardPatience);
        m_reclaims = 0;
        keepKeyboard();
    }

    void keepKeyboard()
    {
        xcb_connection_t* connection = x11Connection();
        if (!connection || m_showing || m_keyboardUntil.hasExpired() || m_reclaims >= MaxTries)
            return;
        const Holder holder = keyboardHolder(connection);
        if (holder == Holder::Nobody || holder == Holder::Box) {
            ++m_reclaims;
            giveKeyboard(m_parentId);
        }
    }

    // ICCCM's, which xcb names no constant for.
    static constexpr uint32_t IconicState = 3;
    static constexpr int MaxTries = 3;
    // A manager that brings the box back does so within this.
    static constexpr int BackPatience = 1000;
    static constexpr int KeyboardPatience = 1000;

    QWidget* m_box;
    QWidget* m_parent;
    xcb_window_t m_id = XCB_WINDOW_NONE;
    xcb_window_t m_parentId = XCB_WINDOW_NONE;
    std::optional<Atoms> m_atoms;
    bool m_showing = false;
    bool m_seen = false; // in sight since it last showed
    bool m_lookQueued = false;
    bool m_asked = false; // asked back, not yet seen back
    int m_tries = 0;
    QTimer m_patience; // from the last request to bring it back to the verdict
    int m_reclaims = 0;
    QDeadlineTimer m_keyboardUntil; // while the parent takes the keyboard back
};

} // namespace

bool centreOnScreen(QWidget* window)
{
    if (auto* watch = window->findChild<FrameWatch*>(QString(), Qt::FindDirectChildrenOnly)) {
        watch->centre();
        return true;
    }
    xcb_connection_t* connection = x11Connection();
    if (!connection)
        return false;
    const auto atoms = internAtoms(connection, std::array{"_NET_FRAME_EXTENTS", "_NET_SUPPORTED"});
    if (!atoms) {
        placeCentred(window, qtFrame(window));
        return true;
    }
    const auto [frameExtents, netSupported] = *atoms;
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    (new FrameWatch(window, frameExtents, supported(connection, root, netSupported, frameExtents)))->centre();
    return true;
}

void keepSize(QWidget* window, Qt::WindowStates refused)
{
    if (x11Connection())
        new SizeKeeper(window, refused);
}

void keepBoxInSight(QWidget* box)
{
    if (x11Connection())
        new BoxKeeper(box);
}

void markAsBox(QWidget* box)
{
    // Qt has no window flags for these, so the hints go onto the window
    // while it is still unmapped; Qt keeps foreign _NET_WM_STATE atoms when
    // it maps it.
    xcb_connection_t* connection = x11Connection();
    if (!connection)
        return;
    const auto window = xcb_window_t(box->winId());
    const auto atoms = internAtoms(connection,
                                   std::array{
                                       "_NET_WM_STATE",
                                       "_NET_WM_STATE_SKIP_TASKBAR",
                                       "_NET_WM_STATE_SKIP_PAGER",
                                       "_MOTIF_WM_HINTS",
                                       "_NET_WM_ICON",
                                       "_NET_WM_NAME",
                                       "UTF8_STRING",
                                   });
    if (!atoms)
        return;
    const auto [netWmState, skipTaskbar, skipPager, motifHints, netWmIcon, netWmName, utf8] = *atoms;

    const std::array<xcb_atom_t, 2> states{skipTaskbar, skipPager};
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window, netWmState, XCB_ATOM_ATOM, 32,
                        uint32_t(states.size()), states.data());

    // No decorations, and of the functions only close: nothing to move,
    // resize or minimize it by, while the window manager's close (its key,
    // its menu, a pager's) hides it as Esc does. Qt's frameless hint leaves
    // the functions to the window manager.
    const MotifHints::Value hints{MotifHints::Functions | MotifHints::Decorations, MotifHints::FunctionClose, 0, 0, 0};
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window, motifHints, motifHints, 32, uint32_t(hints.size()),
                        hints.data());

    // No caption and no icon: Qt would fall back to the program's name and icon.
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window, netWmName, utf8, 8, 0, nullptr);
    xcb_delete_property(connection, window, netWmIcon);
    xcb_flush(connection);
}

} // namespace windowsystem::x11

#include "windowsystem_x11.moc"
