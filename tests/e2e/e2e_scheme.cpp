// SPDX-License-Identifier: MIT
// The main window under a dark desktop colour scheme and under the standard
// one, read back from screenshots of the real program. The check squares and
// civilization circles on the fixed-colour panels look the same under both: a
// light face, with a dark mark where ticked or selected. The abilities box
// and the command buttons follow the scheme; the first civilization's caption
// would too, but the scheme's light text does not read on its pale button.
#include "colours.h"
#include "places.h"
#include "session.h"

#include <QFile>
#include <QTest>

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;
using e2e::WindowId;

namespace {

using namespace e2e;
using namespace places;

// A dark scheme of our own, as the desktop's settings hold it.
constexpr QRgb DarkWindow = 0xFF282A30;
constexpr QRgb DarkView = 0xFF1C1E22;
constexpr QRgb DarkButton = 0xFF34373E;
constexpr QRgb DarkText = 0xFFE6E8EB;

QByteArray kdeglobals()
{
    const auto rgb = [](QRgb c) { return u"%1,%2,%3"_s.arg(qRed(c)).arg(qGreen(c)).arg(qBlue(c)); };
    QString text;
    for (const auto& [group, background] : {std::pair{u"Button"_s, DarkButton},
                                            {u"View"_s, DarkView},
                                            {u"Window"_s, DarkWindow},
                                            {u"Selection"_s, 0xFF4682C8u}}) {
        text += u"[Colors:%1]\nBackgroundNormal=%2\nForegroundNormal=%3\n\n"_s.arg(group, rgb(background),
                                                                                   rgb(DarkText));
    }
    return text.toLatin1();
}

// Civilization 1 has the even items only; picking it ticks box 0 and leaves box 1.
QByteArray fixtureData()
{
    QStringList header;
    for (int t = 0; t < TechCount; ++t)
        header << u"Tor%1"_s.arg(t);
    QByteArray data = header.join(u',').toLatin1() + "\r\n";
    for (const char* name : {"Halden", "Ismor", "Kelvar"}) {
        QStringList line{QString::fromLatin1(name)};
        for (int t = 0; t < TechCount; ++t)
            line << (t % 2 ? u"0"_s : u"1"_s);
        line << u"Tall walls;Hill forts"_s;
        data += line.join(u',').toLatin1() + "\r\n";
    }
    return data;
}

constexpr int Picked = 1;

// Where a box or a circle draws its mark: the left end of its place, clear of
// the neighbour in front.
QRect markArea(QRect place)
{
    return {place.left() + 1, place.top(), 15, place.height()};
}

// WCAG's contrast ratio, by relative luminance.
double contrast(QRgb a, QRgb b)
{
    const auto luminance = [](QRgb c) {
        const auto linear = [](int v) {
            const double s = v / 255.0;
            return s <= 0.04045 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * linear(qRed(c)) + 0.7152 * linear(qGreen(c)) + 0.0722 * linear(qBlue(c));
    };
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

int lightness(QRgb c)
{
    return QColor(c).lightness();
}

// Pixels of the area for which the test holds.
int count(const QImage& image, QRect area, const std::function<bool(QRgb)>& test)
{
    int n = 0;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x)
            n += test(image.pixel(x, y)) ? 1 : 0;
    }
    return n;
}

} // namespace

class Scheme : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void marks_data();
    void marks();
    void restFollowsScheme();

private:
    // Starts the program, picks a civilization and gives its client area.
    QString shoot(bool dark, QImage& client);

    QImage m_standard;
    QImage m_dark;
};

QString Scheme::shoot(bool dark, QImage& client)
{
    e2e::Install install(QString::fromUtf8(VELMORA_PROGRAM));
    e2e::Session session;
    QTemporaryDir config;
    if (dark) {
        QFile file(config.filePath(u"kdeglobals"_s));
        if (!file.open(QIODevice::WriteOnly) || file.write(kdeglobals()) < 0)
            return u"cannot write kdeglobals"_s;
        file.close();
        session.addEnvironment(u"XDG_CONFIG_HOME"_s, config.path());
        session.addEnvironment(u"XDG_CURRENT_DESKTOP"_s, u"KDE"_s);
        session.addEnvironment(u"KDE_SESSION_VERSION"_s, u"5"_s);
    }
    WindowId window = 0;
    QRect place;
    if (QString failed = e2e::startMainWindow(install, session, fixtureData(), window, place); !failed.isEmpty())
        return failed;
    if (session.pictures().settledScreenshot(place).isNull()
        || !session.input().click(window, pixels(civPlace(Picked)).center())
        || !session.input().moveMouse(window, Parking))
        return session.error();
    // Picked once the abilities box shows text.
    const QRect skills = pixels(Skills).adjusted(3, 3, -3, -3).translated(place.topLeft());
    QString wrong = session.pictures().waitForLook(place, [&](const QImage& shot) {
        const QRgb paper = shot.pixel(skills.bottomRight());
        return count(shot, skills, [paper](QRgb c) { return c != paper; }) > 20 ? QString() : u"no abilities shown"_s;
    });
    if (!wrong.isEmpty())
        return wrong;
    client = session.pictures().screenshot().copy(place);
    return client.isNull() ? session.error() : QString();
}

void Scheme::initTestCase()
{
    QString failed = shoot(false, m_standard);
    QVERIFY2(failed.isEmpty(), qPrintable(u"standard scheme: "_s + failed));
    failed = shoot(true, m_dark);
    QVERIFY2(failed.isEmpty(), qPrintable(u"dark scheme: "_s + failed));
}

void Scheme::marks_data()
{
    QTest::addColumn<QRect>("area");
    QTest::addColumn<bool>("marked");
    QTest::newRow("ticked box") << markArea(boxPlace(0)) << true;
    QTest::newRow("unticked box") << markArea(boxPlace(1)) << false;
    QTest::newRow("selected civilization") << markArea(pixels(civPlace(Picked))) << true;
    QTest::newRow("first civilization") << markArea(pixels(civPlace(0))) << false;
    QTest::newRow("plain civilization") << markArea(pixels(civPlace(6))) << false;
}

void Scheme::marks()
{
    QFETCH(QRect, area);
    QFETCH(bool, marked);
    for (const auto& [name, shot] : {std::pair{"standard", &m_standard}, {"dark", &m_dark}}) {
        // Inside the outline: a light face, and a dark mark only where marked.
        const QRect inside = area.adjusted(3, 4, -3, -4);
        const int light = count(*shot, inside, [](QRgb c) { return lightness(c) > 200; });
        const int dark = count(*shot, inside, [](QRgb c) { return lightness(c) < 60; });
        QVERIFY2(light > 10, qPrintable(u"%1: %2 light pixels"_s.arg(QLatin1StringView(name)).arg(light)));
        QVERIFY2(marked ? dark > 4 : dark == 0,
                 qPrintable(u"%1: %2 dark pixels"_s.arg(QLatin1StringView(name)).arg(dark)));
    }
    QCOMPARE(m_dark.copy(area), m_standard.copy(area));
}

void Scheme::restFollowsScheme()
{
    // The abilities box, below its two lines of text.
    const QRect skills = pixels(Skills);
    const QPoint belowText(skills.right() - 6, skills.bottom() - 6);
    QCOMPARE(hex(m_standard.pixel(belowText)), hex(colours::White));
    QCOMPARE(hex(m_dark.pixel(belowText)), hex(DarkView));

    // Command buttons: a dark face with light captions.
    for (const Twips& command : {Clear, Match, About}) {
        const QRect button = pixels(command);
        const QRgb face = m_dark.pixel(button.left() + 4, button.center().y());
        QVERIFY2(lightness(face) < 100, qPrintable(hex(face)));
        const int ink = count(m_dark, button.adjusted(6, 6, -6, -6), [](QRgb c) { return lightness(c) > 180; });
        QVERIFY2(ink >= 10, qPrintable(u"%1 light pixels"_s.arg(ink)));
    }

    // The scheme's light text colour would not read on the pale first
    // civilization button, so every caption is black, the first one too:
    // each of its inked pixels stands out 4.5:1 or more against the button.
    auto caption = [](int c) { return pixels(civPlace(c)).adjusted(20, 2, -2, -2); };
    auto isColour = [](QRgb colour) { return [colour](QRgb c) { return c == colour; }; };
    for (int c : {0, 1, 2}) {
        QVERIFY(count(m_dark, caption(c), isColour(colours::Black)) >= 10);
        QCOMPARE(count(m_dark, caption(c), isColour(DarkText)), 0);
    }
    const int faint = count(m_dark, caption(0),
                            [](QRgb c) { return c != colours::PaleYellow && contrast(c, colours::PaleYellow) < 4.5; });
    QCOMPARE(faint, 0);
}

QTEST_GUILESS_MAIN(Scheme)
#include "e2e_scheme.moc"
