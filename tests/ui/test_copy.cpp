// SPDX-License-Identifier: MIT
// Copying the window's answer: Ctrl+C puts on the clipboard, as plain text,
// what the window shows now, and changes nothing in the window.
#include "answer.h"
#include "controls.h"
#include "fixture.h"

#include <QApplication>
#include <QClipboard>
#include <QTest>

#include <functional>

using namespace Qt::StringLiterals;
using namespace fixture;

namespace {

using Steps = std::function<void(frmMain&)>;

void tick(frmMain& m, int t)
{
    QTest::mouseClick(m.chkStat[t], Qt::LeftButton, {}, emptyPart(m.chkStat[t]));
}

void spaceOn(frmMain& m, int t)
{
    m.chkStat[t]->setFocus();
    QTest::keyClick(m.chkStat[t], Qt::Key_Space);
}

void match(frmMain& m)
{
    QTest::mouseClick(m.cmdMatch, Qt::LeftButton);
}

// Everything a user sees of the window's state.
QStringList state(const frmMain& m)
{
    QStringList s;
    for (const ui::CheckBox* box : m.chkStat)
        s << u"%1 %2"_s.arg(box->isChecked()).arg(textColour(box).name());
    for (const ui::OptionButton* civ : m.optCiv)
        s << u"%1 %2"_s.arg(civ->isChecked()).arg(background(civ).name());
    s << m.lblSkills->text() << QString::number(m.optBlank->isChecked());
    return s;
}

// The fixture's civilization c, as civdata lays out a civilization's answer.
QString civ(int c)
{
    civdata::CivTable table;
    for (int t = 0; t < civdata::TechCount; ++t)
        table.TechNames[t] = "Item" + std::to_string(t);
    table.CivNames[c] = "Civ" + std::to_string(c);
    for (int t = 0; t < civdata::TechCount; ++t)
        table.strStat[c] += (t + c) % 5 == 0 ? "0," : "1,";
    table.strStat[c].pop_back();
    table.strSkills[c] = "Skill" + std::to_string(c) + "a;Skill" + std::to_string(c) + "b";
    return QString::fromStdString(civdata::civAnswer(table, c));
}

// Item 0 is lacked by civilizations 0, 5, 10 and 15.
const QString FoundWithItem0 =
    u"Ticked: Item0\nCivilizations that have them all: Civ1, Civ2, Civ3, Civ4, Civ6, Civ7, Civ8, Civ9, Civ11, Civ12, "
    "Civ13, Civ14\n"_s;

} // namespace

Q_DECLARE_METATYPE(Steps)

class TestCopy : public QObject {
    Q_OBJECT

private slots:
    void answer_data();
    void answer();
    void copyKeyOnly();
};

void TestCopy::answer_data()
{
    QTest::addColumn<Steps>("steps");
    QTest::addColumn<QString>("copied");
    QTest::newRow("nothing yet") << Steps([](frmMain&) {}) << u"Ticked: nothing\n"_s;
    QTest::newRow("ticked by hand") << Steps([](frmMain& m) { tick(m, 3), tick(m, 40); })
                                    << u"Ticked: Item3, Item40\n"_s;
    QTest::newRow("a civilization") << Steps([](frmMain& m) { pick(m, 3); }) << civ(3);
    QTest::newRow("ticked, then Match") << Steps([](frmMain& m) { tick(m, 0), match(m); }) << FoundWithItem0;
    QTest::newRow("Match, then a civilization found")
        << Steps([](frmMain& m) { tick(m, 0), match(m), pick(m, 4); }) << civ(4) + u'\n' + FoundWithItem0;
    // The highlights answer what was ticked when Match ran, not what is ticked now.
    QTest::newRow("Match, then one more ticked by keyboard")
        << Steps([](frmMain& m) { tick(m, 0), match(m), spaceOn(m, 2); }) << FoundWithItem0;
    QTest::newRow("Match with nothing ticked")
        << Steps([](frmMain& m) { match(m); })
        << u"Ticked: nothing\nCivilizations that have them all: Civ0, Civ1, Civ2, Civ3, Civ4, Civ5, "
           "Civ6, Civ7, Civ8, Civ9, Civ10, Civ11, Civ12, Civ13, Civ14, Civ15\n"_s;
    QTest::newRow("Match, then Clear") << Steps([](frmMain& m) {
        tick(m, 0), match(m), QTest::mouseClick(m.cmdClear, Qt::LeftButton);
    }) << u"Ticked: nothing\n"_s;
    QTest::newRow("Match, then a box pressed")
        << Steps([](frmMain& m) { tick(m, 0), match(m), tick(m, 1); }) << u"Ticked: Item0, Item1\n"_s;
}

void TestCopy::answer()
{
    QFETCH(Steps, steps);
    QFETCH(QString, copied);
    Window fresh;
    frmMain& m = *fresh.w;
    steps(m);
    QApplication::clipboard()->clear();
    const QStringList before = state(m);
    ReactionLog log(m);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(QApplication::clipboard()->text(), copied);
    // Nothing else happened: no reaction ran, no control changed.
    QCOMPARE(log.take(), QStringList());
    QCOMPARE(state(m), before);
}

void TestCopy::copyKeyOnly()
{
    // C alone, or with Alt (Clear's access key), copies nothing.
    Window fresh;
    frmMain& m = *fresh.w;
    tick(m, 3);
    QApplication::clipboard()->setText(u"before"_s);
    QTest::keyClick(m.chkStat[3], Qt::Key_C);
    QCOMPARE(QApplication::clipboard()->text(), u"before"_s);
    QTest::keyClick(m.chkStat[3], Qt::Key_C, Qt::AltModifier);
    QCOMPARE(QApplication::clipboard()->text(), u"before"_s);
    QVERIFY(!m.chkStat[3]->isChecked()); // Alt+C cleared
}

QTEST_MAIN(TestCopy)
#include "test_copy.moc"
