// SPDX-License-Identifier: MIT
// A seeded random walk of user actions on the real window, checked after
// every action against a model of the window written from the rules alone.
// Replay one walk with VELMORA_WALK_SEED=<seed>.
#include "controls.h"
#include "fixture.h"

#include <QApplication>
#include <QLabel>
#include <QTest>

#include <array>
#include <optional>
#include <random>

using namespace Qt::StringLiterals;
using namespace fixture;

namespace {

// Together these give up to 10,000 actions in a normal run, or 500 when a single seed is replayed.
constexpr int Walks = 20;
constexpr int ActionsPerWalk = 500;

// What the generator put into data.txt, as the model needs it.
struct CivFacts {
    // Holds the raw character from the file: '1', '0' or 'x'. The model treats 'x' and 0 alike, as
    // neither a yes nor a no.
    std::array<char, civdata::TechCount> flag{}; // 0 where the civ has no flags
    QStringList abilities;
};

// The file text and the facts expected from it are built side by side, so the model never has to
// parse the text.
struct World {
    std::string bytes;
    std::array<CivFacts, civdata::CivCount> civ;
};

// Draws from the same generator as the actions that follow. Adding or removing a draw here
// therefore changes the whole walk that a given seed stands for.
World makeWorld(std::mt19937& rng)
{
    auto chance = [&](int percent) { return int(rng() % 100) < percent; };
    World world;
    for (int t = 0; t < civdata::TechCount; ++t)
        world.bytes += (t ? ",T" : "T") + std::to_string(t);
    world.bytes += "\r\n";
    // Gives 10 to 16 lines. A civilization without a line keeps zero flags and no abilities.
    const int lines = 10 + int(rng() % 7);
    for (int c = 0; c < lines; ++c) {
        CivFacts& facts = world.civ[c];
        world.bytes += "N" + std::to_string(c) + ",";
        if (chance(10)) { // too few commas: a name and nothing else
            world.bytes += "1,0,1\r\n";
            continue;
        }
        for (int t = 0; t < civdata::TechCount; ++t) {
            const int r = int(rng() % 100);
            // Roughly 65 in 100 flags are '1', 30 are '0' and 5 are 'x'.
            facts.flag[t] = r < 65 ? '1' : r < 95 ? '0' : 'x';
            world.bytes += facts.flag[t];
            world.bytes += ',';
        }
        // Gives one to four abilities, since the loop includes count itself. The second may be
        // empty, which writes two semicolons in a row when a third follows and must still take up
        // a line in the label.
        const int count = int(rng() % 4);
        for (int a = 0; a <= count; ++a) {
            const QString ability = a == 1 && chance(20) ? QString() : u"A%1 %2"_s.arg(c).arg(a);
            facts.abilities << ability;
            world.bytes += (a ? ";" : "") + ability.toStdString();
        }
        world.bytes += "\r\n";
    }
    return world;
}

// The window as the rules say it must be.
struct Model {
    // Not owned; the World must outlive the model.
    const World* world;
    int selected = -1; // -1: optBlank
    std::array<bool, civdata::TechCount> checked{};
    std::array<bool, civdata::CivCount> lit{};
    QString label;

    // Picking a civilization checks every box whose flag is not '0', so 'x' and missing flags
    // count as checked. matches() is stricter and accepts only '1'; a civilization with an 'x' is
    // thus not lit by the very boxes it checked.
    bool shown(int c, int t) const { return world->civ[c].flag[t] != '0'; }
    // With no box checked nothing can fail, so every civilization matches, even one without flags.
    bool matches(int c) const
    {
        for (int t = 0; t < civdata::TechCount; ++t)
            if (checked[t] && world->civ[c].flag[t] != '1')
                return false;
        return true;
    }
    // Every ability gets its own "= " line. Without abilities one bare "= " remains, which differs
    // from the empty label of optBlank.
    QString skills(int c) const
    {
        const QStringList& abilities = world->civ[c].abilities;
        return abilities.isEmpty() ? u"= "_s : u"= "_s + abilities.join(u"\n= "_s);
    }

    // Any mouse button pressed on a box puts out the lights, even if the box is not toggled
    // afterwards. Space does not go through here, so the lights stay on.
    void pressBox() { lit.fill(false); }
    // Changing a box by hand means that the boxes no longer describe the chosen civilization, so
    // the selection and its skills go.
    void toggle(int t)
    {
        checked[t] = !checked[t];
        selected = -1;
        label.clear();
    }
    // Picking the selected civilization again changes nothing. After a toggle the selection is -1,
    // so the same pick fills in the boxes anew. The lights are not touched.
    void pick(int c)
    {
        if (selected == c)
            return;
        for (int t = 0; t < civdata::TechCount; ++t)
            checked[t] = shown(c, t);
        selected = c;
        label = skills(c);
    }
    void selectBlank()
    {
        selected = -1;
        label.clear();
    }
    void match()
    {
        for (int c = 0; c < civdata::CivCount; ++c)
            lit[c] = matches(c);
    }
    // The selection is dropped only if some box was checked. A civilization whose flags are all
    // '0' checks none, so it stays selected with its skills shown, while the lights go out in
    // either case.
    void clear()
    {
        if (std::find(checked.begin(), checked.end(), true) != checked.end())
            selectBlank();
        checked.fill(false);
        lit.fill(false);
    }
};

// The part of a control that no neighbour covers and that is on screen.
QPoint insidePoint(std::mt19937& rng, const QWidget* control, const QWidget* window)
{
    // One pixel is taken off each side to keep clear of the edge. That can leave an empty
    // rectangle, so the sizes below are raised to at least 1 to avoid a division by zero.
    const QRect visible = control->visibleRegion().boundingRect().adjusted(1, 1, -1, -1);
    const QPoint p(visible.left() + int(rng() % std::max(1, visible.width())),
                   visible.top() + int(rng() % std::max(1, visible.height())));
    return control->mapTo(window, p);
}

// Returns an empty string when window and model agree, otherwise a description of the first
// difference found.
QString compare(const frmMain& w, const Model& m)
{
    if (w.optBlank->isChecked() != (m.selected < 0))
        return u"optBlank selected: %1"_s.arg(w.optBlank->isChecked());
    for (int c = 0; c < civdata::CivCount; ++c) {
        if (w.optCiv[c]->isChecked() != (m.selected == c))
            return u"optCiv(%1) selected: %2"_s.arg(c).arg(w.optCiv[c]->isChecked());
        const QColor want = m.lit[c] ? QColor(0xFFFF80) : QColor(0xFFFFCC);
        if (background(w.optCiv[c]) != want)
            return u"optCiv(%1) background %2"_s.arg(c).arg(background(w.optCiv[c]).name());
    }
    for (int t = 0; t < civdata::TechCount; ++t) {
        if (w.chkStat[t]->isChecked() != m.checked[t])
            return u"chkStat(%1) checked: %2"_s.arg(t).arg(w.chkStat[t]->isChecked());
        const QColor want = m.checked[t] ? QColor(0xFFFF00) : QColor(0x808000);
        if (textColour(w.chkStat[t]) != want)
            return u"chkStat(%1) text %2"_s.arg(t).arg(textColour(w.chkStat[t]).name());
    }
    if (w.lblSkills->text() != m.label)
        return u"lblSkills \"%1\", want \"%2\""_s.arg(w.lblSkills->text(), m.label);
    return {};
}

} // namespace

class TestRandomWalk : public QObject {
    Q_OBJECT

private slots:
    void walk_data();
    void walk();
};

void TestRandomWalk::walk_data()
{
    QTest::addColumn<quint32>("seed");
    // A given seed replaces the random ones with a single row. Text that is not a number is read
    // as 0.
    const QByteArray fixed = qgetenv("VELMORA_WALK_SEED");
    if (!fixed.isEmpty()) {
        QTest::newRow(fixed.constData()) << fixed.toUInt();
        return;
    }
    std::random_device device;
    // Consecutive seeds start from a random base, and each row is named after its seed, so the
    // name of a failed row is enough to replay it.
    const quint32 base = device();
    for (int n = 0; n < Walks; ++n)
        QTest::newRow(qPrintable(QString::number(base + n))) << quint32(base + n);
}

void TestRandomWalk::walk()
{
    QFETCH(quint32, seed);
    std::mt19937 rng(seed);
    const World world = makeWorld(rng);
    Window window(world.bytes);
    frmMain& w = *window.w;
    // Input goes to the native window and not to a control, so Qt itself picks the widget under
    // the pointer or with the focus, and overlapping controls are tested as a user meets them.
    QWindow* handle = w.windowHandle();
    Model m{&world, -1, {}, {}, {}};
    QStringList history;

    // QFAIL returns only from this lambda, so callers must return as well. The two free texts go
    // in with one arg() call, so a percent sign in either is not taken for a placeholder.
    auto fail = [&](const QString& why) {
        QFAIL(qPrintable(u"seed %1, after %2 actions: %3\nactions:\n  %4"_s.arg(seed)
                             .arg(history.size())
                             .arg(why, history.join(u"\n  "_s))));
    };
    if (const QString diff = compare(w, m); !diff.isEmpty())
        return fail(diff);

    for (int step = 0; step < ActionsPerWalk; ++step) {
        // All three numbers are drawn on every step, including those the chosen action does not
        // use.
        const int roll = int(rng() % 100);
        const int t = int(rng() % civdata::TechCount);
        const int c = int(rng() % civdata::CivCount);
        // Noted before the action, because the model needs the widget that received the key and
        // the action may move the focus.
        QWidget* focus = QApplication::focusWidget();

        if (roll < 30) {
            history << u"click box %1"_s.arg(t);
            QTest::mouseClick(handle, Qt::LeftButton, {}, insidePoint(rng, w.chkStat[t], &w));
            m.pressBox();
            m.toggle(t);
        } else if (roll < 38) {
            const auto button = roll < 34 ? Qt::RightButton : Qt::MiddleButton;
            history << u"%1 click box %2"_s.arg(roll < 34 ? "right" : "middle").arg(t);
            QTest::mouseClick(handle, button, {}, insidePoint(rng, w.chkStat[t], &w));
            m.pressBox();
        } else if (roll < 43) {
            // The press alone puts out the lights; releasing outside the box must leave its check
            // mark as it was.
            history << u"press box %1, release on the panel"_s.arg(t);
            const QPoint away = w.Frame2->mapTo(&w, QPoint(200, 240)); // an empty slot
            QTest::mousePress(handle, Qt::LeftButton, {}, insidePoint(rng, w.chkStat[t], &w));
            QTest::mouseMove(handle, away);
            QTest::mouseRelease(handle, Qt::LeftButton, {}, away);
            m.pressBox();
        } else if (roll < 55) {
            if (focus == w.cmdAbout) // the modal box is tested on its own
                continue;
            history << u"Space on %1"_s.arg(focus ? focus->accessibleName() + focus->metaObject()->className()
                                                  : "nothing");
            QTest::keyClick(handle, Qt::Key_Space);
            // Space acts on whatever had the focus. On optBlank it matters only while a
            // civilization is selected, and on any other widget the model expects no change.
            if (auto it = std::find(w.chkStat.begin(), w.chkStat.end(), focus); it != w.chkStat.end())
                m.toggle(int(it - w.chkStat.begin()));
            else if (auto civ = std::find(w.optCiv.begin(), w.optCiv.end(), focus); civ != w.optCiv.end())
                m.pick(int(civ - w.optCiv.begin()));
            else if (focus == w.optBlank && m.selected >= 0)
                m.selectBlank();
            else if (focus == w.cmdMatch)
                m.match();
            else if (focus == w.cmdClear)
                m.clear();
        } else if (roll < 75) {
            history << u"pick %1"_s.arg(c);
            QTest::mouseClick(handle, Qt::LeftButton, {}, insidePoint(rng, w.optCiv[c], &w));
            m.pick(c);
        } else if (roll < 82) {
            history << u"click Match"_s;
            QTest::mouseClick(handle, Qt::LeftButton, {}, insidePoint(rng, w.cmdMatch, &w));
            m.match();
        } else if (roll < 87) {
            history << u"click Clear"_s;
            QTest::mouseClick(handle, Qt::LeftButton, {}, insidePoint(rng, w.cmdClear, &w));
            m.clear();
        } else if (roll < 90) {
            history << u"Alt+M"_s;
            QTest::keyClick(handle, Qt::Key_M, Qt::AltModifier);
            m.match();
        } else if (roll < 93) {
            history << u"Alt+C"_s;
            QTest::keyClick(handle, Qt::Key_C, Qt::AltModifier);
            m.clear();
        } else if (roll < 95) {
            history << u"Tab"_s;
            // Tab moves only the focus, so the comparison after it shows that passing through
            // controls selects and toggles nothing.
            QTest::keyClick(handle, Qt::Key_Tab);
        } else if (roll < 96) {
            history << u"Shift+Tab"_s;
            QTest::keyClick(handle, Qt::Key_Backtab, Qt::ShiftModifier);
        } else if (roll < 99) {
            // Among the civilizations, the neighbour that way in the grid, if any.
            const int direction = int(rng() % 4);
            // The order left, right, up, down is shared with inside and steps below; the three
            // arrays must be changed together.
            const std::array keys{Qt::Key_Left, Qt::Key_Right, Qt::Key_Up, Qt::Key_Down};
            history << u"arrow %1 on %2"_s.arg(direction).arg(
                focus ? focus->accessibleName() + focus->metaObject()->className() : "nothing");
            QTest::keyClick(handle, keys[direction]);
            if (auto civ = std::find(w.optCiv.begin(), w.optCiv.end(), focus); civ != w.optCiv.end()) {
                // The civilizations form a grid of four columns. From 6, in row 1 and column 2,
                // Right leads to 7 and Up to 2. From 3, Right would leave the grid, so nothing is
                // picked.
                const int from = int(civ - w.optCiv.begin()), row = from / 4, column = from % 4;
                const std::array<bool, 4> inside{column > 0, column<3, row> 0, row < 3};
                const std::array steps{-1, 1, -4, 4};
                if (inside[direction])
                    m.pick(from + steps[direction]);
            }
        } else {
            history << u"Ctrl+C"_s;
            // Alt+C clears but Ctrl+C must not, so the model stays unchanged.
            QTest::keyClick(handle, Qt::Key_C, Qt::ControlModifier);
        }
        if (const QString diff = compare(w, m); !diff.isEmpty())
            return fail(diff);
    }
}

QTEST_MAIN(TestRandomWalk)
#include "test_randomwalk.moc"
