// SPDX-License-Identifier: MIT
// The main window at the scales of denser screens, read back from screenshots
// of the real program: every check box and option circle is drawn whole,
// also where a neighbour in front overlaps the strip it starts in. (The
// About box holds neither.)
#include "places.h"
#include "session.h"
#include "testdata.h"

#include <QTest>

#include <array>
#include <cmath>

using namespace Qt::StringLiterals;
using e2e::WindowId;

namespace {

using namespace e2e;
using namespace places;

constexpr QSize Screen{1600, 1200}; // room for the window at scale 2
// Where an indicator lies: the left end of its control, short of the caption.
constexpr int IndicatorReach = 16;

// The device pixels wholly inside the left end of a control's place.
QRect indicatorArea(QRect place, qreal scale)
{
    const auto in = [scale](int logical) { return int(std::ceil(logical * scale)); };
    const auto out = [scale](int logical) { return int(std::floor(logical * scale)) - 1; };
    return QRect(QPoint(in(place.left()), in(place.top())),
                 QPoint(out(place.left() + IndicatorReach), out(place.top() + place.height())));
}

// The shading of a gradient varies by a level or two with the device row it falls on.
constexpr int Shading = 3;

} // namespace

class Scale : public QObject {
    Q_OBJECT
private slots:
    void indicatorsWhole_data();
    void indicatorsWhole();
};

void Scale::indicatorsWhole_data()
{
    QTest::addColumn<qreal>("scale");
    for (qreal scale : {1.0, 1.25, 1.5, 1.75, 2.0})
        QTest::addRow("scale %g", scale) << scale;
}

void Scale::indicatorsWhole()
{
    QFETCH(qreal, scale);
    e2e::Install install(QString::fromUtf8(VELMORA_PROGRAM));
    e2e::Session session(Screen);
    session.addEnvironment(u"QT_SCALE_FACTOR"_s, QString::number(scale));
    WindowId window = 0;
    QRect client;
    const QString failed = e2e::startMainWindow(install, session, QByteArray::fromStdString(testdata::oneCiv()), window,
                                                client);
    QVERIFY2(failed.isEmpty(), qPrintable(failed));
    QCOMPARE(client.size(), (QSizeF(pixels(ClientArea).size()) * scale).toSize());
    QVERIFY2(session.input().moveMouse(window, QPoint(5, 5)), qPrintable(session.error())); // off every control
    const QImage shot = session.pictures().settledScreenshot(client).copy(client);
    QVERIFY2(!shot.isNull(), qPrintable(session.error()));

    // Nothing is ticked or selected, so every indicator of a kind looks the
    // same. Each is held to one that no control stands in front of, at a
    // place a whole number of device pixels away, so that their pixels match
    // one for one: rows 2 and 3 lie 16 logical pixels apart, columns 96.
    QStringList failures;
    const auto compare = [&](const QString& name, QRect place, QRect reference) {
        const QString differs = e2e::difference(shot.copy(indicatorArea(place, scale)),
                                                shot.copy(indicatorArea(reference, scale)), Shading);
        if (!differs.isEmpty())
            failures << name + u": "_s + differs;
    };
    const std::array<int, 4> uncovered{0, 4, 15, 15}; // for each row
    for (int c = 0; c < CivCount; ++c)
        compare(u"civilization %1"_s.arg(c), pixels(civPlace(c)), pixels(civPlace(uncovered[c / 4])));
    for (int t = 0; t < TechCount; ++t)
        compare(u"box %1"_s.arg(t), boxPlace(t), boxPlace(64));
    QVERIFY2(failures.isEmpty(), qPrintable(failures.join(u"; "_s)));
}

QTEST_GUILESS_MAIN(Scale)
#include "e2e_scale.moc"
