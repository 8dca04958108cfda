// SPDX-License-Identifier: MIT
// The few places where a Qt widget needs to act like the window's controls:
// a press anywhere over the control counts, access keys act at once, an
// indicator shows whole under a neighbour in front, and picture panels draw
// their picture unscaled. For screen readers and other
// assistive tools, the buttons' actions wait while a modal box is up, panels
// read their controls in the order given, and a text box is named by its label.
#pragma once

#include "look/twips.h"

#include <QCheckBox>
#include <QFrame>
#include <QLabel>
#include <QList>
#include <QPixmap>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QStyleOptionButton>
#include <QWidget>

class QPainter;

namespace ui {

namespace detail {
// Where a check box or an option button draws its indicator, and which
// neighbours behind it show theirs through it: worked out at a paint, and
// again once any such control has moved, been restacked, shown or hidden.
struct IndicatorLayout {
    int generation = -1;
    QRect indicator;
    QList<QPointer<const QAbstractButton>> behind;
};
// What of its caption a check box or an option button draws, and what that
// was worked out from.
struct VisibleCaption {
    QString source;
    QFont font;
    int width = -1;
    QString shown;
};
} // namespace detail

// Neighbouring check boxes and option buttons overlap by a pixel. Where the
// indicator of one behind reaches into that strip, the one in front draws
// it over its own background: the strip is the front one's, for clicks as
// for painting, and Qt would show nothing else there.
class CheckBox : public QCheckBox {
    Q_OBJECT
public:
    using QCheckBox::QCheckBox;

    // Where it draws its indicator, and the drawing, in its own coordinates.
    QRect indicatorRect() const;
    void drawIndicator(QPainter& painter) const;

signals:
    // Any mouse button, before the toggle of the same click.
    void mouseDown(Qt::MouseButton button, Qt::KeyboardModifiers modifiers, QPoint pos);

protected:
    bool hitButton(const QPoint& pos) const override { return rect().contains(pos); }
    // The arrow keys lead to the box beside it that way on the screen.
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;

private:
    QStyleOptionButton styleOption() const;

    mutable detail::IndicatorLayout m_layout;
    mutable detail::VisibleCaption m_caption;
};

// An option button of a group. The keyboard knows only the members that lie
// inside the window: Tab stops at the selected one, or where none of them is
// selected at the first of them, unselected; the arrow keys select the
// nearest one that way.
class OptionButton : public QRadioButton {
    Q_OBJECT
public:
    explicit OptionButton(const QString& text, QWidget* parent = nullptr);

    QRect indicatorRect() const;
    void drawIndicator(QPainter& painter) const;

    // Marks the button out among its group for assistive tools, as a colour
    // does for the eye: they read it as selected, with `why` as its
    // description, and hear of each change. Empty: a plain button.
    void setHighlight(const QString& why);
    QString highlight() const { return m_highlight; }

protected:
    bool hitButton(const QPoint& pos) const override { return rect().contains(pos); }
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    bool event(QEvent* event) override;

private:
    QStyleOptionButton styleOption() const;

    mutable detail::IndicatorLayout m_layout;
    mutable detail::VisibleCaption m_caption;
    QString m_highlight;
};

class CommandButton : public QPushButton {
    Q_OBJECT
public:
    using QPushButton::QPushButton;

protected:
    bool event(QEvent* event) override;
};

// Holds controls that a screen reader reads in the order given, whatever
// order they are stacked in.
class Panel : public QFrame {
    Q_OBJECT
public:
    using QFrame::QFrame;

    void setReadingOrder(const QList<QWidget*>& controls);
    // The controls given, then any other child in its own order.
    QList<QWidget*> readingOrder() const;

private:
    QList<QPointer<QWidget>> m_order;
};

// Draws its picture from the top-left corner, one image pixel to one
// logical pixel, cut off at the edges. Takes the focus, and marks it along
// its edges once the keyboard has moved the focus in the window.
class PicturePanel : public Panel {
    Q_OBJECT
public:
    PicturePanel(const QPixmap& picture, QWidget* parent);

    // The colour of the focus mark; the panel's text colour until set.
    void setMarkColour(QColor colour);

protected:
    void paintEvent(QPaintEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void updateMark();

    QPixmap m_picture;
    QColor m_markColour;
};

// A label whose text is content: a screen reader reads it as text, under the
// name of the label whose buddy it is, and hears each new text as it comes,
// as from Qt's own text views.
class TextBox : public QLabel {
    Q_OBJECT
public:
    using QLabel::QLabel;

    // QLabel's own, and the text that went and the text that came told to
    // assistive tools. Called through a QLabel, they tell nothing.
    void setText(const QString& text);
    void clear() { setText({}); }
};

// The answer of an action, for a screen reader to speak at once: the
// control's child for assistive tools. Each answer is new, and where the
// control has the focus it takes the focus from it for assistive tools, as
// its current item: a screen reader speaks what the focus reaches, also
// amid the many changes of a pick; elsewhere it is a notification shown.
class Announcement : public QObject {
    Q_OBJECT
public:
    QWidget* control() const { return static_cast<QWidget*>(parent()); }
    QString text() const { return m_text; }

private:
    Announcement(QWidget* control, const QString& text) : QObject(control), m_text(text) { }
    friend void announce(QWidget* control, const QString& text);

    QString m_text;
};

// Tells this answer from the control, in place of the one before.
void announce(QWidget* control, const QString& text);
// The control's last answer; none before the first.
Announcement* announcementOf(const QWidget* control);

// A fixed text of either window: plain text at its place, in its own font
// and colour, over its container's background.
QLabel* makeLabel(QWidget* parent, look::Twips place, const QString& text, const QFont& font, QColor colour,
                  Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignTop);

} // namespace ui
