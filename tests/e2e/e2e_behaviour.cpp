// SPDX-License-Identifier: MIT
// The main window's reactions as the user sees them: the real program with
// a small data.txt, driven by clicks and access keys at places computed from
// twips (15 to a logical pixel), and each result read back from the screen.
#include "colours.h"
#include "fixture.h"
#include "places.h"
#include "testdata.h"

#include <QTest>

#include <algorithm>
#include <array>
#include <set>

using namespace Qt::StringLiterals;
using e2e::WindowId;

namespace {

using namespace e2e;
using namespace places;

// ---- The fixture ---------------------------------------------------------------------

// Item names with no descenders, short enough for the cut-off last column.
QString techName(int t)
{
    static const QStringList first{u"Ast"_s, u"Bor"_s, u"Cel"_s, u"Dun"_s, u"Ern"_s};
    static const QStringList second{u"ak"_s, u"el"_s, u"im"_s, u"ot"_s, u"un"_s, u"ar"_s, u"en"_s,
                                    u"is"_s, u"or"_s, u"ul"_s, u"ah"_s, u"ed"_s, u"ix"_s};
    // Thirteen endings go with each of the five beginnings, which gives 65 different names. Item
    // 17 is 17 / 13 = 1 and 17 % 13 = 4, so "Borun"; item 64 is "Ernix", and a number above that
    // would index past the end of first.
    return first[t / second.size()] + second[t % second.size()];
}

struct Civ {
    const char* name;
    const char* skills; // no descenders, so each line is a band of ink of its own
    QString flags;      // one character per item
};

// Starts from a civilization that has everything and takes out the listed items, so an empty set
// means it lacks none. The numbers index the string directly and must stay below TechCount.
QString flagsExcept(const std::set<int>& lacking)
{
    QString flags(TechCount, u'1');
    for (int t : lacking)
        flags[t] = u'0';
    return flags;
}

// The last item is included: flagsUpTo(9) sets items 0 to 9, ten in all.
QString flagsUpTo(int last)
{
    QString flags(TechCount, u'0');
    for (int t = 0; t <= last; ++t)
        flags[t] = u'1';
    return flags;
}

// Civilizations 5 to 15 get no line: empty captions, every box shown
// checked, the abilities "= " alone, and no match once anything is ticked.
const std::array<Civ, 5> Civs{{
    {"Aldmar", "Tall walls;Swift riders;Hard iron;Keen scouts;Old roads", flagsExcept({})},
    {"Brevik", "Stone keeps;Salt trade", flagsExcept({3, 17, 30, 44, 60})},
    {"Caskel", "Horse lords;Ice forts;Kilns", flagsExcept({3, 9, 52})},
    // An "x" shows its box checked, yet never matches.
    {"Dorwen", "River boats",
     [] {
         QString flags = flagsExcept({17});
         flags[9] = u'x';
         return flags;
     }()},
    {"Emmet", "Wool;Flint;Reeds;Lanterns", flagsUpTo(9)},
}};

// The program's data comes from the same Civs table that the expectations below are worked out
// from, so a change to a civilization changes both together.
QByteArray fixtureData()
{
    testdata::Table table{testdata::itemsNamed([](int t) { return techName(t).toStdString(); }), {}};
    for (const Civ& civ : Civs)
        table.civs.push_back({civ.name, civ.flags.toStdString(), civ.skills});
    return QByteArray::fromStdString(table.text());
}

QChar flag(int civ, int t)
{
    // A civilization without a line gives a null character, which is neither '0' nor '1'. That
    // makes shown() true and matches() false for it, without a special case in either.
    return civ < int(Civs.size()) ? Civs[civ].flags[t] : QChar();
}

bool shown(int civ, int t)
{
    // Anything but '0' counts, so the "x" of Dorwen's item 9 is expected as a checked box.
    return flag(civ, t) != u'0';
}

bool matches(int civ, const std::set<int>& ticked)
{
    // Only an exact '1' will do. For item 9 that leaves civilizations 0, 1 and 4: Caskel lacks it
    // and Dorwen has the "x". With nothing ticked all_of is true, so even the civilizations
    // without a line match.
    return std::all_of(ticked.begin(), ticked.end(), [civ](int t) { return flag(civ, t) == u'1'; });
}

int abilityLines(int civ)
{
    // Skills are separated by semicolons, so "Horse lords;Ice forts;Kilns" has two of them and
    // makes three lines. A civilization without a line still counts one, for its lone "= ".
    return civ < int(Civs.size()) ? int(QByteArray(Civs[civ].skills).count(';')) + 1 : 1;
}

// ---- What the window should show -------------------------------------------------------

using Boxes = std::array<bool, TechCount>;
using Backgrounds = std::array<QRgb, CivCount>;

Boxes boxesOf(int civ)
{
    Boxes boxes{};
    for (int t = 0; t < TechCount; ++t)
        boxes[t] = shown(civ, t);
    return boxes;
}

Boxes ticked(const std::set<int>& items)
{
    Boxes boxes{};
    for (int t : items)
        boxes[t] = true;
    return boxes;
}

Backgrounds allPlain()
{
    Backgrounds faces;
    faces.fill(colours::PaleYellow);
    return faces;
}

// For items 5 and 52 the buttons 0, 1 and 3 are Found: Caskel lacks 52, and Emmet has nothing
// above 9.
Backgrounds matchFor(const std::set<int>& items)
{
    Backgrounds faces;
    for (int c = 0; c < CivCount; ++c)
        faces[c] = matches(c, items) ? colours::Found : colours::PaleYellow;
    return faces;
}

// Whatever is left out is not looked at.
struct Look {
    // The tests fill these by position, so the order of the three fields matters. Boxes{} is a
    // value of its own and means that every box is unchecked; std::nullopt is what skips the
    // check.
    std::optional<Boxes> boxes;
    std::optional<Backgrounds> backgrounds;
    std::optional<int> abilityLines; // 0: the abilities box is empty
};

} // namespace

// All tests drive one running program, and Qt Test calls the slots in the order they are declared
// here. The keyboard test has to come before the first click, and the closing test last, since
// nothing is left to drive after it.
class MainWindowBehaviour : public e2e::Fixture {
    Q_OBJECT
private slots:
    void initTestCase();
    void keyboardWorksAtOnce();
    void pickShowsItemsAndAbilities_data();
    void pickShowsItemsAndAbilities();
    void matchHighlightsCivsWithEveryTickedItem_data();
    void matchHighlightsCivsWithEveryTickedItem();
    void rightPressOnBoxClearsHighlights();
    void clearResetsEverything_data();
    void clearResetsEverything();
    void tickingWhileCivSelectedEmptiesAbilities_data();
    void tickingWhileCivSelectedEmptiesAbilities();
    void closingEndsProgram();

private:
    bool click(QRect place, int button = 1);
    bool key(const QString& keys) { return m_session->input().key(m_main, keys); }
    // Waits for the window to settle into the look; what is wrong, if it never does.
    QString awaitLook(const Look& look);
    // Gives the empty text when the shot fits the look, which is how awaitLook tells that the
    // window has got there.
    QString wrongWith(const QImage& shot, const Look& look) const;
    int inkLines(const QImage& shot, QString* stray) const;
};

bool MainWindowBehaviour::click(QRect place, int button)
{
    return m_session->input().click(m_main, place.center(), button);
}

QString MainWindowBehaviour::awaitLook(const Look& look)
{
    return m_session->pictures().waitForLook(m_client,
                                             [this, &look](const QImage& shot) { return wrongWith(shot, look); });
}

QString MainWindowBehaviour::wrongWith(const QImage& screen, const Look& look) const
{
    // Cut to the client area, so that the places, which count from the client area's corner, can
    // be used as pixel coordinates without an offset.
    const QImage shot = screen.copy(m_client);
    const QRect client = pixels(ClientArea);
    // Faults are collected rather than returned at the first one, so a failure names each box and
    // button that is off.
    QStringList wrong;

    if (look.boxes) {
        for (int t = 0; t < TechCount; ++t) {
            // The caption, right of the indicator and clear of the neighbours' overlap.
            const QRect caption = boxPlace(t).adjusted(16, 1, 0, -1).intersected(client);
            int checked = 0;
            int unchecked = 0;
            for (int y = caption.top(); y <= caption.bottom(); ++y) {
                for (int x = caption.left(); x <= caption.right(); ++x) {
                    checked += shot.pixel(x, y) == colours::Checked ? 1 : 0;
                    unchecked += shot.pixel(x, y) == colours::Unchecked ? 1 : 0;
                }
            }
            const bool want = (*look.boxes)[t];
            // The wanted colour needs at least ten pixels and the other colour none at all. A
            // caption with 40 checked and 3 unchecked pixels fails either way, and so does one
            // with neither colour, such as a covered box.
            if ((want ? checked : unchecked) < 10 || (want ? unchecked : checked) != 0)
                wrong << u"box %1 should be %2: %3 pixels #FFFF00, %4 pixels #808000"_s.arg(t)
                             .arg(want ? u"checked"_s : u"unchecked"_s)
                             .arg(checked)
                             .arg(unchecked);
        }
    }

    if (look.backgrounds) {
        for (int c = 0; c < CivCount; ++c) {
            // The right end of the button, past its caption.
            const QRect place = pixels(civPlace(c));
            // Eight columns, from right - 10 to right - 3, with two rows left out at the top and
            // at the bottom, so the button's edges are not compared with the face colour.
            const QRect bare(place.right() - 10, place.top() + 2, 8, place.height() - 4);
            const QRgb want = (*look.backgrounds)[c];
            for (int y = bare.top(); y <= bare.bottom(); ++y) {
                for (int x = bare.left(); x <= bare.right(); ++x) {
                    if (shot.pixel(x, y) != want) {
                        wrong << u"button %1 should be %2, is %3 at (%4,%5)"_s.arg(c)
                                     .arg(e2e::hex(want), e2e::hex(shot.pixel(x, y)))
                                     .arg(x)
                                     .arg(y);
                        // Moving y to the last row ends the outer loop as well once the break
                        // leaves the inner one, so a button is reported once, with its first wrong
                        // pixel.
                        y = bare.bottom();
                        break;
                    }
                }
            }
        }
    }

    if (look.abilityLines) {
        QString stray;
        const int lines = inkLines(shot, &stray);
        // The stray pixel counts only when no lines are expected, because text itself puts pixels
        // in the box that are not white. For an empty box it catches marks too pale to count as
        // ink.
        if (lines != *look.abilityLines)
            wrong << u"abilities box: %1 lines of ink, %2 expected"_s.arg(lines).arg(*look.abilityLines);
        else if (lines == 0 && !stray.isEmpty())
            wrong << u"abilities box should be white: "_s + stray;
    }
    return wrong.join(u"; "_s);
}

// The bands of dark rows inside the abilities box, one for each line of
// text; stray names the first pixel that is not white. Lines lie some five
// blank rows apart; the bars of a lone "=" only one.
int MainWindowBehaviour::inkLines(const QImage& shot, QString* stray) const
{
    constexpr int LineGap = 3;
    // Two pixels in from each side, to keep the box's border out of the count.
    const QRect inside = pixels(Skills).adjusted(2, 2, -2, -2);
    int lines = 0;
    // Starts as if a full gap had gone before, so text that begins in the very first row is still
    // counted.
    int blankRows = LineGap;
    for (int y = inside.top(); y <= inside.bottom(); ++y) {
        bool ink = false;
        for (int x = inside.left(); x <= inside.right(); ++x) {
            const QRgb c = shot.pixel(x, y);
            if (c != colours::White && stray->isEmpty())
                *stray = u"(%1,%2) %3"_s.arg(x).arg(y).arg(e2e::hex(c));
            // Dark pixels alone make a row of ink; the pale edges of smoothed letters do not.
            ink = ink || QColor(c).lightness() < 128;
        }
        // A line is counted at its first row of ink after at least three blank ones. In a lone "="
        // the second bar comes after one blank row, 1 < 3, so both bars make one line.
        lines += ink && blankRows >= LineGap ? 1 : 0;
        blankRows = ink ? 0 : blankRows + 1;
    }
    return lines;
}

// If this fails, Qt Test skips the tests that follow, so none of them runs against a window that
// never came up as expected.
void MainWindowBehaviour::initTestCase()
{
    const QString failed = startMainWindow(fixtureData());
    QVERIFY2(failed.isEmpty(), qPrintable(failed));

    const QString wrong = awaitLook({Boxes{}, allPlain(), 0});
    QVERIFY2(wrong.isEmpty(), qPrintable(u"at start: "_s + wrong));
}

void MainWindowBehaviour::keyboardWorksAtOnce()
{
    // Nobody has focused the window, and the pointer is away from it: a new
    // program has the keyboard all the same.
    const QPoint outside(m_client.width() + 40, m_client.height() + 40);
    QVERIFY2(m_session->input().moveMouse(m_main, outside), qPrintable(m_session->error()));
    // type() names no window, unlike key(), so the keys go to whatever has the keyboard. That is
    // the point of the test.
    QVERIFY2(m_session->input().type(u"alt+m"_s), qPrintable(m_session->error()));
    Backgrounds all;
    // Nothing is ticked, so Match finds all the civilizations, those without a line included.
    all.fill(colours::Found);
    QString wrong = awaitLook({Boxes{}, all, 0});
    QVERIFY2(wrong.isEmpty(), qPrintable(u"after Alt+M: "_s + wrong));
    // Also puts the plain buttons back, which the next test counts on: it expects them without
    // clicking Clear first.
    QVERIFY2(m_session->input().type(u"alt+c"_s), qPrintable(m_session->error()));
    wrong = awaitLook({Boxes{}, allPlain(), 0});
    QVERIFY2(wrong.isEmpty(), qPrintable(u"after Alt+C: "_s + wrong));
}

void MainWindowBehaviour::pickShowsItemsAndAbilities_data()
{
    QTest::addColumn<int>("civ");
    // The rows share the window, each pick following the last without a Clear, so a box left over
    // from the previous civilization would show up as wrong.
    QTest::newRow("has every item") << 0;
    QTest::newRow("lacks a few") << 1;
    QTest::newRow("has ten") << 4;
    QTest::newRow("an odd flag") << 3;
    QTest::newRow("no line in the file") << 9;
    QTest::newRow("lacks others") << 2;
}

void MainWindowBehaviour::pickShowsItemsAndAbilities()
{
    QFETCH(int, civ);
    QVERIFY2(click(pixels(civPlace(civ))), qPrintable(m_session->error()));
    // Picking alone must highlight nothing, hence the plain buttons.
    const QString wrong = awaitLook({boxesOf(civ), allPlain(), abilityLines(civ)});
    QVERIFY2(wrong.isEmpty(), qPrintable(wrong));
}

void MainWindowBehaviour::matchHighlightsCivsWithEveryTickedItem_data()
{
    QTest::addColumn<std::set<int>>("items");
    QTest::addColumn<bool>("byKey");
    // The buttons expected to light up, in order of the rows: all; 0, 3 and 4; 0, 1 and 4; 0, 1
    // and 3; 0 to 3.
    QTest::newRow("nothing ticked: all sixteen") << std::set<int>{} << false;
    QTest::newRow("one item, Alt+M") << std::set<int>{3} << true;
    QTest::newRow("the odd flag fails") << std::set<int>{9} << false;
    QTest::newRow("two items, Alt+M") << std::set<int>{5, 52} << true;
    QTest::newRow("items in every column") << std::set<int>{0, 20, 33, 40, 64} << false;
}

void MainWindowBehaviour::matchHighlightsCivsWithEveryTickedItem()
{
    QFETCH(std::set<int>, items);
    QFETCH(bool, byKey);

    // A click toggles a box, so one still ticked from the row before would be unticked by the loop
    // below.
    QVERIFY2(click(pixels(Clear)), qPrintable(m_session->error()));
    for (int t : items)
        QVERIFY2(click(boxPlace(t)), qPrintable(m_session->error()));
    // Settling here first shows that ticking by itself highlights nothing and leaves the abilities
    // empty, so what comes next is the work of Match.
    QString wrong = awaitLook({ticked(items), allPlain(), 0});
    QVERIFY2(wrong.isEmpty(), qPrintable(u"ticked by hand: "_s + wrong));

    QVERIFY2(byKey ? key(u"alt+m"_s) : click(pixels(Match)), qPrintable(m_session->error()));
    wrong = awaitLook({ticked(items), matchFor(items), 0});
    QVERIFY2(wrong.isEmpty(), qPrintable(u"after Match: "_s + wrong));
}

void MainWindowBehaviour::rightPressOnBoxClearsHighlights()
{
    const std::set<int> items{9};
    QVERIFY2(click(pixels(Clear)), qPrintable(m_session->error()));
    QVERIFY2(click(boxPlace(9)), qPrintable(m_session->error()));

    // Once on the ticked box, once on another: neither toggles.
    for (int box : {9, 20}) {
        // Pressed anew in each round, since the right press of the round before has taken the
        // highlights away.
        QVERIFY2(click(pixels(Match)), qPrintable(m_session->error()));
        QString wrong = awaitLook({ticked(items), matchFor(items), 0});
        QVERIFY2(wrong.isEmpty(), qPrintable(u"after Match: "_s + wrong));

        // Button 3 is the right one. The ticks must come through unchanged, whether the box
        // pressed is ticked (9) or not (20).
        QVERIFY2(click(boxPlace(box), 3), qPrintable(m_session->error()));
        wrong = awaitLook({ticked(items), allPlain(), 0});
        QVERIFY2(wrong.isEmpty(), qPrintable(u"after a right press on box %1: %2"_s.arg(box).arg(wrong)));
    }
}

void MainWindowBehaviour::clearResetsEverything_data()
{
    QTest::addColumn<bool>("byKey");
    QTest::newRow("click") << false;
    QTest::newRow("Alt+C") << true;
}

void MainWindowBehaviour::clearResetsEverything()
{
    QFETCH(bool, byKey);

    // A highlight, then a civilization picked on top of it: both stand.
    const std::set<int> items{5, 52};
    QVERIFY2(click(pixels(Clear)), qPrintable(m_session->error()));
    for (int t : items)
        QVERIFY2(click(boxPlace(t)), qPrintable(m_session->error()));
    // Match has to come before the pick: the pick replaces the ticks with Brevik's own items, and
    // Match would then search for those.
    QVERIFY2(click(pixels(Match)), qPrintable(m_session->error()));
    QVERIFY2(click(pixels(civPlace(1))), qPrintable(m_session->error()));
    // The boxes and the two ability lines are Brevik's, while the highlights on 0, 1 and 3 still
    // answer the search for 5 and 52.
    QString wrong = awaitLook({boxesOf(1), matchFor(items), abilityLines(1)});
    QVERIFY2(wrong.isEmpty(), qPrintable(u"before Clear: "_s + wrong));

    QVERIFY2(byKey ? key(u"alt+c"_s) : click(pixels(Clear)), qPrintable(m_session->error()));
    wrong = awaitLook({Boxes{}, allPlain(), 0});
    QVERIFY2(wrong.isEmpty(), qPrintable(u"after Clear: "_s + wrong));
}

void MainWindowBehaviour::tickingWhileCivSelectedEmptiesAbilities_data()
{
    QTest::addColumn<int>("box");
    // Both boxes are chosen for Caskel, civilization 2, which lacks item 9 and has item 0.
    QTest::newRow("ticking one it lacks") << 9;
    QTest::newRow("unticking one it has") << 0;
}

void MainWindowBehaviour::tickingWhileCivSelectedEmptiesAbilities()
{
    QFETCH(int, box);
    constexpr int civ = 2;
    QVERIFY2(click(pixels(Clear)), qPrintable(m_session->error()));
    QVERIFY2(click(pixels(civPlace(civ))), qPrintable(m_session->error()));
    // The button colours are left out here and below; this test is about the boxes and the
    // abilities only.
    QString wrong = awaitLook({boxesOf(civ), std::nullopt, abilityLines(civ)});
    QVERIFY2(wrong.isEmpty(), qPrintable(u"picked: "_s + wrong));

    // Only that box changes; the others keep the civilization's states.
    QVERIFY2(click(boxPlace(box)), qPrintable(m_session->error()));
    Boxes boxes = boxesOf(civ);
    // The expected state is the civilization's own with this one box turned over, so the same line
    // serves ticking and unticking.
    boxes[box] = !boxes[box];
    wrong = awaitLook({boxes, std::nullopt, 0});
    QVERIFY2(wrong.isEmpty(), qPrintable(u"after the click on box %1: %2"_s.arg(box).arg(wrong)));
}

void MainWindowBehaviour::closingEndsProgram()
{
    QVERIFY2(m_session->input().close(m_main), qPrintable(m_session->error()));
    const auto status = m_session->program().waitForExit();
    // The status is empty if the program did not end, so this has to be checked before it is read
    // below.
    QVERIFY2(status, qPrintable(m_session->error()));
    QVERIFY2(*status == 0, qPrintable(u"status %1: %2"_s.arg(*status).arg(m_session->program().output())));
}

// The test needs no GUI application of its own: it only works on images, and the window belongs to
// the program it drives.
QTEST_GUILESS_MAIN(MainWindowBehaviour)
#include "e2e_behaviour.moc"
