// SPDX-License-Identifier: MIT
// What assistive tools read of the main window's second answer: the
// civilization buttons that Match found say so, in their state and their
// description, until Clear or a press on a box takes the highlights away.
// (The events that tell of each change reach a screen reader over AT-SPI,
// which the end-to-end test reads.)
#include "controls.h"
#include "fixture.h"

#include <QAccessible>
#include <QTest>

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

} // namespace

class TestAccessibility : public QObject {
    Q_OBJECT

private slots:
    void matchIsTold_data();
    void matchIsTold();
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

QTEST_MAIN(TestAccessibility)
#include "test_accessibility.moc"
