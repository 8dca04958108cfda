// SPDX-License-Identifier: MIT
#include "windowsystem.h"

#include "titlebar.h"
#include "windowsystem_p.h"

#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QWidget>
#include <QWindow>

namespace windowsystem {

void placeCentred(QWidget* window, QMargins frame, QPoint shift)
{
    QRect outer(QPoint(), window->size().grownBy(frame));
    outer.moveCenter(window->screen()->geometry().center());
    window->setGeometry(outer.marginsRemoved(frame).translated(-shift));
}

bool onWayland()
{
    return wayland::active();
}

namespace {

// Takes away the refused states once the change that brought them has run
// its course. A Wayland compositor may maximize or fill the screen with a
// window whatever its size hints say (weston's shortcuts do), and ends a
// client whose window then does not take the size it was given. So there Qt
// keeps no maximum size for a fixed window, while the compositor is told
// one: the window takes the size that comes with such a state until it is
// back at its own, and gives any other size back at once. A compositor that
// gives a refused state again straight after the program undid it insists
// (a kiosk compositor maximizes every window): it is answered once, and the
// window then keeps its own size in that state. On X11 the window manager
// is answered each time: a state it gives again is refused again.
class StateGuard final : public QObject {
public:
    StateGuard(QWidget* window, Qt::WindowStates refused)
        : QObject(window), m_window(window), m_refused(refused), m_wayland(onWayland())
    {
        window->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == m_handle) {
            // Each state the window system gives, also one the window has
            // already; not the program's own undoing.
            if (event->type() == QEvent::WindowStateChange && event->spontaneous())
                stateGiven(m_handle->windowStates());
            return false;
        }
        if (watched != m_window)
            return false;
        switch (event->type()) {
        case QEvent::Show:
            if (m_window->windowHandle() != m_handle) {
                m_handle = m_window->windowHandle();
                m_handle->installEventFilter(this);
            }
            if (m_wayland) {
                m_window->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
                // Once the compositor's window exists, which is after this.
                QMetaObject::invokeMethod(
                    this, [this] { wayland::hintFixedSize(m_window); }, Qt::QueuedConnection);
            }
            break;
        case QEvent::Resize:
            if (m_wayland)
                keepOwnSize();
            break;
        default:
            break;
        }
        return false;
    }

private:
    void stateGiven(Qt::WindowStates state)
    {
        if (!(state & m_refused)) {
            m_undone = false;
            return;
        }
        if (m_undone && m_wayland) {
            // Insisted on: no more undoing, and its own size again.
            m_sizeGiven = false;
            keepOwnSize();
            return;
        }
        m_undone = true;
        m_sizeGiven = m_sizeGiven || (state & m_refused & (Qt::WindowMaximized | Qt::WindowFullScreen));
        QMetaObject::invokeMethod(
            this, [this] { m_window->setWindowState(m_window->windowState() & ~m_refused); }, Qt::QueuedConnection);
    }

    // Its own size is its minimum.
    void keepOwnSize()
    {
        const QSize own = m_window->minimumSize();
        if (m_window->size() == own) {
            m_sizeGiven = m_sizeGiven && (m_window->windowState() & m_refused);
        } else if (!m_sizeGiven) {
            m_window->resize(own);
        }
    }

    QWidget* m_window;
    QPointer<QWindow> m_handle;
    Qt::WindowStates m_refused;
    bool m_wayland;
    bool m_sizeGiven = false; // by a refused state, not yet undone
    bool m_undone = false;    // a refused state, since the window system last gave none
};

} // namespace

void centreOnScreen(QWidget* window)
{
    if (x11::centreOnScreen(window))
        return;
    placeCentred(window, window->windowHandle() ? window->windowHandle()->frameMargins() : QMargins());
}

void refuseStates(QWidget* window, Qt::WindowStates refused)
{
    new StateGuard(window, refused);
    x11::keepSize(window, refused);
}

void markAsBox(QWidget* box)
{
    x11::markAsBox(box);
}

void holdBoxInWindow(QWidget* box)
{
    if (onWayland())
        wayland::holdInWindow(box);
    else
        x11::keepBoxInSight(box);
}

void placeBox(QWidget* box)
{
    if (box->isWindow())
        centreOnScreen(box);
    else
        wayland::centreInWindow(box);
}

void addOwnTitleBar(QWidget* window)
{
    // Frameless, Qt asks no Wayland compositor for a frame either, so this
    // bar is the only one on any of them.
    if (onWayland())
        ui::TitleBar::addTo(window);
}

} // namespace windowsystem
