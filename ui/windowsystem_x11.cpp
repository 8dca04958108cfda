#include "windowsystem_x11.h"

#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <QWindow>

#include <xcb/xcb.h>

#include <array>
#include <cstdlib>
#include <memory>
#include <optional>

namespace windowsystem::x11 {
namespace {

struct FreeReply {
    void operator()(void* reply) const { std::free(reply); }
};
template <class T>
using Reply = std::unique_ptr<T, FreeReply>;

xcb_connection_t* x11Connection()
{
    // Other platforms may offer the interface too, with no X server behind it.
    if (QGuiApplication::platformName() != u"xcb")
        return nullptr;
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->connection() : nullptr;
}

// All names in one round trip.
template <std::size_t N>
std::optional<std::array<xcb_atom_t, N>> internAtoms(xcb_connection_t* connection,
                                                     const std::array<const char*, N>& names)
{
    std::array<xcb_intern_atom_cookie_t, N> cookies{};
    for (std::size_t n = 0; n < N; ++n)
        cookies[n] = xcb_intern_atom(connection, false, uint16_t(qstrlen(names[n])), names[n]);
    std::array<xcb_atom_t, N> atoms{};
    bool complete = true;
    for (std::size_t n = 0; n < N; ++n) {
        const Reply<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(connection, cookies[n], nullptr));
        complete = complete && reply;
        atoms[n] = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    }
    return complete ? std::optional(atoms) : std::nullopt;
}

void place(QWidget* window)
{
    placeCentred(window, window->windowHandle() ? window->windowHandle()->frameMargins() : QMargins());
}

// An X11 window manager frames a window only once it maps, and then tells
// the frame in _NET_FRAME_EXTENTS: each time it does, the window centres
// again, until it is no longer where it was put.
class FrameWatch final : public QObject, public QAbstractNativeEventFilter {
    Q_OBJECT
public:
    FrameWatch(QWidget* window, xcb_atom_t frameExtents)
        : QObject(window), m_window(window), m_id(xcb_window_t(window->winId())), m_frameExtents(frameExtents)
    {
        QCoreApplication::instance()->installNativeEventFilter(this);
    }
    ~FrameWatch() override { QCoreApplication::instance()->removeNativeEventFilter(this); }

    void centre()
    {
        place(m_window);
        m_placed = m_window->geometry().topLeft();
    }

    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override
    {
        if (type != "xcb_generic_event_t")
            return false;
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        if ((event->response_type & 0x7f) != XCB_PROPERTY_NOTIFY)
            return false;
        const auto* notify = static_cast<const xcb_property_notify_event_t*>(message);
        if (notify->window == m_id && notify->atom == m_frameExtents) {
            // Qt reads the new frame as this event goes on; centre once it has.
            QMetaObject::invokeMethod(this, &FrameWatch::recentre, Qt::QueuedConnection);
        }
        return false;
    }

private:
    void recentre()
    {
        if (m_window->geometry().topLeft() == m_placed)
            centre();
        else
            deleteLater(); // moved by someone else: it stays where they put it
    }

    QWidget* m_window;
    xcb_window_t m_id;
    xcb_atom_t m_frameExtents;
    QPoint m_placed;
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
    if (const auto atoms = internAtoms(connection, std::array{"_NET_FRAME_EXTENTS"}))
        (new FrameWatch(window, (*atoms)[0]))->centre();
    else
        place(window);
    return true;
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
    enum : uint32_t { HintFunctions = 1u << 0, HintDecorations = 1u << 1 };
    enum : uint32_t { FunctionClose = 1u << 5 };
    const std::array<uint32_t, 5> hints{HintFunctions | HintDecorations, FunctionClose, 0, 0, 0};
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window, motifHints, motifHints, 32, uint32_t(hints.size()),
                        hints.data());

    // No caption and no icon: Qt would fall back to the program's name and icon.
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window, netWmName, utf8, 8, 0, nullptr);
    xcb_delete_property(connection, window, netWmIcon);
    xcb_flush(connection);
}

} // namespace windowsystem::x11

#include "windowsystem_x11.moc"
