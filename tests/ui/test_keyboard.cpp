// SPDX-License-Identifier: MIT
// The main window by keyboard alone: where Tab stops, where the arrow keys
// lead among the item boxes and in the civilization group, and the focus
// mark of the picture panels.
#include "controls.h"
#include "fixture.h"

#include <QApplication>
#include <QTest>

#include <utility>

using namespace Qt::StringLiterals;
using namespace fixture;

namespace {

int selectedCiv(const frmMain& m)
{
    for (int c = 0; c < civdata::CivCount; ++c) {
        if (m.optCiv[c]->isChecked())
            return c;
    }
    return -1;
}

} // namespace

class TestKeyboard : public QObject {
    Q_OBJECT

private slots:
    void tabStops_data();
    void tabStops();
    void arrows_data();
    void arrows();
    void itemArrows_data();
    void itemArrows();
    void arrowsFromTheStart();
    void spaceOnTheGroupStop();
    void panelMarks();
};

void TestKeyboard::tabStops_data()
{
    QTest::addColumn<int>("selected");
    QTest::newRow("nothing selected: the first civilization") << -1;
    QTest::newRow("civilization 5 selected") << 5;
    QTest::newRow("civilization 13 selected, after the logo") << 13;
}

void TestKeyboard::tabStops()
{
    QFETCH(int, selected);
    Window fresh;
    frmMain& m = *fresh.w;
    if (selected >= 0)
        pick(m, selected);
    // Whatever had the focus before.
    m.optCiv[9]->setFocus(Qt::MouseFocusReason);
    m.chkStat[0]->setFocus(Qt::TabFocusReason);

    QList<QWidget*> expected;
    for (const places::Link& stop : places::tabStops(selected < 0 ? 0 : selected))
        expected << control(m, stop);
    QList<QWidget*> forth{QApplication::focusWidget()};
    for (int n = 1; n <= expected.size(); ++n) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        forth << QApplication::focusWidget();
    }
    QCOMPARE(forth.mid(0, expected.size()), expected);
    QCOMPARE(forth.last(), expected.first()); // round again
    QList<QWidget*> back;
    for (int n = 0; n < expected.size(); ++n) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
        back.prepend(QApplication::focusWidget());
    }
    QCOMPARE(back, expected);
    // Only the keyboard went round: the selection is as it was.
    QCOMPARE(selectedCiv(m), selected);
    QCOMPARE(m.optBlank->isChecked(), selected < 0);
}

void TestKeyboard::arrows_data()
{
    QTest::addColumn<int>("from"); // the selected civilization with the focus, or -1 for none selected
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("to"); // selected and focused after the key
    // The grid: 0-3 in row 0, 4-7 row 1, 8-11 row 2, 12-15 row 3; rows 2 and 3 overlap.
    QTest::newRow("right") << 0 << int(Qt::Key_Right) << 1;
    QTest::newRow("down") << 0 << int(Qt::Key_Down) << 4;
    QTest::newRow("left") << 6 << int(Qt::Key_Left) << 5;
    QTest::newRow("up") << 7 << int(Qt::Key_Up) << 3;
    QTest::newRow("right in the row, not the overlapping one") << 8 << int(Qt::Key_Right) << 9;
    QTest::newRow("up from the overlapping row") << 13 << int(Qt::Key_Up) << 9;
    QTest::newRow("down into the overlapping row") << 11 << int(Qt::Key_Down) << 15;
    // At the edge nothing changes: the blank option beyond it is never reached.
    QTest::newRow("right edge, where the blank lies") << 3 << int(Qt::Key_Right) << 3;
    QTest::newRow("up at the top edge") << 2 << int(Qt::Key_Up) << 2;
    QTest::newRow("left edge") << 12 << int(Qt::Key_Left) << 12;
    QTest::newRow("bottom edge") << 14 << int(Qt::Key_Down) << 14;
    // From the group's stop while nothing is selected, an arrow selects as usual.
    QTest::newRow("from the unselected stop, right") << -1 << int(Qt::Key_Right) << 1;
    QTest::newRow("from the unselected stop, down") << -1 << int(Qt::Key_Down) << 4;
}

void TestKeyboard::arrows()
{
    QFETCH(int, from);
    QFETCH(int, key);
    QFETCH(int, to);
    Window fresh;
    frmMain& m = *fresh.w;
    if (from >= 0)
        pick(m, from);
    m.optCiv[from < 0 ? 0 : from]->setFocus(Qt::TabFocusReason);
    ReactionLog log(m);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key(key));
    QCOMPARE(QApplication::focusWidget(), m.optCiv[to]);
    QCOMPARE(selectedCiv(m), to);
    QVERIFY(!m.optBlank->isChecked());
    QCOMPARE(m.lblSkills->text(), u"= Skill%1a\n= Skill%1b"_s.arg(to));
    if (to == from)
        QCOMPARE(log.take(), QStringList());
}

void TestKeyboard::itemArrows_data()
{
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("to");
    // Columns of boxes 0-12, 13-24, 25-36, 37-50 and 51-64, under headings
    // in slots 0 and 8 of columns 1 and 3, slots 0 and 9 of column 2, slot 0 of column 4.
    QTest::newRow("down the column") << 3 << int(Qt::Key_Down) << 4;
    QTest::newRow("up the column") << 40 << int(Qt::Key_Up) << 39;
    QTest::newRow("down across a heading") << 6 << int(Qt::Key_Down) << 7;
    QTest::newRow("up across a heading") << 21 << int(Qt::Key_Up) << 20;
    QTest::newRow("right at the same row") << 0 << int(Qt::Key_Right) << 13;
    QTest::newRow("right into the last column") << 40 << int(Qt::Key_Right) << 55;
    QTest::newRow("left at the same row") << 34 << int(Qt::Key_Left) << 22;
    // Beside a heading, two rows are as near: the lower, which the heading opens.
    QTest::newRow("right beside a heading") << 7 << int(Qt::Key_Right) << 21;
    QTest::newRow("left beside a heading") << 51 << int(Qt::Key_Left) << 37;
    QTest::newRow("right beside an empty slot") << 12 << int(Qt::Key_Right) << 24;
    // At the edges the focus stays.
    QTest::newRow("top edge") << 0 << int(Qt::Key_Up) << 0;
    QTest::newRow("left edge") << 5 << int(Qt::Key_Left) << 5;
    QTest::newRow("bottom edge") << 12 << int(Qt::Key_Down) << 12;
    QTest::newRow("bottom of a short column") << 64 << int(Qt::Key_Down) << 64;
    QTest::newRow("right edge") << 60 << int(Qt::Key_Right) << 60;
}

void TestKeyboard::itemArrows()
{
    QFETCH(int, from);
    QFETCH(int, key);
    QFETCH(int, to);
    Window fresh;
    frmMain& m = *fresh.w;
    m.chkStat[from]->setFocus(Qt::TabFocusReason);
    ReactionLog log(m);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key(key));
    QCOMPARE(QApplication::focusWidget(), m.chkStat[to]);
    // Only the focus moved.
    QCOMPARE(log.take(), QStringList());
    for (const ui::CheckBox* box : m.chkStat)
        QVERIFY(!box->isChecked());
}

void TestKeyboard::arrowsFromTheStart()
{
    // The focus starts on the first box, unmarked; any arrow marks it, on
    // the box it leads to or, at the edge, where it is.
    for (const auto& [key, to] :
         {std::pair{Qt::Key_Down, 1}, {Qt::Key_Right, 13}, {Qt::Key_Up, 0}, {Qt::Key_Left, 0}}) {
        Window fresh;
        frmMain& m = *fresh.w;
        QCOMPARE(QApplication::focusWidget(), m.chkStat[0]);
        QVERIFY(!m.testAttribute(Qt::WA_KeyboardFocusChange));
        QTest::keyClick(QApplication::focusWidget(), key);
        QCOMPARE(QApplication::focusWidget(), m.chkStat[to]);
        QVERIFY(m.testAttribute(Qt::WA_KeyboardFocusChange));
    }
}

void TestKeyboard::spaceOnTheGroupStop()
{
    Window fresh;
    frmMain& m = *fresh.w;
    m.chkStat[0]->setFocus(Qt::TabFocusReason);
    while (QApplication::focusWidget() != m.optCiv[0] && QApplication::focusWidget() != m.cmdAbout)
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), m.optCiv[0]);
    QVERIFY(!m.optCiv[0]->isChecked());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    QCOMPARE(selectedCiv(m), 0);
    QCOMPARE(m.lblSkills->text(), u"= Skill0a\n= Skill0b"_s);
}

void TestKeyboard::panelMarks()
{
    // A picture panel shows a mark while it holds the focus, once the
    // keyboard has moved the focus in the window; a click alone shows none.
    Window fresh;
    frmMain& m = *fresh.w;
    const QImage plain1 = m.Picture1->grab().toImage();
    m.Picture1->setFocus(Qt::MouseFocusReason);
    QVERIFY(!m.testAttribute(Qt::WA_KeyboardFocusChange));
    QCOMPARE(m.Picture1->grab().toImage(), plain1);

    // Each reached with Tab from the stop before it.
    for (const auto& [before, panel] :
         {std::pair<QWidget*, ui::PicturePanel*>{m.chkStat[63], m.Picture1}, {m.optCiv[0], m.Picture2}}) {
        m.chkStat[0]->setFocus(Qt::TabFocusReason); // in the other panel
        const QImage plain = panel->grab().toImage();
        before->setFocus(Qt::TabFocusReason);
        QTest::keyClick(before, Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), panel);
        const QImage marked = panel->grab().toImage();
        QVERIFY(marked != plain);
        // Along the edge only: inside, the picture is untouched.
        const QRect inside = panel->rect().adjusted(1, 1, -1, -1);
        QCOMPARE(marked.copy(inside), plain.copy(inside));
        m.chkStat[0]->setFocus(Qt::TabFocusReason);
        QCOMPARE(panel->grab().toImage(), plain);
    }
}

QTEST_MAIN(TestKeyboard)
#include "test_keyboard.moc"
