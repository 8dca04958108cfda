// SPDX-License-Identifier: MIT
#include "windowsystem_p.h"

#include "titlebar.h"

#include <QApplication>
#include <QEvent>
#include <QPointer>
#include <QWidget>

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
