// SPDX-License-Identifier: MIT
// What assistive tools read of the windows: the civilization buttons that
// Match found say so, in their state and their description, until Clear or
// a press on a box takes the highlights away; Match, Clear and each pick
// tell their answer as a notification; a box reached from another category
// names its heading; the About box describes itself with all its texts.
// (The events that tell of each change reach a screen reader over AT-SPI,
// which the end-to-end tests read, one of them with a real screen reader.)
#include "controls.h"
#include "fixture.h"
#include "frmAbout.h"

#include <QAccessible>
#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QTest>

#include <algorithm>
#include <functional>

using namespace Qt::StringLiterals;
using namespace fixture;

namespace {

// The civilizations a screen reader is told were found.
QList<int> civsFound(const frmMain& m)
{
    QList<int> civs;
    for (int c = 0; c < civdata::CivCount; ++c) {
        QAccessibleInterface* civ = QAccessible::queryAccessibleInterface(m.optCiv[c]);
        const QString description = civ->text(QAccessible::Description);
        if (civ->state().selected != !description.isEmpty())
            qWarning("civilization %d: its state and its description differ", c);
        if (civ->state().selected && description == u"Found by Match"_s)
            civs << c;
    }
    return civs;
}

QString description(QWidget* control)
{
    return QAccessible::queryAccessibleInterface(control)->text(QAccessible::Description);
}

} // namespace

class TestAccessibility : public QObject {
    Q_OBJECT

private slots:
    void matchIsTold_data();
    void matchIsTold();
    void answersAreTold();
    void eachAnswerIsNew();
    void categoriesAreNamed_data();
    void categoriesAreNamed();
    void aboutBoxIsDescribedWhole();
};

void TestAccessibility::matchIsTold_data()
{
    QTest::addColumn<QString>("ending"); // what takes the highlights away
    QTest::newRow("Clear") << u"Clear"_s;
    QTest::newRow("a press on a box") << u"press"_s;
    QTest::newRow("a right press on a box, which ticks nothing") << u"right press"_s;
}

void TestAccessibility::matchIsTold()
{
    QFETCH(QString, ending);
    Window fresh;
    frmMain& m = *fresh.w;
    // Civilizations 0, 5, 10 and 15 lack item 0.
    const QList<int> found{1, 2, 3, 4, 6, 7, 8, 9, 11, 12, 13, 14};
    m.chkStat[0]->setChecked(true);
    QCOMPARE(civsFound(m), QList<int>());
    QTest::mouseClick(m.cmdMatch, Qt::LeftButton);
    QCOMPARE(civsFound(m), found);
    // Picking a civilization and ticking by keyboard leave them found, as the colours stay.
    pick(m, 5);
    m.chkStat[9]->setFocus();
    QTest::keyClick(m.chkStat[9], Qt::Key_Space);
    QCOMPARE(civsFound(m), found);

    if (ending == u"Clear"_s)
        QTest::mouseClick(m.cmdClear, Qt::LeftButton);
    else
        QTest::mouseClick(m.chkStat[5], ending == u"press"_s ? Qt::LeftButton : Qt::RightButton);
    QCOMPARE(civsFound(m), QList<int>());
    // The buttons are otherwise as they were: radio buttons, checked or not.
    for (ui::OptionButton* civ : m.optCiv)
        QCOMPARE(QAccessible::queryAccessibleInterface(civ)->state().checked, civ->isChecked());
}

void TestAccessibility::answersAreTold()
{
    const auto tick = [](frmMain& m, std::initializer_list<int> items) {
        for (int t : items)
            m.chkStat[t]->setChecked(true);
    };
    const auto press = [](QWidget* control, Qt::Key key) {
        control->setFocus(Qt::TabFocusReason);
        QTest::keyClick(control, key);
    };
    const auto match = [](frmMain& m) { QTest::mouseClick(m.cmdMatch, Qt::LeftButton); };
    // Civilization c lacks the 13 items t with (t + c) % 5 == 0.
    struct Case {
        const char* action;
        std::function<void(frmMain&)> act;
        std::function<QWidget*(frmMain&)> teller;
        QString spoken;
    };
    const auto cmdMatch = [](frmMain& m) -> QWidget* { return m.cmdMatch; };
    const auto cmdClear = [](frmMain& m) -> QWidget* { return m.cmdClear; };
    const auto civ = [](int c) { return [c](frmMain& m) -> QWidget* { return m.optCiv[c]; }; };
    const Case cases[] = {
        {"Match by a click",
         [&](frmMain& m) {
             tick(m, {0});
             match(m);
         },
         cmdMatch, u"Found by Match: Civ1, Civ2, Civ3, Civ4, Civ6, Civ7, Civ8, Civ9, Civ11, Civ12, Civ13, Civ14."_s},
        {"Match by Space, with no civilization found",
         [&](frmMain& m) {
             tick(m, {0, 1, 2, 3, 4});
             press(m.cmdMatch, Qt::Key_Space);
         },
         cmdMatch, u"No civilization has every ticked item."_s},
        {"Clear after Match",
         [&](frmMain& m) {
             tick(m, {0, 1});
             match(m);
             press(m.cmdClear, Qt::Key_Space);
         },
         cmdClear, u"Cleared: 2 items unticked, the highlights removed."_s},
        {"Clear after a pick",
         [&](frmMain& m) {
             pick(m, 3);
             press(m.cmdClear, Qt::Key_Space);
         },
         cmdClear, u"Cleared: 52 items unticked, no civilization picked."_s},
        {"Clear of nothing", [&](frmMain& m) { QTest::mouseClick(m.cmdClear, Qt::LeftButton); }, cmdClear,
         u"Cleared: no item was ticked."_s},
        {"a pick by a click", [&](frmMain& m) { pick(m, 2); }, civ(2),
         u"Civ2 has 52 of the 65 items.\nSkill2a\nSkill2b"_s},
        {"a pick by Space on the group's stop", [&](frmMain& m) { press(m.optCiv[0], Qt::Key_Space); }, civ(0),
         u"Civ0 has 52 of the 65 items.\nSkill0a\nSkill0b"_s},
        {"Space on the civilization picked",
         [&](frmMain& m) {
             pick(m, 5);
             press(m.optCiv[5], Qt::Key_Space);
         },
         civ(5), u"Civ5 has 52 of the 65 items.\nSkill5a\nSkill5b"_s},
        {"a pick by an arrow, found by Match",
         [&](frmMain& m) {
             tick(m, {0});
             match(m);
             pick(m, 0);
             press(m.optCiv[0], Qt::Key_Right);
         },
         civ(1), u"Civ1, found by Match, has 52 of the 65 items.\nSkill1a\nSkill1b"_s},
        {"a pick by an arrow, not found by Match",
         [&](frmMain& m) {
             tick(m, {0, 5});
             match(m);
             pick(m, 1);
             press(m.optCiv[1], Qt::Key_Left);
         },
         civ(0), u"Civ0 has 52 of the 65 items; of those Match looked for, it lacks Item0, Item5.\nSkill0a\nSkill0b"_s},
    };
    for (const Case& c : cases) {
        Window fresh;
        frmMain& m = *fresh.w;
        c.act(m);
        // The answer is the telling control's one child.
        QWidget* control = c.teller(m);
        QAccessibleInterface* parent = QAccessible::queryAccessibleInterface(control);
        QVERIFY2(parent->childCount() == 1, c.action);
        QAccessibleInterface* told = parent->child(0);
        QCOMPARE(told->role(), QAccessible::Notification);
        QCOMPARE(told->text(QAccessible::Name), c.spoken);
        QCOMPARE(told->parent()->object(), control);
        QCOMPARE(parent->indexOfChild(told), 0);
        QCOMPARE(told->rect(), QAccessible::queryAccessibleInterface(control)->rect());
    }
}

void TestAccessibility::eachAnswerIsNew()
{
    // A screen reader speaks what the focus reaches, and not again while it
    // stays: the same answer twice is two of them, the first gone.
    Window fresh;
    frmMain& m = *fresh.w;
    m.cmdMatch->setFocus(Qt::TabFocusReason);
    QTest::keyClick(m.cmdMatch, Qt::Key_Space);
    const QPointer<QObject> first = QAccessible::queryAccessibleInterface(m.cmdMatch)->child(0)->object();
    QTest::keyClick(m.cmdMatch, Qt::Key_Space);
    QAccessibleInterface* second = QAccessible::queryAccessibleInterface(m.cmdMatch)->child(0);
    QVERIFY(first.isNull());
    QCOMPARE(second->text(QAccessible::Name),
             u"Found by Match: Civ0, Civ1, Civ2, Civ3, Civ4, Civ5, Civ6, Civ7, Civ8, "
             "Civ9, Civ10, Civ11, Civ12, Civ13, Civ14, Civ15."_s);
}

void TestAccessibility::categoriesAreNamed_data()
{
    QTest::addColumn<int>("from"); // a box, or -1 for About
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("to");
    QTest::addColumn<QString>("heading");
    QTest::newRow("Tab into the next category") << 5 << int(Qt::Key_Tab) << 7 << u"Archers"_s;
    QTest::newRow("Tab within it") << 7 << int(Qt::Key_Tab) << 8 << QString();
    QTest::newRow("Down across a heading") << 6 << int(Qt::Key_Down) << 7 << u"Archers"_s;
    QTest::newRow("Up across a heading") << 7 << int(Qt::Key_Up) << 6 << u"Infantry"_s;
    QTest::newRow("Right into another column") << 0 << int(Qt::Key_Right) << 13 << u"Calvary"_s;
    QTest::newRow("Tab back into an earlier category") << 18 << int(Qt::Key_Tab) << 6 << u"Infantry"_s;
    QTest::newRow("from outside the items") << -1 << int(Qt::Key_Tab) << 0 << u"Infantry"_s;
}

void TestAccessibility::categoriesAreNamed()
{
    QFETCH(int, from);
    QFETCH(int, key);
    QFETCH(int, to);
    QFETCH(QString, heading);
    Window fresh;
    frmMain& m = *fresh.w;
    QWidget* start = from < 0 ? static_cast<QWidget*>(m.cmdAbout) : m.chkStat[from];
    start->setFocus(Qt::TabFocusReason);
    QTest::keyClick(start, Qt::Key(key));
    QCOMPARE(QApplication::focusWidget(), m.chkStat[to]);
    QCOMPARE(description(m.chkStat[to]), heading);
}

void TestAccessibility::aboutBoxIsDescribedWhole()
{
    fixture::ensureApplicationLook();
    frmAbout box;
    // Every text it shows, from the top down.
    QList<QLabel*> labels = box.findChildren<QLabel*>();
    std::sort(labels.begin(), labels.end(), [](const QLabel* a, const QLabel* b) { return a->y() < b->y(); });
    QStringList texts;
    for (const QLabel* label : labels)
        texts << label->text();
    QCOMPARE(texts.size(), 7);
    QCOMPARE(description(&box), texts.join(u'\n'));
}

QTEST_MAIN(TestAccessibility)
#include "test_accessibility.moc"
