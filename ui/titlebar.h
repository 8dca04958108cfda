// SPDX-License-Identifier: MIT
// A title bar that a frameless window draws itself, in the style's own look:
// the window icon, which opens the window menu, the title, and the buttons
// the window's flags allow. Dragging it moves the window.
#pragma once

#include <QStyle>
#include <QWidget>

class QStyleOptionTitleBar;

namespace ui {

class TitleBar : public QWidget {
    Q_OBJECT
public:
    // Makes the window frameless and puts a bar above its client area, with
    // the buttons of the flags it has now: the window grows by the bar's
    // height and its controls move down by it, so none moves within the
    // client area. Call once the controls exist, before the window shows.
    static TitleBar* addTo(QWidget* window);

    QSize sizeHint() const override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    TitleBar(QWidget* window, Qt::WindowFlags buttons);
    QStyleOptionTitleBar option() const;
    QStyle::SubControl partAt(QPoint pos) const;
    void setHovered(QStyle::SubControl part);
    void showWindowMenu(QPoint at); // at, in the bar

    QWidget* m_window;
    Qt::WindowFlags m_buttons;
    QStyle::SubControl m_pressed = QStyle::SC_None; // a button, until released
    QStyle::SubControl m_hovered = QStyle::SC_None;
};

} // namespace ui
