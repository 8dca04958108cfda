// SPDX-License-Identifier: MIT
#include "windowsystem_wayland.h"

#include "titlebar.h"

#include <QApplication>
#include <QEvent>
#include <QPointer>
#include <QWidget>
#include <QWindow>

#if VELMORA_HAVE_WAYLAND_CLIENT
#include <qpa/qplatformnativeinterface.h>

#include "xdg-shell-client-protocol.h"

#include <dlfcn.h>
#endif

namespace windowsystem::wayland {
namespace {

// The parent's area below its own title bar.
QRect clientArea(const QWidget* window)
{
    QRect area = window->rect();
    if (const auto* bar = window->findChild<ui::TitleBar*>(QString(), Qt::FindDirectChildrenOnly))
        area.setTop(bar->geometry().bottom() + 1);
    return area;
}

// Lies over the whole window, title bar included, under the box: a click
// anywhere on it ends there, and nothing under it lights up.
class Veil final : public QWidget {
public:
    explicit Veil(QWidget* window) : QWidget(window)
    {
        setAttribute(Qt::WA_NoSystemBackground);
        setFocusPolicy(Qt::NoFocus);
        hide();
    }

protected:
    bool event(QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseMove:
        case QEvent::Wheel:
        case QEvent::ContextMenu:
            event->accept();
            return true;
        default:
            return QWidget::event(event);
        }
    }
};

// While the box shows: the veil over its window, the window's shortcuts
// held back but for the box's own, and afterwards the focus back where it was.
class Hold final : public QObject {
public:
    explicit Hold(QWidget* box) : QObject(box), m_box(box), m_veil(new Veil(box->parentWidget()))
    {
        box->installEventFilter(this);
        box->parentWidget()->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::Show:
            if (watched == m_box)
                cover();
            break;
        case QEvent::Hide:
            if (watched == m_box)
                uncover();
            break;
        case QEvent::Resize:
            if (watched == m_box->parentWidget())
                m_veil->setGeometry(m_box->parentWidget()->rect());
            break;
        case QEvent::Shortcut:
            // An access key of the window beneath, such as About's, does nothing.
            if (auto* target = qobject_cast<QWidget*>(watched))
                return target != m_box && !m_box->isAncestorOf(target);
            break;
        default:
            break;
        }
        return false;
    }

private:
    void cover()
    {
        QWidget* window = m_box->parentWidget();
        m_focusBefore = window->focusWidget();
        m_veil->setGeometry(window->rect());
        m_veil->show();
        m_veil->raise();
        m_box->raise();
        qApp->installEventFilter(this);
    }

    void uncover()
    {
        qApp->removeEventFilter(this);
        m_veil->hide();
        if (m_focusBefore)
            m_focusBefore->setFocus(Qt::OtherFocusReason);
    }

    QWidget* m_box;
    Veil* m_veil;
    QPointer<QWidget> m_focusBefore;
};

} // namespace

bool active()
{
    return QGuiApplication::platformName().startsWith(u"wayland");
}

void hintFixedSize(QWidget* window)
{
#if VELMORA_HAVE_WAYLAND_CLIENT
    QWindow* handle = window->windowHandle();
    QPlatformNativeInterface* native = QGuiApplication::platformNativeInterface();
    if (!handle || !native)
        return;
    auto* toplevel = static_cast<xdg_toplevel*>(native->nativeResourceForWindow("xdg_toplevel", handle));
    if (!toplevel)
        return;
    // The requests go through the wayland-client that Qt's Wayland platform
    // has loaded: a program that named the library would load it at every
    // start, also where it runs on X11.
    using Marshal = wl_proxy* (*)(wl_proxy*, uint32_t, const wl_interface*, uint32_t, uint32_t, ...);
    using Version = uint32_t (*)(wl_proxy*);
    void* client = dlopen("libwayland-client.so.0", RTLD_LAZY | RTLD_NOLOAD);
    const auto marshal = client ? reinterpret_cast<Marshal>(dlsym(client, "wl_proxy_marshal_flags")) : nullptr;
    const auto version = client ? reinterpret_cast<Version>(dlsym(client, "wl_proxy_get_version")) : nullptr;
    if (marshal && version) {
        auto* proxy = reinterpret_cast<wl_proxy*>(toplevel);
        const QSize size = window->minimumSize();
        for (const uint32_t request : {XDG_TOPLEVEL_SET_MIN_SIZE, XDG_TOPLEVEL_SET_MAX_SIZE})
            marshal(proxy, request, nullptr, version(proxy), 0, size.width(), size.height());
    }
    if (client)
        dlclose(client);
#else
    Q_UNUSED(window);
#endif
}

void holdInWindow(QWidget* box)
{
    // A child widget, no longer a window of its own; hidden until shown.
    box->setWindowFlags(Qt::Widget);
    box->hide();
    new Hold(box);
}

void centreInWindow(QWidget* box)
{
    QRect place(QPoint(), box->size());
    place.moveCenter(clientArea(box->parentWidget()).center());
    box->setGeometry(place);
}

} // namespace windowsystem::wayland
