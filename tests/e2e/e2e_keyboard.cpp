// SPDX-License-Identifier: MIT
// The main window by keyboard alone, on the real program: every stop of a
// full Tab cycle shows where the focus is, the civilization group's stop
// while nothing is selected is the first civilization, and the arrow keys
// move the selection among the 16 buttons without ever emptying it, read
// back from screenshots; and Ctrl+C puts the answer on the clipboard, read
// back with xclip as another program pastes it.
#include "fixture.h"
#include "places.h"
#include "testdata.h"

#include <QDeadlineTimer>
#include <QTest>
#include <QThread>

#include <functional>
#include <vector>

using namespace Qt::StringLiterals;
using e2e::WindowId;

namespace {

using namespace e2e;
using namespace places;

// Named items and civilizations, each civilization with abilities of its own.
QByteArray fixtureData()
{
    testdata::Table table{testdata::numberedItems("Hal"), {}};
    for (int c = 0; c < CivCount; ++c) {
        const std::string n = std::to_string(c);
        std::string skills = "Kiln " + n;
        skills.append(";Weir ").append(n);
        table.civs.push_back({"Orm" + n, testdata::flagsWhere([c](int t) { return (t + c) % 3 != 0; }), skills});
    }
    return QByteArray::fromStdString(table.text());
}

struct Stop {
    QString name;
    QRect place; // in the client area
};

// Where each stop of a Tab cycle lies, with the first civilization as the
// group's stop while none is selected.
std::vector<Stop> tabCycle()
{
    std::vector<Stop> stops;
    for (const Link& link : tabStops(0)) {
        switch (link.control) {
        case Control::Box:
            stops.push_back({u"box %1"_s.arg(link.index), boxPlace(link.index)});
            break;
        case Control::Civilization:
            stops.push_back({u"civilization %1"_s.arg(link.index), pixels(civPlace(link.index))});
            break;
        case Control::Picture1:
            stops.push_back({u"Picture1"_s, pixels(Picture1)});
            break;
        case Control::Clear:
            stops.push_back({u"Clear"_s, pixels(Clear)});
            break;
        case Control::Match:
            stops.push_back({u"Match"_s, pixels(Match)});
            break;
        case Control::Picture2:
            stops.push_back({u"Picture2"_s, pixels(Picture2)});
            break;
        case Control::About:
            stops.push_back({u"About"_s, pixels(About)});
            break;
        }
    }
    return stops;
}

// Where two client-area pictures differ; an empty rectangle where they do not.
QRect changed(const QImage& a, const QImage& b)
{
    QRect found;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            if (a.pixel(x, y) != b.pixel(x, y))
                found |= QRect(x, y, 1, 1);
        }
    }
    return found;
}

QString describe(QRect r)
{
    return r.isEmpty() ? u"nothing"_s : u"%1,%2 %3x%4"_s.arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

// The selected civilizations, by the dark dot in the middle of their circles.
QList<int> selectedCivs(const QImage& client)
{
    QList<int> selected;
    for (int c = 0; c < CivCount; ++c) {
        const QRect place = pixels(civPlace(c));
        const QRect middle(place.left() + 5, place.top() + 6, 5, 5);
        int dark = 0;
        for (int y = middle.top(); y <= middle.bottom(); ++y) {
            for (int x = middle.left(); x <= middle.right(); ++x)
                dark += QColor(client.pixel(x, y)).lightness() < 60 ? 1 : 0;
        }
        if (dark > 4)
            selected << c;
    }
    return selected;
}

// Whether the abilities box shows text: ink below its top-left corner.
bool abilitiesShown(const QImage& client)
{
    const QRect inside = pixels(Skills).adjusted(3, 3, -3, -3);
    const QRgb paper = client.pixel(inside.bottomRight());
    int ink = 0;
    for (int y = inside.top(); y <= inside.bottom(); ++y) {
        for (int x = inside.left(); x <= inside.right(); ++x)
            ink += client.pixel(x, y) != paper ? 1 : 0;
    }
    return ink > 20;
}

} // namespace

class Keyboard : public e2e::Fixture {
    Q_OBJECT
private slots:
    void init();
    void everyStopShowsTheFocus();
    void arrowsKeepASelection();
    void copyTheAnswer();

private:
    // What another program pastes once it holds what check accepts.
    QString pasted(const std::function<bool(const QString&)>& check);
    // Presses keys and waits until the client area settles in a look that check accepts.
    QString press(const QString& keys, const std::function<QString(const QImage&)>& check);

    QImage m_first; // the client area as first shown
};

void Keyboard::init()
{
    const QString failed = startMainWindow(fixtureData());
    QVERIFY2(failed.isEmpty(), qPrintable(failed));
    QVERIFY2(m_session->input().moveMouse(m_main, QPoint(5, 5)), qPrintable(m_session->error()));
    m_first = m_session->pictures().settledScreenshot(m_client).copy(m_client);
    QVERIFY2(!m_first.isNull(), qPrintable(m_session->error()));
}

QString Keyboard::press(const QString& keys, const std::function<QString(const QImage&)>& check)
{
    if (!m_session->input().key(m_main, keys))
        return m_session->error();
    return m_session->pictures().waitForLook(m_client, [&](const QImage& shot) { return check(shot.copy(m_client)); });
}

void Keyboard::everyStopShowsTheFocus()
{
    // Nothing marks the focus as the window opens.
    QCOMPARE(selectedCivs(m_first), QList<int>());
    // Each stop in turn, and round to the first again: the window differs
    // from its first look there, and only there.
    const std::vector<Stop> cycle = tabCycle();
    QStringList failures;
    for (std::size_t n = 0; n <= cycle.size(); ++n) {
        const Stop& stop = cycle[n % cycle.size()];
        const QString wrong = press(u"Tab"_s, [&](const QImage& client) {
            const QRect mark = changed(client, m_first);
            return !mark.isEmpty() && stop.place.adjusted(-1, -1, 1, 1).contains(mark)
                ? QString()
                : u"%1: changed %2"_s.arg(stop.name, describe(mark));
        });
        if (!wrong.isEmpty())
            failures << wrong;
    }
    QVERIFY2(failures.isEmpty(), qPrintable(failures.join(u"; "_s)));
}

void Keyboard::arrowsKeepASelection()
{
    // Back from the first stop: About, ten boxes, the logo, then the group.
    for (int n = 0; n < 12; ++n)
        QVERIFY2(m_session->input().key(m_main, u"shift+Tab"_s), qPrintable(m_session->error()));
    const QRect first = pixels(civPlace(0));
    QString wrong = press(u"shift+Tab"_s, [&](const QImage& client) {
        const QRect mark = changed(client, m_first);
        if (mark.isEmpty() || !first.adjusted(-1, -1, 1, 1).contains(mark))
            return u"the focus is not on the first civilization: changed %1"_s.arg(describe(mark));
        return selectedCivs(client).isEmpty() ? QString() : u"a civilization is selected"_s;
    });
    QVERIFY2(wrong.isEmpty(), qPrintable(wrong));

    // Focused, not selected; then each arrow selects, and the edges hold.
    struct Step {
        const char* key;
        int selected;
    };
    const Step steps[] = {{"Right", 1}, {"Right", 2}, {"Right", 3}, {"Right", 3}, {"Up", 3},    {"Down", 7},
                          {"Down", 11}, {"Down", 15}, {"Down", 15}, {"Left", 14}, {"Left", 13}, {"Left", 12},
                          {"Left", 12}, {"Up", 8},    {"Up", 4},    {"Up", 0},    {"Up", 0},    {"Left", 0}};
    for (const Step& step : steps) {
        wrong = press(QString::fromLatin1(step.key), [&](const QImage& client) {
            const QList<int> selected = selectedCivs(client);
            if (selected != QList<int>{step.selected})
                return u"selected %1"_s.arg(selected.isEmpty() ? u"none"_s : QString::number(selected.value(0)));
            return abilitiesShown(client) ? QString() : u"no abilities shown"_s;
        });
        QVERIFY2(wrong.isEmpty(),
                 qPrintable(u"%1 to %2: %3"_s.arg(QLatin1StringView(step.key)).arg(step.selected).arg(wrong)));
    }
}

QString Keyboard::pasted(const std::function<bool(const QString&)>& check)
{
    QDeadlineTimer deadline(Patience);
    QString text;
    do {
        const auto paste = m_session->server().run(u"xclip"_s, {u"-o"_s, u"-selection"_s, u"clipboard"_s});
        text = paste && paste->status == 0 ? QString::fromUtf8(paste->output) : QString();
        if (check(text))
            break;
        QThread::msleep(50);
    } while (!deadline.hasExpired());
    return text;
}

void Keyboard::copyTheAnswer()
{
    // A pick: its name, what it has and lacks under each heading, its abilities.
    QVERIFY2(m_session->input().click(m_main, pixels(civPlace(2)).center() + QPoint(20, 0)),
             qPrintable(m_session->error()));
    QString wrong = press(u"ctrl+c"_s, [](const QImage& client) {
        return abilitiesShown(client) ? QString() : u"no abilities shown"_s;
    });
    QVERIFY2(wrong.isEmpty(), qPrintable(wrong));
    // Civilization 2 lacks the items t with (t + 2) % 3 == 0.
    const QString start = u"Orm2\nInfantry\n  has:   Hal0, Hal2, Hal3, Hal5, Hal6\n  lacks: Hal1, Hal4\nArchers\n"_s;
    const QString end = u"Special Abilities\n  = Kiln 2\n  = Weir 2\n"_s;
    QString text = pasted([&](const QString& t) { return t.startsWith(start); });
    QVERIFY2(text.startsWith(start) && text.endsWith(end), qPrintable(text));

    // Clear, tick item 0, which civilizations 0, 3, 6, 9, 12 and 15 lack, and Match.
    QVERIFY2(m_session->input().click(m_main, pixels(Clear).center()), qPrintable(m_session->error()));
    QVERIFY2(m_session->input().click(m_main, boxPlace(0).center()), qPrintable(m_session->error()));
    wrong = m_session->pictures().waitForLook(m_client, [&](const QImage& shot) {
        return abilitiesShown(shot.copy(m_client)) ? u"still picked"_s : QString();
    });
    QVERIFY2(wrong.isEmpty(), qPrintable(wrong));
    const QImage ticked = m_session->pictures().settledScreenshot(m_client).copy(m_client);
    QVERIFY2(m_session->input().click(m_main, pixels(Match).center()), qPrintable(m_session->error()));
    wrong = m_session->pictures().waitForLook(m_client, [&](const QImage& shot) {
        return shot.copy(m_client) != ticked ? QString() : u"no civilization lit up"_s;
    });
    QVERIFY2(wrong.isEmpty(), qPrintable(wrong));
    const QImage lit = m_session->pictures().settledScreenshot(m_client).copy(m_client);
    QVERIFY2(m_session->input().key(m_main, u"ctrl+c"_s), qPrintable(m_session->error()));
    const QString found = u"Ticked: Hal0\nCivilizations that have them all: "
                          "Orm1, Orm2, Orm4, Orm5, Orm7, Orm8, Orm10, Orm11, Orm13, Orm14\n"_s;
    text = pasted([&](const QString& t) { return t == found; });
    QCOMPARE(text, found);
    // Copying changed nothing on the screen.
    QCOMPARE(e2e::difference(m_session->pictures().settledScreenshot(m_client).copy(m_client), lit), QString());
}

QTEST_GUILESS_MAIN(Keyboard)
#include "e2e_keyboard.moc"
