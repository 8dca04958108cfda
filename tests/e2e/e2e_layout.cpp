// SPDX-License-Identifier: MIT
// The main window as the user sees it, read back from a screenshot of the
// real program. Places are written in twips, 15 to a logical pixel, from
// the top-left corner of the control's container.
#include "colours.h"
#include "fixture.h"
#include "places.h"
#include "testdata.h"

#include <QTest>

#include <array>
#include <functional>
#include <vector>

using namespace Qt::StringLiterals;
using e2e::WindowId;

namespace {

using namespace e2e;
using namespace places;

constexpr std::array<Twips, 3> Commands{Clear, Match, About};

// ---- The fixture data ------------------------------------------------------------------

// 65 invented item names of two syllables, all with upright strokes.
QString techName(int t)
{
    static const QStringList first{u"Hal"_s, u"Mor"_s, u"Tel"_s, u"Bri"_s, u"Kel"_s};
    static const QStringList second{u"dun"_s, u"lith"_s, u"mar"_s, u"vel"_s, u"ok"_s,  u"rin"_s, u"tal"_s,
                                    u"bel"_s, u"hul"_s,  u"dor"_s, u"fen"_s, u"lok"_s, u"gar"_s};
    return first[t / second.size()] + second[t % second.size()];
}

const std::array<const char*, CivCount> CivNames{
    "Orsk",  "Belmar", "Tiravel", "Kasmund", "Lothra", "Venhal", "Draskel", "Imbrel",
    "Quorl", "Sethun", "Yvarin",  "Holmek",  "Zandri", "Pellor", "Ruvak",   "Ulmbra",
};

QByteArray fixtureData()
{
    testdata::Table table{testdata::itemsNamed([](int t) { return techName(t).toStdString(); }), {}};
    for (int c = 0; c < CivCount; ++c)
        table.civs.push_back(
            {CivNames[c], testdata::flagsWhere([c](int t) { return (t + c) % 3 == 0; }), "Hill forts;Swift boats"});
    return QByteArray::fromStdString(table.text());
}

// ---- Colours ----------------------------------------------------------------------------

int distance(QRgb a, QRgb b)
{
    return std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)), std::abs(qBlue(a) - qBlue(b))});
}

bool isTexture(QRgb c)
{
    return distance(c, colours::PaleYellow) <= 24;
}

} // namespace

class MainWindowLayout : public e2e::Fixture {
    Q_OBJECT
private slots:
    void initTestCase();
    void windowPlace();
    void bottomPanelIsDarkGreen();
    void topPanelShowsTexture();
    void headings();
    void boxCaptions();
    void civilizationButtons();
    void abilitiesBoxIsEmpty();
    void commandButtons();
    void controlsSitAtTheirPlaces();
    void closingEndsProgram();

private:
    // Pixels of the client area, in client coordinates.
    QRgb pixel(QPoint p) const { return m_shot.pixel(m_client.topLeft() + p); }
    int count(QRect area, const std::function<bool(QRgb)>& test) const;
    QStringList strays(QRect area, QRgb colour) const;

    QImage m_shot;
    BottomPanel m_bottom = bottomPanel();
    const QPoint m_frame2 = pixels(Frame2).topLeft();
};

int MainWindowLayout::count(QRect area, const std::function<bool(QRgb)>& test) const
{
    int n = 0;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x)
            n += test(pixel({x, y})) ? 1 : 0;
    }
    return n;
}

// The first few pixels of the area that are not the colour, for messages.
QStringList MainWindowLayout::strays(QRect area, QRgb colour) const
{
    QStringList found;
    for (int y = area.top(); y <= area.bottom() && found.size() < 5; ++y) {
        for (int x = area.left(); x <= area.right() && found.size() < 5; ++x) {
            if (pixel({x, y}) != colour)
                found << u"(%1,%2) %3"_s.arg(x).arg(y).arg(e2e::hex(pixel({x, y})));
        }
    }
    return found;
}

void MainWindowLayout::initTestCase()
{
    const QString failed = startMainWindow(fixtureData());
    QVERIFY2(failed.isEmpty(), qPrintable(failed));
    m_shot = m_session->pictures().settledScreenshot(m_client);
    QVERIFY2(!m_shot.isNull(), qPrintable(m_session->error()));
}

void MainWindowLayout::windowPlace()
{
    QCOMPARE(m_client.size(), pixels(ClientArea).size());

    const auto hints = m_session->server().sizeHints(m_main);
    QVERIFY2(hints, qPrintable(m_session->error()));
    QCOMPARE(hints->minimum, pixels(ClientArea).size());
    QCOMPARE(hints->maximum, pixels(ClientArea).size());

    // Centred to the pixel, either way where the halves are uneven.
    const QSize screen = m_session->server().screenSize();
    QVERIFY2(std::abs(2 * m_client.x() + m_client.width() - screen.width()) <= 1,
             qPrintable(u"left edge at %1"_s.arg(m_client.x())));
    QVERIFY2(std::abs(2 * m_client.y() + m_client.height() - screen.height()) <= 1,
             qPrintable(u"top edge at %1"_s.arg(m_client.y())));
}

void MainWindowLayout::bottomPanelIsDarkGreen()
{
    // Where no control reaches: the margins, the gap after column 1 and
    // the slots left empty.
    std::vector<Twips> bare{
        {0, 0, 120, 3795},   // left margin
        {0, 0, 8835, 120},   // above the first slot
        {0, 3735, 8835, 60}, // below the last slot
        {1935, 0, 45, 3795}, // between columns 1 and 2
    };
    bare.insert(bare.end(), m_bottom.emptySlots.begin(), m_bottom.emptySlots.end());
    const QRect client = pixels(ClientArea);
    for (const Twips& place : bare) {
        const QRect area = pixels(place).translated(m_frame2).intersected(client);
        const QStringList wrong = strays(area, colours::BottomPanel);
        QVERIFY2(wrong.isEmpty(), qPrintable(u"bare panel: "_s + wrong.join(u", "_s)));
    }

    // The boxes' own background, right of their captions.
    QStringList failures;
    for (int t = 0; t < TechCount; ++t) {
        const QRect box = pixels(m_bottom.boxes[t]).translated(m_frame2).intersected(client);
        const QRect beyondCaption(box.right() - 12, box.top() + 2, 10, box.height() - 4);
        const QStringList wrong = strays(beyondCaption, colours::BottomPanel);
        if (!wrong.isEmpty())
            failures << u"box %1: %2"_s.arg(t).arg(wrong.first());
    }
    QVERIFY2(failures.isEmpty(), qPrintable(failures.join(u"; "_s)));
}

void MainWindowLayout::topPanelShowsTexture()
{
    // Left of the logo and between the logo and the abilities box, above
    // the civilization buttons.
    const int logoRight = Picture2.left + Picture2.width;
    const std::array<Twips, 2> bare{{
        {0, 0, Picture2.left, 1185},
        {logoRight, 0, Skills.left - logoRight, 1185},
    }};
    for (const Twips& place : bare) {
        const QRect area = pixels(place);
        QCOMPARE(count(area, isTexture), area.width() * area.height());
        QHash<QRgb, int> shades;
        for (int y = area.top(); y <= area.bottom(); ++y) {
            for (int x = area.left(); x <= area.right(); ++x)
                ++shades[pixel({x, y})];
        }
        // A pattern, not a plain fill in its place.
        QVERIFY2(shades.size() > 8, qPrintable(u"%1 shades only"_s.arg(shades.size())));
    }
}

void MainWindowLayout::headings()
{
    for (int k = 0; k < int(m_bottom.headings.size()); ++k) {
        const QRect area = pixels(m_bottom.headings[k]).translated(m_frame2);
        const int white = count(area, [](QRgb c) { return c == colours::White; });
        QVERIFY2(white >= 20, qPrintable(u"heading %1: %2 white pixels"_s.arg(k).arg(white)));
    }
    const int black = count(pixels(AbilitiesHeading), [](QRgb c) { return c == colours::Black; });
    QVERIFY2(black >= 20, qPrintable(u"abilities heading: %1 black pixels"_s.arg(black)));
}

void MainWindowLayout::boxCaptions()
{
    // Column 5 is cut off at the panel's edge; its captions start well inside.
    const QRect client = pixels(ClientArea);
    QStringList failures;
    for (int t = 0; t < TechCount; ++t) {
        const QRect box = pixels(m_bottom.boxes[t]).translated(m_frame2).intersected(client);
        const int olive = count(box, [](QRgb c) { return c == colours::Unchecked; });
        if (olive < 10)
            failures << u"box %1: %2 pixels #808000"_s.arg(t).arg(olive);
    }
    QVERIFY2(failures.isEmpty(), qPrintable(failures.join(u"; "_s)));
}

void MainWindowLayout::civilizationButtons()
{
    // The right end of each button, past its caption and clear of the
    // one-pixel overlap with its neighbours.
    QStringList failures;
    for (int c = 0; c < CivCount; ++c) {
        const QRect button = pixels(civPlace(c));
        const QRect beyondCaption(button.right() - 10, button.top() + 2, 8, button.height() - 4);
        const QStringList wrong = strays(beyondCaption, colours::PaleYellow);
        if (!wrong.isEmpty())
            failures << u"button %1: %2"_s.arg(c).arg(wrong.first());
    }
    QVERIFY2(failures.isEmpty(), qPrintable(failures.join(u"; "_s)));
}

void MainWindowLayout::abilitiesBoxIsEmpty()
{
    const QRect box = pixels(Skills);
    const QRect inside = box.adjusted(2, 2, -2, -2);
    const QStringList wrong = strays(inside, colours::White);
    QVERIFY2(wrong.isEmpty(), qPrintable(u"inside: "_s + wrong.join(u", "_s)));

    // Sunken: the top and left edges are dark, the bottom and right light.
    auto meanLightness = [this](QRect edge) {
        int sum = 0;
        for (int y = edge.top(); y <= edge.bottom(); ++y) {
            for (int x = edge.left(); x <= edge.right(); ++x)
                sum += QColor(pixel({x, y})).lightness();
        }
        return sum / (edge.width() * edge.height());
    };
    const int top = meanLightness({box.left(), box.top(), box.width() - 1, 1});
    const int left = meanLightness({box.left(), box.top(), 1, box.height() - 1});
    const int bottom = meanLightness({box.left() + 1, box.bottom(), box.width() - 1, 1});
    const int right = meanLightness({box.right(), box.top() + 1, 1, box.height() - 1});
    const QString edges = u"top %1, left %2, bottom %3, right %4"_s.arg(top).arg(left).arg(bottom).arg(right);
    QVERIFY2(top < 200 && left < 200, qPrintable(edges));
    QVERIFY2(bottom > top && right > left, qPrintable(edges));
}

void MainWindowLayout::commandButtons()
{
    for (const Twips& place : Commands) {
        const QRect button = pixels(place);
        // A grey face, unlike the yellow texture around it.
        const QRgb face = pixel({button.left() + 4, button.center().y()});
        QVERIFY2(std::abs(qRed(face) - qBlue(face)) < 16 && !isTexture(face),
                 qPrintable(u"face at %1 is %2"_s.arg(button.left()).arg(e2e::hex(face))));
        // And a dark caption on it.
        const int ink = count(button.adjusted(6, 6, -6, -6), [](QRgb c) { return QColor(c).lightness() < 100; });
        QVERIFY2(ink >= 10, qPrintable(u"caption at %1: %2 dark pixels"_s.arg(button.left()).arg(ink)));
    }
    // The texture shows in the gaps between the buttons.
    for (int n = 0; n + 1 < int(Commands.size()); ++n) {
        const int gapLeft = Commands[n].left + Commands[n].width;
        const QRect gap = pixels({gapLeft, Commands[n].top, Commands[n + 1].left - gapLeft, Commands[n].height});
        QCOMPARE(count(gap, isTexture), gap.width() * gap.height());
    }
}

void MainWindowLayout::controlsSitAtTheirPlaces()
{
    // The buttons and the abilities box draw their frames on the edges of
    // their places, with the texture just outside.
    std::vector<std::pair<QString, QRect>> framed{{u"abilities box"_s, pixels(Skills)}};
    for (int n = 0; n < int(Commands.size()); ++n)
        framed.emplace_back(u"command %1"_s.arg(n), pixels(Commands[n]));
    for (const auto& [name, place] : framed) {
        const QPoint centre = place.center();
        const std::array<std::pair<QPoint, QPoint>, 4> edges{{
            {{centre.x(), place.top()}, {0, -1}},
            {{centre.x(), place.bottom()}, {0, 1}},
            {{place.left(), centre.y()}, {-1, 0}},
            {{place.right(), centre.y()}, {1, 0}},
        }};
        for (const auto& [edge, outward] : edges) {
            const QRgb on = pixel(edge);
            const QRgb beyond = pixel(edge + outward);
            QVERIFY2(!isTexture(on) && isTexture(beyond),
                     qPrintable(u"%1 at (%2,%3): %4 on the edge, %5 beyond"_s.arg(name).arg(edge.x()).arg(edge.y()).arg(
                         e2e::hex(on), e2e::hex(beyond))));
        }
    }

    // Boxes and civilization buttons show only their indicators against
    // their background: each indicator sits at the same spot of its place,
    // centred from top to bottom, and whole, also where a neighbour in
    // front overlaps its first column.
    auto indicator = [this](QRect place, QRgb background) {
        QRect found;
        for (int y = place.top(); y <= place.bottom(); ++y) {
            for (int x = place.left(); x < place.left() + 16; ++x) {
                if (pixel({x, y}) != background)
                    found |= QRect(x, y, 1, 1);
            }
        }
        return found.translated(-place.topLeft());
    };
    auto check = [](const QString& kind, const std::vector<QRect>& spots, int height) {
        QStringList failures;
        for (int n = 0; n < int(spots.size()); ++n) {
            const QRect spot = spots[n];
            if (spot != spots.front() || std::abs(spot.top() + spot.bottom() - (height - 1)) > 1)
                failures << u"%1 %2 at %3,%4 %5x%6"_s.arg(kind)
                                .arg(n)
                                .arg(spot.x())
                                .arg(spot.y())
                                .arg(spot.width())
                                .arg(spot.height());
        }
        return failures.join(u"; "_s);
    };
    std::vector<QRect> boxes;
    for (const Twips& place : m_bottom.boxes)
        boxes.push_back(indicator(pixels(place).translated(m_frame2), colours::BottomPanel));
    const QString boxFailures = check(u"box"_s, boxes, 17);
    QVERIFY2(boxFailures.isEmpty(), qPrintable(boxFailures));
    std::vector<QRect> buttons;
    buttons.reserve(CivCount);
    for (int c = 0; c < CivCount; ++c)
        buttons.push_back(indicator(pixels(civPlace(c)), colours::PaleYellow));
    const QString buttonFailures = check(u"button"_s, buttons, 17);
    QVERIFY2(buttonFailures.isEmpty(), qPrintable(buttonFailures));
}

void MainWindowLayout::closingEndsProgram()
{
    QVERIFY2(m_session->input().close(m_main), qPrintable(m_session->error()));
    const auto status = m_session->program().waitForExit();
    QVERIFY2(status, qPrintable(m_session->error()));
    QVERIFY2(*status == 0, qPrintable(u"status %1: %2"_s.arg(*status).arg(m_session->program().output())));
    // The main window was the one window shown.
    QCOMPARE(m_session->server().mappedWindows(), QList<WindowId>{m_main});
}

QTEST_GUILESS_MAIN(MainWindowLayout)
#include "e2e_layout.moc"
