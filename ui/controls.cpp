#include "controls.h"

#include <QMouseEvent>
#include <QPainter>
#include <QShortcutEvent>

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

} // namespace

void CheckBox::mousePressEvent(QMouseEvent* event)
{
    emit mouseDown(event->button(), event->modifiers(), event->position().toPoint());
    QCheckBox::mousePressEvent(event);
}

bool CheckBox::event(QEvent* event)
{
    return handleShortcut(this, event) || QCheckBox::event(event);
}

bool OptionButton::event(QEvent* event)
{
    return handleShortcut(this, event) || QRadioButton::event(event);
}

bool CommandButton::event(QEvent* event)
{
    return handleShortcut(this, event) || QPushButton::event(event);
}

PicturePanel::PicturePanel(const QPixmap& picture, QWidget* parent)
    : QWidget(parent), m_picture(picture)
{
    setAutoFillBackground(true);
    setFocusPolicy(Qt::StrongFocus);
}

void PicturePanel::paintEvent(QPaintEvent*)
{
    QPainter(this).drawPixmap(0, 0, m_picture);
}

} // namespace ui
