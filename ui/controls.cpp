// SPDX-License-Identifier: MIT
#include "controls.h"

#include "look/colours.h"

#include <QAccessible>
#include <QApplication>
#include <QButtonGroup>
#include <QCoreApplication>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QShortcutEvent>
#include <QStyleOptionButton>
#include <QStylePainter>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <tuple>
#include <utility>
#include <vector>

namespace ui {
namespace {

// An access key clicks at once, not after Qt's animated delay, so the whole
// chain of reactions has run when the key event returns.
bool handleShortcut(QAbstractButton* button, QEvent* event)
{
    if (event->type() != QEvent::Shortcut)
        return false;
    if (static_cast<QShortcutEvent*>(event)->isAmbiguous()) {
        button->setFocus(Qt::ShortcutFocusReason);
        return true;
    }
    if (button->focusPolicy() != Qt::NoFocus)
        button->setFocus(Qt::ShortcutFocusReason);
    button->click();
    return true;
}

// Whether the control shows in its window at all: the blank option lies
// wholly beyond its edge.
bool liesInWindow(const QWidget* control)
{
    const QWidget* window = control->window();
    return !control->isHidden() && control->isEnabled()
        && QRect(QPoint(), window->size()).intersects(QRect(control->mapTo(window, QPoint()), control->size()));
}

// The member of an option group that Tab stops at.
QAbstractButton* groupStop(const QButtonGroup* group)
{
    QAbstractButton* selected = group->checkedButton();
    if (selected && liesInWindow(selected))
        return selected;
    const QList<QAbstractButton*> members = group->buttons();
    const auto first = std::find_if(members.begin(), members.end(), liesInWindow);
    return first != members.end() ? *first : selected;
}

// Qt lets Tab stop at the member that last had the focus; this one stops at
// groupStop, whatever had the focus, and never at a member out of sight.
void keepGroupStop(const QAbstractButton* button)
{
    const QButtonGroup* group = button->group();
    if (!group)
        return;
    const QAbstractButton* stop = groupStop(group);
    for (QAbstractButton* member : group->buttons()) {
        const auto policy = member->focusPolicy();
        member->setFocusPolicy(member == stop ? Qt::FocusPolicy(policy | Qt::TabFocus)
                                              : Qt::FocusPolicy(policy & ~Qt::TabFocus));
    }
}

// The member of the group that an arrow key leads to: the nearest that way,
// one in line before any other; none at the edge of the group.
QAbstractButton* neighbourTowards(const QAbstractButton* from, int key)
{
    const bool across = key == Qt::Key_Left || key == Qt::Key_Right;
    const QRect here(from->mapToGlobal(QPoint()), from->size());
    QAbstractButton* nearest = nullptr;
    std::tuple<bool, int, int> best;
    for (QAbstractButton* member : from->group()->buttons()) {
        if (member == from || !liesInWindow(member))
            continue;
        const QRect there(member->mapToGlobal(QPoint()), member->size());
        const QPoint step = there.center() - here.center();
        const int ahead = key == Qt::Key_Left ? -step.x()
            : key == Qt::Key_Right            ? step.x()
            : key == Qt::Key_Up               ? -step.y()
                                              : step.y();
        const int aside = std::abs(across ? step.y() : step.x());
        const bool inLine = across ? there.top() <= here.bottom() && here.top() <= there.bottom()
                                   : there.left() <= here.right() && here.left() <= there.right();
        const std::tuple score{!inLine, ahead, aside};
        if (ahead > 0 && (!nearest || score < best)) {
            nearest = member;
            best = score;
        }
    }
    return nearest;
}

// The box an arrow key leads to among the boxes beside it: Up and Down along
// its column, Left and Right into the next column at the nearest row, of
// two as near the lower, as a heading opens what lies under it; none at an
// edge.
CheckBox* boxTowards(const CheckBox* from, int key)
{
    const QWidget* parent = from->parentWidget();
    if (!parent)
        return nullptr;
    const bool across = key == Qt::Key_Left || key == Qt::Key_Right;
    const int forward = key == Qt::Key_Left || key == Qt::Key_Up ? -1 : 1;
    const QPoint here = from->pos();
    QList<CheckBox*> boxes;
    for (QObject* child : parent->children()) {
        auto* box = qobject_cast<CheckBox*>(child);
        if (box && box != from && !box->isHidden() && box->isEnabled())
            boxes.append(box);
    }
    // Across, only the nearest column that way counts.
    std::optional<int> column;
    if (across) {
        for (const CheckBox* box : std::as_const(boxes)) {
            const int ahead = forward * (box->x() - here.x());
            if (ahead > 0 && (!column || ahead < forward * (*column - here.x())))
                column = box->x();
        }
        if (!column)
            return nullptr;
    }
    CheckBox* nearest = nullptr;
    std::pair<int, int> best;
    for (CheckBox* box : std::as_const(boxes)) {
        const int dy = box->y() - here.y();
        std::pair<int, int> score;
        if (across) {
            if (box->x() != *column)
                continue;
            score = {std::abs(dy), -dy};
        } else {
            if (box->x() != here.x() || forward * dy <= 0)
                continue;
            score = {forward * dy, 0};
        }
        if (!nearest || score < best) {
            nearest = box;
            best = score;
        }
    }
    return nearest;
}

// A change of a child after which what lies behind a check box or an
// option button, or behind its neighbours, may differ.
bool movesIndicators(const QEvent* event)
{
    switch (event->type()) {
    case QEvent::Move:
    case QEvent::Resize:
    case QEvent::ZOrderChange:
    case QEvent::Show:
    case QEvent::Hide:
    case QEvent::ShowToParent:
    case QEvent::HideToParent:
    case QEvent::StyleChange:
    case QEvent::LayoutDirectionChange:
    case QEvent::ScreenChangeInternal:
        return true;
    default:
        return false;
    }
}

// The style's elements of each kind of indicator button.
template <class Button>
struct Elements;
template <>
struct Elements<QCheckBox> {
    static constexpr QStyle::SubElement indicator = QStyle::SE_CheckBoxIndicator;
    static constexpr QStyle::PrimitiveElement mark = QStyle::PE_IndicatorCheckBox;
    static constexpr QStyle::ControlElement whole = QStyle::CE_CheckBox;
};
template <>
struct Elements<QRadioButton> {
    static constexpr QStyle::SubElement indicator = QStyle::SE_RadioButtonIndicator;
    static constexpr QStyle::PrimitiveElement mark = QStyle::PE_IndicatorRadioButton;
    static constexpr QStyle::ControlElement whole = QStyle::CE_RadioButton;
};

// The caption a control can show: a short one whole; of a longer one, its
// characters as far as their advances reach half again past the control's
// width, as shaping moves glyphs by a little only. The rest lies past the
// edge, and would be shaped at every paint all the same. Worked out again
// only once the caption, font or width has changed.
const QString& visibleCaption(const QAbstractButton* button, detail::VisibleCaption& caption)
{
    const QString text = button->text();
    if (caption.width == button->width() && caption.font == button->font() && caption.source == text)
        return caption.shown;
    caption.width = button->width();
    caption.font = button->font();
    caption.source = text;
    caption.shown = text;
    // Any caption may be drawn whole; measuring pays only for a long one.
    if (text.size() <= caption.width / 2)
        return caption.shown;
    const QFontMetricsF metrics(caption.font);
    const qreal reach = 1.5 * caption.width;
    qreal advance = 0;
    qsizetype at = 0;
    while (at < text.size() && advance <= reach) {
        if (text.at(at).isHighSurrogate() && at + 1 < text.size()) {
            advance += metrics.horizontalAdvance(text.mid(at, 2));
            at += 2;
        } else {
            advance += metrics.horizontalAdvance(text.at(at));
            ++at;
        }
    }
    caption.shown.truncate(at);
    return caption.shown;
}

} // namespace

namespace detail {

void Indicator::drawBehind(QPainter& painter) const
{
    for (const Behind& behind : m_behind) {
        painter.save();
        painter.translate(behind.offset);
        behind.control->drawIndicator(painter);
        painter.restore();
    }
}

template <class Button>
QRect IndicatorButton<Button>::indicatorRect() const
{
    QStyleOptionButton option;
    option.initFrom(this);
    return this->style()->subElementRect(Elements<Button>::indicator, &option, this);
}

template <class Button>
void IndicatorButton<Button>::drawIndicator(QPainter& painter) const
{
    QStyleOptionButton option;
    this->initStyleOption(&option);
    option.rect = indicatorRect();
    this->style()->drawPrimitive(Elements<Button>::mark, &option, &painter, this);
}

// Paints the control as Qt does, then, over it, whatever indicators of the
// neighbours behind it reach into it.
template <class Button>
void IndicatorButton<Button>::paintEvent(QPaintEvent*)
{
    QStyleOptionButton option;
    this->initStyleOption(&option);
    option.text = visibleCaption(this, m_caption);
    QStylePainter painter(this);
    painter.drawControl(Elements<Button>::whole, option);
    drawBehind(painter);
}

template <class Button>
bool IndicatorButton<Button>::event(QEvent* event)
{
    if (event->type() == QEvent::ParentChange)
        forgetBehind();
    return handleShortcut(this, event) || Button::event(event);
}

template class IndicatorButton<QCheckBox>;
template class IndicatorButton<QRadioButton>;

} // namespace detail

OptionButton::OptionButton(const QString& text, QWidget* parent) : IndicatorButton(text, parent)
{
    connect(this, &QAbstractButton::toggled, this, [this] { keepGroupStop(this); });
}

void OptionButton::setHighlight(const QString& why)
{
    if (why == m_highlight)
        return;
    const bool wasHighlighted = !m_highlight.isEmpty();
    m_highlight = why;
    QAccessibleEvent described(this, QAccessible::DescriptionChanged);
    QAccessible::updateAccessibility(&described);
    if (wasHighlighted == why.isEmpty()) {
        QAccessible::State selected;
        selected.selected = true;
        QAccessibleStateChangeEvent changed(this, selected);
        QAccessible::updateAccessibility(&changed);
        // Qt's bridge to AT-SPI reports a change of the selected state from this one.
        QAccessibleEvent selection(this, QAccessible::Selection);
        QAccessible::updateAccessibility(&selection);
    }
}

void OptionButton::keyPressEvent(QKeyEvent* event)
{
    const int key = event->key();
    if (!group() || (key != Qt::Key_Left && key != Qt::Key_Right && key != Qt::Key_Up && key != Qt::Key_Down)) {
        IndicatorButton::keyPressEvent(event);
        return;
    }
    QAbstractButton* next = neighbourTowards(this, key);
    if (!next) {
        event->ignore();
        return;
    }
    // The focus first, then the pick: a screen reader hears the button
    // reached, then what picking it showed.
    next->setFocus(key == Qt::Key_Left || key == Qt::Key_Up ? Qt::BacktabFocusReason : Qt::TabFocusReason);
    next->click();
}

void OptionButton::focusInEvent(QFocusEvent* event)
{
    IndicatorButton::focusInEvent(event);
    keepGroupStop(this);
}

void CheckBox::keyPressEvent(QKeyEvent* event)
{
    const int key = event->key();
    if (key != Qt::Key_Left && key != Qt::Key_Right && key != Qt::Key_Up && key != Qt::Key_Down) {
        IndicatorButton::keyPressEvent(event);
        return;
    }
    if (CheckBox* next = boxTowards(this, key)) {
        next->setFocus(key == Qt::Key_Left || key == Qt::Key_Up ? Qt::BacktabFocusReason : Qt::TabFocusReason);
        return;
    }
    // At an edge the focus stays, and shows where it is.
    window()->setAttribute(Qt::WA_KeyboardFocusChange);
    update();
}

void CheckBox::mousePressEvent(QMouseEvent* event)
{
    emit mouseDown(event->button(), event->modifiers(), event->position().toPoint());
    IndicatorButton::mousePressEvent(event);
}

bool CommandButton::event(QEvent* event)
{
    return handleShortcut(this, event) || QPushButton::event(event);
}

void Panel::setReadingOrder(const QList<QWidget*>& controls)
{
    m_order.clear();
    for (QWidget* control : controls)
        m_order.append(control);
}

QList<QWidget*> Panel::readingOrder() const
{
    QList<QWidget*> order;
    for (const QPointer<QWidget>& control : m_order) {
        if (control && control->parentWidget() == this)
            order.append(control);
    }
    for (QObject* child : children()) {
        auto* widget = qobject_cast<QWidget*>(child);
        if (widget && !widget->isWindow() && !order.contains(widget))
            order.append(widget);
    }
    return order;
}

bool Panel::event(QEvent* event)
{
    if (event->type() == QEvent::ChildAdded || event->type() == QEvent::ChildRemoved) {
        QObject* child = static_cast<QChildEvent*>(event)->child();
        if (event->type() == QEvent::ChildRemoved)
            child->removeEventFilter(this);
        else if (child->isWidgetType())
            child->installEventFilter(this);
        m_indicatorsMoved = true;
    }
    return QFrame::event(event);
}

bool Panel::eventFilter(QObject* watched, QEvent* event)
{
    if (movesIndicators(event))
        m_indicatorsMoved = true;
    else if (event->type() == QEvent::Paint && m_indicatorsMoved)
        findIndicatorsBehind();
    return QFrame::eventFilter(watched, event);
}

// At a scale such as 1.5 the strip that two neighbours share is rounded to
// device pixels and may reach into an indicator, so there a neighbour's
// indicator counts with a pixel around it.
void Panel::findIndicatorsBehind()
{
    m_indicatorsMoved = false;
    // The panel's children on one screen share its scale.
    const qreal scale = devicePixelRatio();
    const int margin = scale == std::floor(scale) ? 0 : 1;
    // The indicator buttons from back to front, as the children run, each
    // cast and measured once: a pair is then rectangles alone.
    struct Placed {
        detail::Indicator* control;
        const QWidget* widget;
        QRect place;
        QRect indicator; // in the panel's coordinates
    };
    std::vector<Placed> buttons;
    buttons.reserve(children().size());
    for (QObject* child : children()) {
        if (auto* control = dynamic_cast<detail::Indicator*>(child)) {
            const auto* widget = static_cast<const QWidget*>(child);
            const QRect place = widget->geometry();
            buttons.push_back({control, widget, place, control->indicatorRect().translated(place.topLeft())});
        }
    }
    for (std::size_t front = 0; front < buttons.size(); ++front) {
        const Placed& f = buttons[front];
        f.control->m_behind.clear();
        for (std::size_t back = 0; back < front; ++back) {
            // Where it lies first: of all the siblings only the neighbours do.
            const Placed& b = buttons[back];
            if (!b.place.intersects(f.place) || b.widget->isHidden())
                continue;
            if (!b.indicator.isNull() && b.indicator.adjusted(-margin, -margin, margin, margin).intersects(f.place))
                f.control->m_behind.append({b.control, b.place.topLeft() - f.place.topLeft()});
        }
    }
}

void TextBox::setText(const QString& text)
{
    const QString before = QLabel::text();
    if (text == before)
        return;
    QLabel::setText(text);
    QAccessibleTextUpdateEvent changed(this, 0, before, text);
    QAccessible::updateAccessibility(&changed);
}

Announcement* announcementOf(const QWidget* control)
{
    return control->findChild<Announcement*>(QString(), Qt::FindDirectChildrenOnly);
}

void announce(QWidget* control, const QString& text)
{
    if (Announcement* before = announcementOf(control)) {
        QAccessibleEvent gone(before, QAccessible::ObjectDestroyed);
        QAccessible::updateAccessibility(&gone);
        delete before;
    }
    auto* announcement = new Announcement(control, text);
    QAccessibleEvent made(announcement, QAccessible::ObjectCreated);
    QAccessible::updateAccessibility(&made);
    QAccessibleEvent told(announcement, control->hasFocus() ? QAccessible::Focus : QAccessible::ObjectShow);
    QAccessible::updateAccessibility(&told);
}

PicturePanel::PicturePanel(const QPixmap& picture, QWidget* parent) : Panel(parent), m_picture(picture)
{
    setAutoFillBackground(true);
    setFocusPolicy(Qt::StrongFocus);
}

void PicturePanel::setMarkColour(QColor colour)
{
    m_markColour = colour;
    if (hasFocus())
        updateMark();
}

void PicturePanel::paintEvent(QPaintEvent* event)
{
    // One rectangle of the exposed region at a time, each a plain copy:
    // the whole region around the controls as one clip would send the
    // picture through span blending, which Qt hands to new worker threads.
    QPainter painter(this);
    for (const QRect& rect : event->region()) {
        painter.setClipRect(rect);
        painter.drawPixmap(rect.topLeft(), m_picture, rect);
    }
    if (!hasFocus())
        return;
    // The style's focus mark, as the other controls show it: only once the
    // keyboard has been used in the window.
    painter.setClipRegion(event->region());
    QStyleOptionFocusRect option;
    option.initFrom(this);
    if (m_markColour.isValid())
        option.palette.setColor(QPalette::WindowText, m_markColour);
    style()->drawPrimitive(QStyle::PE_FrameFocusRect, &option, &painter, this);
}

void PicturePanel::focusInEvent(QFocusEvent*)
{
    updateMark();
}

void PicturePanel::focusOutEvent(QFocusEvent*)
{
    updateMark();
}

void PicturePanel::updateMark()
{
    // The mark lies on the edge: the picture and the controls inside keep their pixels.
    update(QRegion(rect()) - QRegion(rect().adjusted(1, 1, -1, -1)));
}

QLabel* makeLabel(QWidget* parent, const QString& text, const QFont& font, QColor colour, Qt::Alignment alignment)
{
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(alignment);
    label->setFont(font);
    look::setColour(label, QPalette::WindowText, colour);
    return label;
}

} // namespace ui
