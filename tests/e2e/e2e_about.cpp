// SPDX-License-Identifier: MIT
// The About box of the real program: how it shows, what hides it, that the
// main window takes no input meanwhile, and that it never keeps the program
// alive. Places are in twips, 15 to a logical pixel, from the top-left
// corner of the window's client area.
#include "colours.h"
#include "fixture.h"
#include "places.h"
#include "testdata.h"

#include <QTest>

#include <array>

using namespace Qt::StringLiterals;
using e2e::WindowId;

namespace {

using namespace e2e;
using namespace places;
using namespace colours;

enum class Open { Click, AltA };
enum class Dismiss { Escape, Enter, Space, ClickOk, AltO };

} // namespace

// All slots share one running program and run in the order declared. looks() records the box's
// window and place, which later slots compare with, and closingMainWindowEndsProgram() must stay
// last because it ends the program.
class AboutBox : public e2e::Fixture {
    Q_OBJECT
private slots:
    void initTestCase();
    void looks();
    void showsAndHides_data();
    void showsAndHides();
    void mainWindowTakesNoInputWhileShown();
    void closingMainWindowEndsProgram();

private:
    // Shows the box and waits until it is up; its client area.
    QRect open(Open how);
    // True says only that the key or click was sent. Callers then wait for the box to stop being
    // viewable.
    bool dismiss(Dismiss how);
    QImage mainWindowShot();

    // Zero until open() first finds the box, then kept for the whole run, since the program is
    // held to show the same window again.
    WindowId m_box = 0;
    QRect m_firstPlace;
};

// Returns an empty rectangle when any step fails, which callers test with isEmpty() before they
// report the session's error.
QRect AboutBox::open(Open how)
{
    // Taken before the input is sent, or the new box could already be in the list and never count
    // as new.
    const QList<WindowId> before = m_session->server().mappedWindows();
    const bool sent = how == Open::Click ? m_session->input().click(m_main, pixels(About).center())
                                         : m_session->input().key(m_main, u"alt+a"_s);
    if (!sent)
        return {};
    // Only the first showing brings a new window. Later ones reuse the known one, so waiting for
    // another would fail.
    if (!m_box) {
        m_box = m_session->waitForNewWindow(before);
        if (!m_box)
            return {};
    }
    if (!m_session->server().waitForViewable(m_box, true))
        return {};
    return m_session->server().geometry(m_box);
}

// Input goes to m_box, so open() must have found the box before this is called.
bool AboutBox::dismiss(Dismiss how)
{
    switch (how) {
    case Dismiss::Escape:
        return m_session->input().key(m_box, u"Escape"_s);
    case Dismiss::Enter:
        return m_session->input().key(m_box, u"Return"_s);
    case Dismiss::Space:
        return m_session->input().key(m_box, u"space"_s);
    case Dismiss::AltO:
        return m_session->input().key(m_box, u"alt+o"_s);
    case Dismiss::ClickOk:
        return m_session->input().click(m_box, pixels(about::Command1).center());
    }
    // Reached only by a value outside the enumeration, as each enumerator returns above.
    return false;
}

// The screenshot is in screen coordinates and is cut to the client area here. A null picture is
// passed on for callers to check.
QImage AboutBox::mainWindowShot()
{
    const QImage shot = m_session->pictures().settledScreenshot(m_client);
    return shot.isNull() ? shot : shot.copy(m_client);
}

void AboutBox::initTestCase()
{
    // A screen unlike the usual sizes, so that only true centring lands right.
    const QString failed = startMainWindow(QByteArray::fromStdString(testdata::oneCiv()), {.screen = {1152, 870}});
    QVERIFY2(failed.isEmpty(), qPrintable(failed));
    // A first picture is taken here because a failure in initTestCase() keeps the other slots from
    // running, rather than letting each fail in turn.
    QVERIFY2(!mainWindowShot().isNull(), qPrintable(m_session->error()));
}

void AboutBox::looks()
{
    const QRect place = open(Open::Click);
    QVERIFY2(!place.isEmpty(), qPrintable(m_session->error()));
    m_firstPlace = place;

    QCOMPARE(place.size(), pixels(about::ClientArea).size());
    const QSize screen = m_session->server().screenSize();
    // Doubling avoids halves. The box is 283 pixels wide on a screen of 1152, which leaves an odd
    // 869, so a left edge of 434 or 435 passes.
    QVERIFY2(std::abs(2 * place.x() + place.width() - screen.width()) <= 1,
             qPrintable(u"left edge at %1"_s.arg(place.x())));
    // The height leaves an even 870 - 176 = 694, so only a top edge of 347 passes: 348 would
    // already be off by 2.
    QVERIFY2(std::abs(2 * place.y() + place.height() - screen.height()) <= 1,
             qPrintable(u"top edge at %1"_s.arg(place.y())));

    // No title, no task-bar or pager entry.
    for (const QString& name : {u"WM_NAME"_s, u"_NET_WM_NAME"_s}) {
        const auto title = m_session->server().property(m_box, name);
        QVERIFY2(title, qPrintable(m_session->error()));
        // A property without a value and one holding an empty quoted string both count as no
        // title.
        QVERIFY2(title->isEmpty() || *title == u"\"\""_s, qPrintable(name + u" is "_s + *title));
    }
    const auto state = m_session->server().property(m_box, u"_NET_WM_STATE"_s);
    QVERIFY2(state, qPrintable(m_session->error()));
    // Split so that a state has to match a whole entry, not a part of a longer name.
    const QStringList states = state->split(u", "_s);
    QVERIFY2(states.contains(u"_NET_WM_STATE_SKIP_TASKBAR"_s), qPrintable(*state));
    QVERIFY2(states.contains(u"_NET_WM_STATE_SKIP_PAGER"_s), qPrintable(*state));

    const QImage shot = m_session->pictures().settledScreenshot(place);
    QVERIFY2(!shot.isNull(), qPrintable(m_session->error()));
    const QImage box = shot.copy(place);
    // Lists the pixels in area that isWrong picks out, with their places in the box, or gives an
    // empty string if there are none. It stops at five, in both loops, to keep the failure message
    // short.
    auto strays = [&box](QRect area, auto isWrong) {
        QStringList found;
        for (int y = area.top(); y <= area.bottom() && found.size() < 5; ++y) {
            for (int x = area.left(); x <= area.right() && found.size() < 5; ++x) {
                if (isWrong(box.pixel(x, y)))
                    found << u"(%1,%2) %3"_s.arg(x).arg(y).arg(e2e::hex(box.pixel(x, y)));
            }
        }
        return found.join(u", "_s);
    };
    // The colour is captured by value because the returned lambda outlives this call.
    auto isNot = [](QRgb colour) { return [colour](QRgb c) { return c != colour; }; };

    for (const Twips& bare : about::Bare) {
        const QString wrong = strays(pixels(bare), isNot(AboutFace));
        QVERIFY2(wrong.isEmpty(), qPrintable(u"background: "_s + wrong));
    }

    // Two rows of the line's colour, with the background all round them.
    const QRect line = pixels(about::Line1);
    QString wrong = strays(line, isNot(Separator));
    QVERIFY2(wrong.isEmpty(), qPrintable(u"separator: "_s + wrong));
    // One pixel deep on each side. The line covers rows 57 and 58 and columns 16 to 266, so these
    // are rows 56 and 59 and columns 15 and 267. A thicker or longer line would spill into them.
    const std::array<QRect, 4> aroundLine{{
        line.translated(0, -1).adjusted(0, 0, 0, -1),
        line.translated(0, 2).adjusted(0, 0, 0, -1),
        {line.left() - 1, line.top(), 1, 2},
        {line.right() + 1, line.top(), 1, 2},
    }};
    for (const QRect& area : aroundLine) {
        wrong = strays(area, isNot(AboutFace));
        QVERIFY2(wrong.isEmpty(), qPrintable(u"around the separator: "_s + wrong));
    }

    // And the texts are there.
    auto count = [&box](QRect area, QRgb colour) {
        int n = 0;
        for (int y = area.top(); y <= area.bottom(); ++y) {
            for (int x = area.left(); x <= area.right(); ++x)
                n += box.pixel(x, y) == colour ? 1 : 0;
        }
        return n;
    };
    // The two labels overlap in rows 25 to 28, so they are counted as one area and no pixel counts
    // twice.
    QVERIFY2(count(pixels(about::Label2).united(pixels(about::Label3)), White) >= 100, "the title lines are missing");
    QVERIFY2(count(pixels(about::Label4), Teal) >= 20, "\"Written by:\" is missing");

    // Leaves the box hidden, as the next slot expects to find it.
    QVERIFY2(dismiss(Dismiss::Escape), qPrintable(m_session->error()));
    QVERIFY2(m_session->server().waitForViewable(m_box, false), qPrintable(m_session->error()));
}

void AboutBox::showsAndHides_data()
{
    // The column names must be those that QFETCH asks for in showsAndHides().
    QTest::addColumn<Open>("how");
    QTest::addColumn<Dismiss>("dismissal");
    QTest::newRow("click, Enter") << Open::Click << Dismiss::Enter;
    QTest::newRow("Alt+A, Esc") << Open::AltA << Dismiss::Escape;
    QTest::newRow("Alt+A, a click on OK") << Open::AltA << Dismiss::ClickOk;
    // Space presses the button that holds the focus, so this row fails if the box opens with the
    // focus elsewhere.
    QTest::newRow("click, Space: the focus is on OK") << Open::Click << Dismiss::Space;
    QTest::newRow("Alt+A, Alt+O") << Open::AltA << Dismiss::AltO;
}

void AboutBox::showsAndHides()
{
    QFETCH(Open, how);
    QFETCH(Dismiss, dismissal);
    // The place comes from looks(), so this slot cannot pass when run alone.
    QVERIFY2(!m_firstPlace.isEmpty(), "the box never showed");

    // The same box again, in the same place.
    const QList<WindowId> before = m_session->server().mappedWindows();
    const QRect place = open(how);
    QVERIFY2(!place.isEmpty(), qPrintable(m_session->error()));
    QCOMPARE(place, m_firstPlace);
    // The list from before the showing must still hold with the box up: a second box would add an
    // entry.
    QCOMPARE(m_session->server().mappedWindows(), before);

    QVERIFY2(dismiss(dismissal), qPrintable(m_session->error()));
    QVERIFY2(m_session->server().waitForViewable(m_box, false), qPrintable(m_session->error()));
    // Hiding the box must not end the program.
    QVERIFY(m_session->program().isRunning());
}

void AboutBox::mainWindowTakesNoInputWhileShown()
{
    // Open and dismiss by key once first: the About button then holds the
    // focus, as it will after the second showing. The pointer rests where
    // it lights up nothing, both times.
    QVERIFY2(m_session->input().moveMouse(m_main, Parking), qPrintable(m_session->error()));
    QVERIFY2(!open(Open::AltA).isEmpty(), qPrintable(m_session->error()));
    QVERIFY2(dismiss(Dismiss::Escape), qPrintable(m_session->error()));
    QVERIFY2(m_session->server().waitForViewable(m_box, false), qPrintable(m_session->error()));
    // The picture to compare with, taken only once the box is gone and the focus has settled on
    // About.
    const QImage before = mainWindowShot();
    QVERIFY2(!before.isNull(), qPrintable(m_session->error()));

    // Each of these would change the window: a civilization picked, a box
    // ticked, every civilization highlighted.
    QVERIFY2(!open(Open::AltA).isEmpty(), qPrintable(m_session->error()));
    // Success here means only that the click was sent. Whether it had an effect is judged from the
    // pictures later.
    QVERIFY2(m_session->input().click(m_main, pixels(civPlace(0)).center()), qPrintable(m_session->error()));
    QVERIFY2(m_session->input().click(m_main, boxPlace(0).center()), qPrintable(m_session->error()));
    QVERIFY2(m_session->input().key(m_main, u"alt+m"_s), qPrintable(m_session->error()));
    // Back to the resting place of the first picture, or a control lit by the pointer would count
    // as a change.
    QVERIFY2(m_session->input().moveMouse(m_main, Parking), qPrintable(m_session->error()));
    // The X server delivers these before the key that hides the box.
    QVERIFY2(dismiss(Dismiss::Escape), qPrintable(m_session->error()));
    QVERIFY2(m_session->server().waitForViewable(m_box, false), qPrintable(m_session->error()));

    const QImage after = mainWindowShot();
    QVERIFY2(!after.isNull(), qPrintable(m_session->error()));
    const QString changed = e2e::difference(before, after);
    QVERIFY2(changed.isEmpty(), qPrintable(u"while the box was shown: "_s + changed));

    // The same click reaches the window now.
    QVERIFY2(m_session->input().click(m_main, pixels(civPlace(0)).center()), qPrintable(m_session->error()));
    // The callback returns a complaint while the picture still equals the first one, and an empty
    // string once it differs, which ends the wait. Without this check, clicks that never arrive
    // would pass the comparison above.
    const QString unchanged = m_session->pictures().waitForLook(m_client, [&](const QImage& shot) {
        return shot.copy(m_client) == before ? u"the click on a civilization changed nothing"_s : QString();
    });
    QVERIFY2(unchanged.isEmpty(), qPrintable(unchanged));
}

void AboutBox::closingMainWindowEndsProgram()
{
    // The box must have been created, or the exit would not show that a hidden box lets the
    // program end.
    QVERIFY2(m_box, "the box never showed");
    QVERIFY2(m_session->input().close(m_main), qPrintable(m_session->error()));
    const auto status = m_session->program().waitForExit();
    // No status means that no exit was seen, so this check must come before the status is read.
    QVERIFY2(status, qPrintable(m_session->error()));
    QVERIFY2(*status == 0, qPrintable(u"status %1: %2"_s.arg(*status).arg(m_session->program().output())));
}

// The test opens no window of its own, so it needs no GUI application: the windows belong to the
// program it drives.
QTEST_GUILESS_MAIN(AboutBox)
#include "e2e_about.moc"
