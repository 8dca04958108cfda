// SPDX-License-Identifier: MIT
#include "accessibility.h"

#include "controls.h"
#include "frmAbout.h"

#include <QAccessibleWidget>
#include <QApplication>
#include <QKeySequence>
#include <QTimer>

namespace accessibility {

using namespace ui;

namespace {

// The caption as read out: "&Match" is "Match", "&&" a plain "&".
QString withoutAccessKey(const QString& caption)
{
    QString text;
    for (qsizetype i = 0; i < caption.size(); ++i) {
        // The skip drops the marker and the line below it keeps the character after, whatever it
        // is, so "A&&B &C" becomes "A&B C". A lone "&" at the very end has nothing to mark and is
        // kept.
        if (caption[i] == u'&' && i + 1 < caption.size())
            ++i;
        text += caption[i];
    }
    return text;
}

// While a modal box is up, the windows under it take no input, from
// assistive tools neither.
bool blockedByModal(const QWidget* widget)
{
    const QWidget* modal = QApplication::activeModalWidget();
    // Without a modal box nothing is blocked. A widget inside the box has the box as its window,
    // so the box's own controls stay usable.
    return modal && modal != widget->window() && !modal->isAncestorOf(widget);
}

// Serves check boxes, option buttons and command buttons alike. The role comes from interfaceFor;
// the other differences are found at each call, by cast or by whether the button is checkable.
class ButtonInterface : public QAccessibleWidget {
public:
    ButtonInterface(QAbstractButton* button, QAccessible::Role role) : QAccessibleWidget(button, role) { }

    // Its last answer, once it has told one, is its only child.
    int childCount() const override { return announcement() ? 1 : 0; }
    QAccessibleInterface* child(int index) const override { return index == 0 ? announcement() : nullptr; }
    int indexOfChild(const QAccessibleInterface* child) const override
    {
        // The null test matters: with no announcement both sides would be null, and a null child
        // would be reported at index 0.
        return child && child == announcement() ? 0 : -1;
    }

    QString text(QAccessible::Text t) const override
    {
        // The base class answers first, so a name or description set on the widget wins; the
        // caption and the highlight only fill in an empty answer.
        QString text = QAccessibleWidget::text(t);
        if (text.isEmpty() && t == QAccessible::Name)
            text = withoutAccessKey(button()->text());
        if (text.isEmpty() && t == QAccessible::Accelerator)
            text = QKeySequence::mnemonic(button()->text()).toString(QKeySequence::NativeText);
        if (text.isEmpty() && t == QAccessible::Description) {
            // The reason for the highlight is the description. It is empty while the option is not
            // highlighted, and OptionButton::setHighlight reports each change of it.
            if (auto* option = qobject_cast<OptionButton*>(button()))
                text = option->highlight();
        }
        return text;
    }

    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        state.checkable = button()->isCheckable();
        state.checked = button()->isChecked();
        state.pressed = button()->isDown();
        // For an option, selected means highlighted, not picked; the pick is the checked state
        // above. Description and state come from the same string, so they cannot disagree.
        if (auto* option = qobject_cast<OptionButton*>(button()))
            state.selected = !option->highlight().isEmpty();
        if (auto* command = qobject_cast<QPushButton*>(button()))
            state.defaultButton = command->isDefault();
        return state;
    }

    // A control that lies wholly outside its window, as the blank
    // civilization does, stands for its panel.
    QRect rect() const override
    {
        const QRect place = QAccessibleWidget::rect();
        const QWidget* window = widget()->window();
        // Both rectangles are in global coordinates. A control only partly outside still
        // intersects and keeps its own place, as does one without a parent.
        if (!widget()->parentWidget() || QRect(window->mapToGlobal(QPoint()), window->size()).intersects(place))
            return place;
        const QWidget* panel = widget()->parentWidget();
        return {panel->mapToGlobal(QPoint()), panel->size()};
    }

    QStringList actionNames() const override
    {
        // An empty list also disarms doAction, which looks its action up here.
        if (blockedByModal(widget()) || !widget()->isEnabled())
            return {};
        return QStringList{ownAction()} + QAccessibleWidget::actionNames();
    }

    void doAction(const QString& action) override
    {
        // Asked anew at the time of the call, so an unknown name, a disabled button or a modal box
        // opened since the tool read the list ends here.
        if (!actionNames().contains(action))
            return;
        if (action != ownAction()) {
            QAccessibleWidget::doAction(action);
            return;
        }
        // As Space would, once the tool has its answer: About opens a modal
        // box, whose loop would hold that answer back until the box is gone.
        QTimer::singleShot(0, button(), [button = button()] {
            // Checked a second time because a box may have opened between the request and this
            // turn of the event loop. The button is also the timer's context, so if it is
            // destroyed first the call is dropped.
            if (!blockedByModal(button))
                button->click();
        });
    }

    QStringList keyBindingsForAction(const QString& action) const override
    {
        // The key is the mnemonic in the caption, so "&Match" gives Alt+M. It is tied to the
        // button's own action only; other actions get an empty list.
        const QString key = text(QAccessible::Accelerator);
        return action == ownAction() && !key.isEmpty() ? QStringList{key} : QStringList{};
    }

private:
    QAbstractButton* button() const { return static_cast<QAbstractButton*>(widget()); }
    QAccessibleInterface* announcement() const
    {
        // Looked up at every call and not kept, since announce() deletes the old announcement
        // before it makes the next.
        Announcement* told = announcementOf(widget());
        return told ? QAccessible::queryAccessibleInterface(told) : nullptr;
    }
    // actionNames, doAction and keyBindingsForAction all compare with this one answer, so a
    // checkable button offers toggle and never press.
    QString ownAction() const { return button()->isCheckable() ? toggleAction() : pressAction(); }
};

class PanelInterface : public QAccessibleWidget {
public:
    explicit PanelInterface(Panel* panel) : QAccessibleWidget(panel, QAccessible::Pane) { }

    // A picture panel that holds no controls is just its picture.
    QAccessible::Role role() const override
    {
        // Worked out at each call, so the role follows controls that are added or removed later.
        return qobject_cast<PicturePanel*>(widget()) && order().isEmpty() ? QAccessible::Graphic : QAccessible::Pane;
    }

    int childCount() const override { return int(order().size()); }

    QAccessibleInterface* child(int index) const override
    {
        // One copy serves both the range check and the lookup. child and indexOfChild must use the
        // same order, or a tool would be led to the wrong control.
        const QList<QWidget*> children = order();
        return index >= 0 && index < children.size() ? QAccessible::queryAccessibleInterface(children[index]) : nullptr;
    }

    int indexOfChild(const QAccessibleInterface* child) const override
    {
        return child ? int(order().indexOf(child->object())) : -1;
    }

private:
    QList<QWidget*> order() const { return static_cast<Panel*>(widget())->readingOrder(); }
};

// Two bases: the widget part gives name, role and place, the text part lets a tool read the
// content by offsets.
class TextBoxInterface : public QAccessibleWidget, public QAccessibleTextInterface {
public:
    explicit TextBoxInterface(TextBox* box) : QAccessibleWidget(box, QAccessible::StaticText) { }

    void* interface_cast(QAccessible::InterfaceType type) override
    {
        // The cast is needed before the pointer becomes void*: the text base lies at another
        // address than the start of the object, and the caller takes the pointer for exactly that
        // base.
        if (type == QAccessible::TextInterface)
            return static_cast<QAccessibleTextInterface*>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    QString text(QAccessible::Text t) const override
    {
        QString text = QAccessibleWidget::text(t);
        if (text.isEmpty() && t == QAccessible::Name) {
            // Without a name of its own the box takes the name of the first label related to it,
            // and stays nameless if there is none.
            const auto labels = relations(QAccessible::Label);
            if (!labels.isEmpty())
                text = labels.first().first->text(QAccessible::Name);
        }
        return text;
    }

    // The text itself, read only, with nothing selected.
    QString text(int start, int end) const override { return content().mid(start, end - start); }
    // Counts UTF-16 units, as the offsets of text(start, end) do. The end is exclusive: of
    // "abcde", text(1, 3) is "bc".
    int characterCount() const override { return int(content().size()); }
    void selection(int, int* start, int* end) const override { *start = *end = 0; }
    int selectionCount() const override { return 0; }
    void addSelection(int, int) override { }
    void removeSelection(int) override { }
    void setSelection(int, int, int) override { }
    int cursorPosition() const override { return 0; }
    void setCursorPosition(int) override { }
    QRect characterRect(int) const override { return {}; }
    int offsetAtPoint(const QPoint&) const override { return -1; }
    void scrollToSubstring(int, int) override { }
    // Reports the whole text as a single run without attributes; both offsets must be set, as the
    // caller reads them.
    QString attributes(int, int* start, int* end) const override
    {
        *start = 0;
        *end = characterCount();
        return {};
    }

private:
    QString content() const { return static_cast<QLabel*>(widget())->text(); }
};

// Its text as its name, over its control.
class AnnouncementInterface : public QAccessibleObject {
public:
    explicit AnnouncementInterface(Announcement* announcement) : QAccessibleObject(announcement) { }

    QAccessible::Role role() const override { return QAccessible::Notification; }
    QString text(QAccessible::Text t) const override
    {
        return t == QAccessible::Name ? announcement()->text() : QString();
    }
    QAccessible::State state() const override { return {}; }
    QRect rect() const override
    {
        const QWidget* control = announcement()->control();
        return {control->mapToGlobal(QPoint()), control->size()};
    }
    QAccessibleInterface* parent() const override
    {
        // The counterpart of ButtonInterface::child, so a tool can go from the button to its
        // announcement and back.
        return QAccessible::queryAccessibleInterface(announcement()->control());
    }
    int childCount() const override { return 0; }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }

private:
    Announcement* announcement() const { return static_cast<Announcement*>(object()); }
};

// The box says it is modal while it is.
class BoxInterface : public QAccessibleWidget {
public:
    explicit BoxInterface(QDialog* box) : QAccessibleWidget(box, QAccessible::Dialog) { }

    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        state.modal = widget()->isModal();
        return state;
    }
};

// Only for these classes themselves: Qt's own interfaces serve the rest.
QAccessibleInterface* interfaceFor(const QString&, QObject* object)
{
    if (!object)
        return nullptr;
    // The class name Qt passes is ignored and the object's exact type decides. A subclass of one
    // of these classes matches nothing below and gets null, so a new control class needs its own
    // line here.
    const QMetaObject* type = object->metaObject();
    if (type == &frmAbout::staticMetaObject)
        return new BoxInterface(static_cast<QDialog*>(object));
    if (type == &CheckBox::staticMetaObject)
        return new ButtonInterface(static_cast<CheckBox*>(object), QAccessible::CheckBox);
    if (type == &OptionButton::staticMetaObject)
        return new ButtonInterface(static_cast<OptionButton*>(object), QAccessible::RadioButton);
    if (type == &CommandButton::staticMetaObject)
        return new ButtonInterface(static_cast<CommandButton*>(object), QAccessible::Button);
    // PicturePanel derives from Panel, so one cast fits both, but the exact comparison needs each
    // of them named.
    if (type == &Panel::staticMetaObject || type == &PicturePanel::staticMetaObject)
        return new PanelInterface(static_cast<Panel*>(object));
    if (type == &Announcement::staticMetaObject)
        return new AnnouncementInterface(static_cast<Announcement*>(object));
    if (type == &TextBox::staticMetaObject)
        return new TextBoxInterface(static_cast<TextBox*>(object));
    return nullptr;
}

} // namespace

void install()
{
    // Qt keeps the interface it has once made for an object, so a control asked about before this
    // call would stay with Qt's own.
    QAccessible::installFactory(interfaceFor);
}

} // namespace accessibility
