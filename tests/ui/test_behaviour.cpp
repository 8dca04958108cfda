// SPDX-License-Identifier: MIT
// The main window's reactions, driven through real mouse and key events:
// which reactions each user action raises, in which order, and what it leaves.
#include "controls.h"
#include "fixture.h"

#include <QApplication>
#include <QLabel>
#include <QTest>

using namespace Qt::StringLiterals;

using namespace fixture;

namespace {

// Civ 0 has nothing, civ 1 has everything, civ 2 has item 0 only; civs 3-12
// follow the sample rule; 13-15 have no line at all.
std::string behaviourData()
{
    testdata::Table table{testdata::numberedItems("I"),
                          {{"None", "0", "Plain"},
                           {"All", "1", "Strong;Fast"},
                           {"First", testdata::flagsWhere([](int t) { return t == 0; }), "One"}}};
    // Civ 3, for instance, gets a 0 where (t + 3) % 5 is 0, at items 2, 7, ... 62, and so has 52
    // of the 65.
    for (int c = 3; c <= 12; ++c)
        table.civs.push_back({"C" + std::to_string(c), testdata::flagsWhere([c](int t) { return (t + c) % 5 != 0; }),
                              "S" + std::to_string(c)});
    return table.text();
}

// The expected box state after picking civ, worked out apart from the window. It restates the
// rules of behaviourData(), so the two must change together.
bool has(int civ, int t)
{
    if (civ == 0)
        return false;
    if (civ == 2)
        return t == 0;
    if (civ >= 3 && civ <= 12)
        return (t + civ) % 5 != 0;
    return true; // civ 1, and civs without a line show everything
}

// Sends a press and a release, so a left click raises chkStat_MouseDown before chkStat_Click;
// setChecked() would skip the press.
void clickBox(frmMain& w, int t, Qt::MouseButton button = Qt::LeftButton)
{
    QTest::mouseClick(w.chkStat[t], button, {}, emptyPart(w.chkStat[t]));
}

QList<bool> boxStates(const frmMain& w)
{
    QList<bool> states;
    for (const auto* box : w.chkStat)
        states << box->isChecked();
    return states;
}

// A failing QCOMPARE returns from this helper only; the calling test carries on, already marked as
// failed.
void verifyBoxColours(const frmMain& w)
{
    for (const auto* box : w.chkStat)
        QCOMPARE(textColour(box), box->isChecked() ? QColor(0xFFFF00) : QColor(0x808000));
}

// Any colour other than the two known ones ends the program, so a result of n also means that all
// the other buttons have the plain background.
int highlighted(const frmMain& w)
{
    int n = 0;
    for (const auto* civ : w.optCiv) {
        const QColor bg = background(civ);
        if (bg == QColor(0xFFFF80))
            ++n;
        else if (bg != QColor(0xFFFFCC))
            qFatal("unexpected civilization background");
    }
    return n;
}

// The box reactions of one chain while a civilization is selected: one per
// changing box, in index order, the first selecting optBlank.
QStringList boxReactions(bool (*changes)(int t))
{
    // Takes a plain function pointer, so the lambdas passed in can't capture. For the items of civ
    // 3 the list starts chkStat_Click(0), optBlank_Click, chkStat_Click(1), chkStat_Click(3); when
    // no box changes it is empty, without optBlank_Click.
    QStringList reactions;
    for (int t = 0; t < civdata::TechCount; ++t) {
        if (!changes(t))
            continue;
        reactions << u"chkStat_Click(%1)"_s.arg(t);
        // True only right after the first box, because the line below brings the size to 2.
        if (reactions.size() == 1)
            reactions << "optBlank_Click";
    }
    return reactions;
}

} // namespace

// Qt Test calls init() before and cleanup() after each test function, and each data row, so every
// run starts with a new window and an empty log. Most tests bring the window into a state, empty
// the log with take(), perform one action and then compare both the reactions and what the window
// shows.
class TestBehaviour : public QObject {
    Q_OBJECT

private slots:
    void init()
    {
        m_window = std::make_unique<Window>(behaviourData());
        // Connected once the window is up, so reactions raised while it was being built are not in
        // the log.
        m_log = std::make_unique<ReactionLog>(w());
    }
    void cleanup()
    {
        // The log goes first, which ends its connection before the window is destroyed.
        m_log.reset();
        m_window.reset();
    }

    void startState();
    void pickChain();
    void pickChangingNoBox();
    void pickSelectedAgain();
    void pickWithoutLine();
    void handTickWhileSelected();
    // Qt Test pairs a function with its _data slot by name and runs it once per row; renaming one
    // means renaming the other.
    void mousePressesWithoutToggle_data();
    void mousePressesWithoutToggle();
    void spaceKeepsHighlights();
    void focusMarkKeepsCaptionColour();
    void matchNothingChecked();
    void matchSelects_data();
    void matchSelects();
    void clearWithChecked();
    void clearWithNothingChecked();
    void accessKeys();
    void noDefaultOrCancelButton();

private:
    // Valid only between init() and cleanup().
    frmMain& w() { return *m_window->w; }
    std::unique_ptr<Window> m_window;
    std::unique_ptr<ReactionLog> m_log;
};

void TestBehaviour::startState()
{
    // optBlank is the checked option whenever no civilization is picked.
    QVERIFY(w().optBlank->isChecked());
    for (auto* civ : w().optCiv)
        QVERIFY(!civ->isChecked());
    QCOMPARE(boxStates(w()), QList<bool>(civdata::TechCount, false));
    verifyBoxColours(w());
    QCOMPARE(highlighted(w()), 0);
    QVERIFY(w().lblSkills->text().isEmpty());
    QCOMPARE(w().chkStat[7]->text(), u"I7"_s);
    QCOMPARE(w().optCiv[1]->text(), u"All"_s);
    // A civ without a line in the data has an empty caption.
    QCOMPARE(w().optCiv[14]->text(), QString());
}

void TestBehaviour::pickChain()
{
    // From all unchecked: the first box that changes hands the selection to
    // optBlank; the nested re-selection shows the civ's abilities.
    pick(w(), 3);
    // 55 entries for civ 3: the click, 52 boxes with optBlank_Click after the first of them, and
    // the click again. That closing entry is why the civ, not optBlank, ends up checked.
    QCOMPARE(m_log->take(),
             QStringList{"optCiv_Click(3)"} + boxReactions([](int t) { return has(3, t); })
                 + QStringList{"optCiv_Click(3)"});

    QVERIFY(w().optCiv[3]->isChecked());
    QVERIFY(!w().optBlank->isChecked());
    for (int t = 0; t < civdata::TechCount; ++t)
        QCOMPARE(w().chkStat[t]->isChecked(), has(3, t));
    verifyBoxColours(w());
    QCOMPARE(w().lblSkills->text(), u"= S3"_s);

    // A second civ replaces the first's states, only changed boxes react.
    pick(w(), 1);
    // Civ 1 has everything, so only the 13 boxes that civ 3 lacks change: 2, 7, ... 62.
    QCOMPARE(m_log->take(),
             QStringList{"optCiv_Click(1)"} + boxReactions([](int t) { return !has(3, t); })
                 + QStringList{"optCiv_Click(1)"});
    QCOMPARE(boxStates(w()), QList<bool>(civdata::TechCount, true));
    // Abilities are split at the semicolon, one per line, each with its own "= ".
    QCOMPARE(w().lblSkills->text(), u"= Strong\n= Fast"_s);
}

void TestBehaviour::pickChangingNoBox()
{
    // Civ 0 has nothing and every box is unchecked already.
    pick(w(), 0);
    // With no box changing, optBlank never takes the selection, so there is no second
    // optCiv_Click.
    QCOMPARE(m_log->take(), QStringList{"optCiv_Click(0)"});
    QVERIFY(w().optCiv[0]->isChecked());
    QCOMPARE(w().lblSkills->text(), u"= Plain"_s);
}

void TestBehaviour::pickSelectedAgain()
{
    pick(w(), 2);
    // Drops the first pick's reactions, so that the comparison below sees the second pick alone.
    m_log->take();
    const QList<bool> before = boxStates(w());
    pick(w(), 2);
    QCOMPARE(m_log->take(), QStringList());
    QCOMPARE(boxStates(w()), before);
    QVERIFY(w().optCiv[2]->isChecked());
    QCOMPARE(w().lblSkills->text(), u"= One"_s);
}

void TestBehaviour::pickWithoutLine()
{
    pick(w(), 14);
    QVERIFY(w().optCiv[14]->isChecked());
    QCOMPARE(boxStates(w()), QList<bool>(civdata::TechCount, true));
    verifyBoxColours(w());
    // The empty ability text still gets its "= " prefix.
    QCOMPARE(w().lblSkills->text(), u"= "_s);
}

void TestBehaviour::handTickWhileSelected()
{
    pick(w(), 4);
    // Ticked are the items of civ 4, so Match lights civs 1, 4 and 9; 9 lacks the same items as 4,
    // both leaving 4 when divided by 5.
    QTest::mouseClick(w().cmdMatch, Qt::LeftButton);
    QVERIFY(highlighted(w()) > 0);
    const QList<bool> before = boxStates(w());
    m_log->take();

    clickBox(w(), 10);
    // Press, toggle, then loss of the selection, in that order. Civ 4 has item 10, as (10 + 4) % 5
    // is 4, so this click unticks it.
    QCOMPARE(m_log->take(), QStringList({"chkStat_MouseDown(10)", "chkStat_Click(10)", "optBlank_Click"}));
    QVERIFY(w().optBlank->isChecked());
    QVERIFY(!w().optCiv[4]->isChecked());
    QVERIFY(w().lblSkills->text().isEmpty());
    // Only the clicked box flips; the rest of the civ's ticks stay although the civ is no longer
    // selected.
    QList<bool> expected = before;
    expected[10] = !expected[10];
    QCOMPARE(boxStates(w()), expected);
    verifyBoxColours(w());
    QCOMPARE(highlighted(w()), 0);

    // With no civ selected, a tick raises no further optBlank_Click.
    clickBox(w(), 11);
    QCOMPARE(m_log->take(), QStringList({"chkStat_MouseDown(11)", "chkStat_Click(11)"}));
}

void TestBehaviour::mousePressesWithoutToggle_data()
{
    QTest::addColumn<int>("kind");
    QTest::newRow("right") << 0;
    QTest::newRow("middle") << 1;
    QTest::newRow("left released elsewhere") << 2;
}

void TestBehaviour::mousePressesWithoutToggle()
{
    QFETCH(int, kind);
    pick(w(), 5);
    QTest::mouseClick(w().cmdMatch, Qt::LeftButton);
    const QList<bool> before = boxStates(w());
    m_log->take();

    ui::CheckBox* box = w().chkStat[20];
    if (kind == 2) {
        // The press lands on the box but the release on Frame2, so the box must not toggle.
        QTest::mousePress(box, Qt::LeftButton, {}, emptyPart(box));
        QTest::mouseMove(w().Frame2, QPoint(300, 240));
        QTest::mouseRelease(w().Frame2, Qt::LeftButton, {}, QPoint(300, 240));
    } else {
        clickBox(w(), 20, kind == 0 ? Qt::RightButton : Qt::MiddleButton);
    }
    // A press with any of the three buttons takes the highlights away, yet without a toggle the
    // civ stays picked and its abilities stay shown.
    QCOMPARE(m_log->take(), QStringList{"chkStat_MouseDown(20)"});
    QCOMPARE(boxStates(w()), before);
    QVERIFY(w().optCiv[5]->isChecked());
    QCOMPARE(w().lblSkills->text(), u"= S5"_s);
    QCOMPARE(highlighted(w()), 0);
}

void TestBehaviour::spaceKeepsHighlights()
{
    pick(w(), 6);
    QTest::mouseClick(w().cmdMatch, Qt::LeftButton);
    // Three here: civs 1, 6 and 11 have every item of civ 6.
    const int lit = highlighted(w());
    QVERIFY(lit > 0);
    const bool was = w().chkStat[2]->isChecked();
    w().chkStat[2]->setFocus();
    m_log->take();

    QTest::keyClick(w().chkStat[2], Qt::Key_Space);
    // A key raises no chkStat_MouseDown, and it is the mouse press that removes highlights, so
    // they outlast this toggle.
    QCOMPARE(m_log->take(), QStringList({"chkStat_Click(2)", "optBlank_Click"}));
    QCOMPARE(w().chkStat[2]->isChecked(), !was);
    QVERIFY(w().optBlank->isChecked());
    QCOMPARE(highlighted(w()), lit);
}

void TestBehaviour::focusMarkKeepsCaptionColour()
{
    // Reached by Tab, the box shows its focus mark; the caption must still
    // read exactly as its state says.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    ui::CheckBox* box = w().chkStat[0];
    QCOMPARE(QApplication::focusWidget(), box);
    QTest::keyClick(box, Qt::Key_Space);
    QVERIFY(box->isChecked());

    const QImage shot = box->grab().toImage();
    // For a box 100 wide this covers columns 16 to 99, leaving out what is drawn to the left of
    // the caption.
    const QRect caption(16, 0, box->width() - 16, box->height() - 1); // the bottom row lies under box 1
    int ink = 0;
    for (int y = caption.top(); y <= caption.bottom(); ++y) {
        for (int x = caption.left(); x <= caption.right(); ++x) {
            const QColor c = shot.pixelColor(x, y);
            // Exact colours are required, so even one pixel blended from the two, or drawn by the
            // focus mark in another colour, fails.
            QVERIFY2(c == QColor(0x004000) || c == QColor(0xFFFF00), qPrintable(c.name()));
            ink += c == QColor(0xFFFF00);
        }
    }
    // Background alone would pass the loop, so this makes sure a caption was really drawn.
    QVERIFY(ink > 20);
}

void TestBehaviour::matchNothingChecked()
{
    QTest::mouseClick(w().cmdMatch, Qt::LeftButton);
    QCOMPARE(m_log->take(), QStringList{"cmdMatch_Click"});
    // With nothing ticked no civ can lack a ticked item, so all are lit, even those without a
    // line.
    QCOMPARE(highlighted(w()), civdata::CivCount);
    QVERIFY(w().optBlank->isChecked());
    QVERIFY(w().lblSkills->text().isEmpty());
}

void TestBehaviour::matchSelects_data()
{
    QTest::addColumn<QList<int>>("ticks");
    QTest::addColumn<QList<int>>("lit");
    // Only a real "1" matches: civs without a line never match a checked item.
    QTest::newRow("item 0") << QList<int>{0} << QList<int>{1, 2, 3, 4, 6, 7, 8, 9, 11, 12};
    // Compared with item 0 alone, civs 4 and 9 drop out, as (1 + 4) % 5 and (1 + 9) % 5 are 0, and
    // so does civ 2, which has only item 0.
    QTest::newRow("items 0 and 1") << QList<int>{0, 1} << QList<int>{1, 3, 6, 7, 8, 11, 12};
    // Civs 6 and 11 lack it: 64 + 6 = 70 and 64 + 11 = 75 both divide by 5.
    QTest::newRow("item 64") << QList<int>{64} << QList<int>{1, 3, 4, 5, 7, 8, 9, 10, 12};
}

void TestBehaviour::matchSelects()
{
    QFETCH(QList<int>, ticks);
    QFETCH(QList<int>, lit);
    for (int t : ticks)
        clickBox(w(), t);
    const QList<bool> before = boxStates(w());
    m_log->take();
    // The second round shows that Match gives the same result again rather than toggling the
    // highlights.
    for (int twice = 0; twice < 2; ++twice) {
        QTest::mouseClick(w().cmdMatch, Qt::LeftButton);
        for (int c = 0; c < civdata::CivCount; ++c)
            QCOMPARE(background(w().optCiv[c]), lit.contains(c) ? QColor(0xFFFF80) : QColor(0xFFFFCC));
    }
    QCOMPARE(m_log->take(), QStringList({"cmdMatch_Click", "cmdMatch_Click"}));
    QCOMPARE(boxStates(w()), before);
    QVERIFY(w().optBlank->isChecked());
}

void TestBehaviour::clearWithChecked()
{
    pick(w(), 2);
    // The second pick replaces the first one's ticks, so what Clear finds ticked is civ 7's set
    // alone.
    pick(w(), 7);
    QTest::mouseClick(w().cmdMatch, Qt::LeftButton);
    m_log->take();

    QTest::mouseClick(w().cmdClear, Qt::LeftButton);
    // Clear unticks box by box, and the first one hands the selection to optBlank, which also
    // empties the abilities. Unlike after a pick, no optCiv_Click closes the list.
    QCOMPARE(m_log->take(), QStringList{"cmdClear_Click"} + boxReactions([](int t) { return has(7, t); }));
    QCOMPARE(boxStates(w()), QList<bool>(civdata::TechCount, false));
    verifyBoxColours(w());
    QVERIFY(w().optBlank->isChecked());
    QVERIFY(w().lblSkills->text().isEmpty());
    QCOMPARE(highlighted(w()), 0);
}

void TestBehaviour::clearWithNothingChecked()
{
    // Civ 0 has no item: after picking it nothing is checked, and Clear
    // only takes the highlights away.
    pick(w(), 0);
    QTest::mouseClick(w().cmdMatch, Qt::LeftButton);
    QCOMPARE(highlighted(w()), civdata::CivCount);
    m_log->take();
    QTest::mouseClick(w().cmdClear, Qt::LeftButton);
    QCOMPARE(m_log->take(), QStringList{"cmdClear_Click"});
    // No box changed, so nothing moved the selection to optBlank, and the civ and its abilities
    // remain.
    QVERIFY(w().optCiv[0]->isChecked());
    QCOMPARE(w().lblSkills->text(), u"= Plain"_s);
    QCOMPARE(highlighted(w()), 0);
}

void TestBehaviour::accessKeys()
{
    pick(w(), 3);
    m_log->take();
    // Sent to the window rather than to the button, so only the access key can trigger Match.
    QTest::keyClick(&w(), Qt::Key_M, Qt::AltModifier);
    QCOMPARE(m_log->take(), QStringList{"cmdMatch_Click"});
    QVERIFY(highlighted(w()) > 0);
    QTest::keyClick(&w(), Qt::Key_C, Qt::AltModifier);
    const QStringList cleared = m_log->take();
    // value(0) yields an empty string for an empty log, so a missing reaction fails the comparison
    // instead of reading past the end. The box reactions that follow are not compared here.
    QCOMPARE(cleared.value(0), u"cmdClear_Click"_s);
    QCOMPARE(boxStates(w()), QList<bool>(civdata::TechCount, false));
    QCOMPARE(highlighted(w()), 0);
}

void TestBehaviour::noDefaultOrCancelButton()
{
    // The highlights act as a witness: had a key below set off Clear, they would be gone.
    QTest::mouseClick(w().cmdMatch, Qt::LeftButton); // highlights all
    for (QWidget* focus : {(QWidget*)w().chkStat[3], (QWidget*)w().optCiv[2]}) {
        focus->setFocus();
        // Emptied after the focus has moved, so that only the three keys can leave an entry.
        m_log->take();
        QTest::keyClick(focus, Qt::Key_Return);
        QTest::keyClick(focus, Qt::Key_Enter);
        QTest::keyClick(focus, Qt::Key_Escape);
        QCOMPARE(m_log->take(), QStringList());
    }
    QCOMPARE(highlighted(w()), civdata::CivCount);
    // Escape must not have closed the window either.
    QVERIFY(w().isVisible());
}

// Supplies main() with the QApplication that the window and its look need.
QTEST_MAIN(TestBehaviour)
#include "test_behaviour.moc"
