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
#include <QWidget>

class QPainter;

namespace ui {

class Panel;

namespace detail {

// What of its caption a check box or an option button draws, and what that
// was worked out from.
struct VisibleCaption {
    QString source;
    QFont font;
    int width = -1;
    QString shown;
};

// A check box or an option button as its panel and its neighbours see it:
// where it draws its indicator and the drawing, in its own coordinates.
// Neighbours overlap by a pixel; where the indicator of one behind reaches
// into that strip, the one in front draws it over its own background: the
// strip is the front one's, for clicks as for painting, and Qt would show
// nothing else there. The panel tells each which neighbours those are.
class Indicator {
public:
    virtual QRect indicatorRect() const = 0;
    virtual void drawIndicator(QPainter& painter) const = 0;

protected:
    Indicator() = default;
    Indicator(const Indicator&) = delete;
    Indicator& operator=(const Indicator&) = delete;
    ~Indicator() = default;

    // Each neighbour's indicator, drawn where it lies over this control.
    void drawBehind(QPainter& painter) const;
    // Out of its panel, its neighbours there are none of its.
    void forgetBehind() { m_behind.clear(); }

private:
    friend class ui::Panel;
    // Worked out again before any paint once a neighbour has gone.
    struct Behind {
        const Indicator* control;
        QPoint offset; // of its origin from this control's
    };
    QList<Behind> m_behind;
};

// What check boxes and option buttons share: a press anywhere over the
// control counts, an access key acts at once, a long caption is cut to what
// can show, and the indicators of neighbours behind show whole.
template <class Button>
class IndicatorButton : public Button, public Indicator {
public:
    using Button::Button;

    QRect indicatorRect() const override;
    void drawIndicator(QPainter& painter) const override;

protected:
    bool hitButton(const QPoint& pos) const override { return this->rect().contains(pos); }
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;

private:
    VisibleCaption m_caption;
};

extern template class IndicatorButton<QCheckBox>;
extern template class IndicatorButton<QRadioButton>;

} // namespace detail

class CheckBox : public detail::IndicatorButton<QCheckBox> {
    Q_OBJECT
public:
    using IndicatorButton::IndicatorButton;

signals:
    // Any mouse button, before the toggle of the same click.
    void mouseDown(Qt::MouseButton button, Qt::KeyboardModifiers modifiers, QPoint pos);

protected:
    // The arrow keys lead to the box beside it that way on the screen.
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
};

// An option button of a group. The keyboard knows only the members that lie
// inside the window: Tab stops at the selected one, or where none of them is
// selected at the first of them, unselected; the arrow keys select the
// nearest one that way.
class OptionButton : public detail::IndicatorButton<QRadioButton> {
    Q_OBJECT
public:
    explicit OptionButton(const QString& text, QWidget* parent = nullptr);

    // Marks the button out among its group for assistive tools, as a colour
    // does for the eye: they read it as selected, with `why` as its
    // description, and hear of each change. Empty: a plain button.
    void setHighlight(const QString& why);
    QString highlight() const { return m_highlight; }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;

private:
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
// order they are stacked in; and, knowing the order they are stacked in,
// tells each check box and option button which neighbours behind it it
// draws the indicators of, worked out again before the next paint once any
// child has come or gone, moved, been restacked, shown or hidden.
class Panel : public QFrame {
    Q_OBJECT
public:
    using QFrame::QFrame;

    void setReadingOrder(const QList<QWidget*>& controls);
    // The controls given, then any other child in its own order.
    QList<QWidget*> readingOrder() const;

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void findIndicatorsBehind();

    QList<QPointer<QWidget>> m_order;
    bool m_indicatorsMoved = true;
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

// A fixed text of either window: plain text in its own font and colour,
// over its container's background.
QLabel* makeLabel(QWidget* parent, const QString& text, const QFont& font, QColor colour,
                  Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignTop);

} // namespace ui
