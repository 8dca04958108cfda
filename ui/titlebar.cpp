// SPDX-License-Identifier: MIT
#include "titlebar.h"

#include <QEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleOptionTitleBar>
#include <QWindow>

#include <utility>

namespace ui {

// Puts a painted title bar at the top of a window and turns mouse input on it into window actions.
// addTo makes room and removes the native frame; from then on the bar follows the window's title,
// icon, activation and state through an event filter. Painting, sizing and hit testing all build
// their style option in option(), so the parts drawn and the parts that react agree. Mouse
// handlers change m_pressed and m_hovered, which option() turns into the highlighted or sunken
// button.
TitleBar* TitleBar::addTo(QWidget* window)
{
    QList<QWidget*> controls;
    // Gathered before the bar exists, or the bar would be moved down with the controls.
    for (QWidget* child : window->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        // A child that is a window of its own has a position on the screen, not in the client
        // area.
        if (!child->isWindow())
            controls.append(child);
    }
    // The flags must be read here: further down they are cut to the window type, and the button
    // hints are gone.
    auto* bar = new TitleBar(window, window->windowFlags());
    const int height = bar->sizeHint().height();
    const QSize client = window->size();
    // With a bar 24 high, a control at y = 10 goes to y = 34, and a 400 by 300 window becomes 400
    // by 324.
    for (QWidget* control : controls)
        control->move(control->pos() + QPoint(0, height));
    bar->setGeometry(0, 0, client.width(), height);
    // The window type alone: Qt takes a minimize button hint as a request
    // for a frame, and would drop the frameless hint.
    window->setWindowFlags((window->windowFlags() & Qt::WindowType_Mask) | Qt::FramelessWindowHint);
    window->setFixedSize(client.width(), client.height() + height);
    return bar;
}

TitleBar::TitleBar(QWidget* window, Qt::WindowFlags buttons) : QWidget(window), m_window(window), m_buttons(buttons)
{
    setMouseTracking(true); // for the hovered button's look
    setAccessibleName(window->windowTitle());
    window->installEventFilter(this);
}

QSize TitleBar::sizeHint() const
{
    const QStyleOptionTitleBar bar = option();
    return {m_window->width(), style()->pixelMetric(QStyle::PM_TitleBarHeight, &bar, this)};
}

QStyleOptionTitleBar TitleBar::option() const
{
    QStyleOptionTitleBar bar;
    bar.initFrom(this);
    bar.text = m_window->windowTitle();
    bar.icon = m_window->windowIcon();
    // The flags kept from construction, since the window's present ones no longer name the
    // buttons.
    bar.titleBarFlags = m_buttons;
    bar.titleBarState = int(m_window->windowState());
    bar.subControls = QStyle::SC_All;
    // A held button stays the active part wherever the pointer goes, but is sunken only while the
    // pointer is over it.
    bar.activeSubControls = m_pressed != QStyle::SC_None ? m_pressed : m_hovered;
    if (m_pressed != QStyle::SC_None && m_pressed == m_hovered)
        bar.state |= QStyle::State_Sunken;
    // The state and the palette's colour group follow the window already.
    if (m_window->isActiveWindow())
        bar.titleBarState |= QStyle::State_Active;
    return bar;
}

QStyle::SubControl TitleBar::partAt(QPoint pos) const
{
    const QStyleOptionTitleBar bar = option();
    return style()->hitTestComplexControl(QStyle::CC_TitleBar, &bar, pos, this);
}

bool TitleBar::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_window) {
        switch (event->type()) {
        case QEvent::WindowTitleChange:
            setAccessibleName(m_window->windowTitle());
            update();
            break;
        case QEvent::WindowIconChange:
        case QEvent::ActivationChange:
        case QEvent::WindowStateChange:
            update();
            break;
        default:
            break;
        }
    }
    // The bar only watches: the window still handles each event itself.
    return false;
}

void TitleBar::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QStyleOptionTitleBar bar = option();
    style()->drawComplexControl(QStyle::CC_TitleBar, &bar, &painter, this);
}

void TitleBar::mousePressEvent(QMouseEvent* event)
{
    const QStyle::SubControl part = partAt(event->position().toPoint());
    // Tested before the mouse button is, so any button on the icon opens the menu, at the icon's
    // left edge just below the bar.
    if (part == QStyle::SC_TitleBarSysMenu) {
        const QStyleOptionTitleBar bar = option();
        const QRect icon = style()->subControlRect(QStyle::CC_TitleBar, &bar, part, this);
        showWindowMenu(QPoint(icon.left(), height()));
        return;
    }
    if (event->button() == Qt::RightButton) {
        showWindowMenu(event->position().toPoint());
        return;
    }
    if (event->button() != Qt::LeftButton)
        return;
    switch (part) {
    case QStyle::SC_TitleBarMinButton:
    case QStyle::SC_TitleBarCloseButton:
        // Only remembered here; the release decides whether it acts.
        m_pressed = part;
        update();
        break;
    default:
        // The window system moves it, as it would by its own frame.
        if (QWindow* handle = m_window->windowHandle())
            handle->startSystemMove();
        break;
    }
}

void TitleBar::mouseMoveEvent(QMouseEvent* event)
{
    setHovered(partAt(event->position().toPoint()));
}

void TitleBar::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || m_pressed == QStyle::SC_None)
        return;
    // Cleared before anything else, so a release elsewhere also ends the press and the button is
    // no longer drawn sunken.
    const QStyle::SubControl pressed = std::exchange(m_pressed, QStyle::SC_None);
    update();
    // A button acts when released over itself, as any button does.
    if (partAt(event->position().toPoint()) != pressed)
        return;
    if (pressed == QStyle::SC_TitleBarMinButton)
        m_window->showMinimized();
    else
        m_window->close();
}

void TitleBar::leaveEvent(QEvent*)
{
    // No mouse move reports that the pointer has left, so the highlight would otherwise stay.
    setHovered(QStyle::SC_None);
}

void TitleBar::setHovered(QStyle::SubControl part)
{
    // Mouse moves arrive constantly; only a change of part repaints.
    if (part != m_hovered) {
        m_hovered = part;
        update();
    }
}

void TitleBar::showWindowMenu(QPoint at)
{
    QMenu menu(this);
    QAction* minimize = menu.addAction(tr("Mi&nimize"));
    minimize->setEnabled(m_buttons.testFlag(Qt::WindowMinimizeButtonHint));
    menu.addSeparator();
    QAction* close = menu.addAction(tr("&Close"));
    close->setEnabled(m_buttons.testFlag(Qt::WindowCloseButtonHint));
    // What was chosen acts once the menu has gone.
    QAction* chosen = menu.exec(mapToGlobal(at));
    // A dismissed menu returns null, which matches neither action, so nothing happens.
    if (chosen == minimize)
        m_window->showMinimized();
    else if (chosen == close)
        m_window->close();
}

} // namespace ui
