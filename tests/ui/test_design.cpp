// SPDX-License-Identifier: MIT
// The builder of a window from its design table, on a small table of its
// own: containers, places, stacking by rank, the focus chain by tab index
// with ties in the order of the table, and a panel's reading order.
#include "controls.h"
#include "design.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <array>

using namespace Qt::StringLiterals;
using ui::design::Control;
using ui::design::Single;

namespace {

// A panel, and in it a label that heads the second button, which it ties
// with, and two buttons stacked against the order made; beside it a box.
constexpr std::array<Control, 5> Table{{
    {"panel", Single, {}, {150, 300, 3000, 1500}, 4, 1},
    {"first", Single, "panel", {0, 0, 900, 375}, 3, 0},
    {"heading", Single, "panel", {0, 450, 900, 225}, 1, 2},
    {"second", Single, "panel", {0, 675, 900, 375}, 1, 1},
    {"box", Single, {}, {3300, 300, 900, 375}, 2, 0},
}};

// Where Tab goes from a control: the next in the chain that takes the focus.
QWidget* tabFrom(QWidget* control)
{
    QWidget* next = control->nextInFocusChain();
    while (next != control && !(next->focusPolicy() & Qt::TabFocus))
        next = next->nextInFocusChain();
    return next;
}

} // namespace

class TestDesign : public QObject {
    Q_OBJECT
private slots:
    void buildsTheWindowFromItsTable();
};

void TestDesign::buildsTheWindowFromItsTable()
{
    QWidget window;
    QList<QWidget*> made;
    const QList<QWidget*> controls = ui::design::build<Control>(
        window, Table, [&](const Control& c, QWidget* container) -> QWidget* {
            const QString name = QString::fromLatin1(c.name.data(), qsizetype(c.name.size()));
            QWidget* control = c.name == "panel" ? new ui::Panel(container)
                : c.name == "heading"            ? static_cast<QWidget*>(new QLabel(name, container))
                                                 : new QPushButton(name, container);
            control->setObjectName(name);
            made.append(control);
            return control;
        });
    QCOMPARE(controls, made);
    QWidget* panel = controls[0];
    QWidget* first = controls[1];
    QWidget* heading = controls[2];
    QWidget* second = controls[3];
    QWidget* box = controls[4];

    // Each in its container, at its place in pixels.
    QCOMPARE(panel->parentWidget(), &window);
    QCOMPARE(second->parentWidget(), panel);
    QCOMPARE(box->parentWidget(), &window);
    QCOMPARE(panel->geometry(), QRect(10, 20, 200, 100));
    QCOMPARE(second->geometry(), QRect(0, 45, 60, 25));
    QCOMPARE(box->geometry(), QRect(220, 20, 60, 25));

    // Back to front: the highest rank first.
    QCOMPARE(panel->children(), (QObjectList{heading, second, first}));

    // The focus goes by tab index, past the label, which takes none.
    QCOMPARE(tabFrom(second), box);
    QCOMPARE(tabFrom(box), first);
    QCOMPARE(tabFrom(first), second);
    // The label reads just before the button it ties with.
    QCOMPARE(static_cast<ui::Panel*>(panel)->readingOrder(), (QList<QWidget*>{heading, second, first}));
}

QTEST_MAIN(TestDesign)
#include "test_design.moc"
