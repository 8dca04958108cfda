// SPDX-License-Identifier: MIT
// The program starts on a narrowed font configuration of its own; what it
// shows must not tell. Each case runs the real program twice on the same
// data, once as it starts by itself and once with FONTCONFIG_FILE naming the
// system's own file, which makes it load fontconfig's whole configuration,
// and compares every pixel of the main window as first shown, after a pick,
// and of the About box; or of the box that says data.txt is missing.
#include "places.h"
#include "session.h"
#include "testdata.h"

#include <QFile>
#include <QTest>

#include <memory>

using namespace Qt::StringLiterals;
using namespace e2e;
using namespace places;

namespace {

struct Looks {
    QImage first, picked, about;
};

// A name in a script and with a sign that the window's faces lack, so that
// they take fallback faces; more than one installed face has each.
QByteArray fallbackData()
{
    QByteArray data = QByteArray::fromStdString(testdata::sample());
    const qsizetype secondLine = data.indexOf('\n') + 1;
    return data.insert(secondLine, u"\u0540\u0561\u0575\u0584 \u2713 "_s.toUtf8());
}

// The settled look of area; a null image when it did not settle.
QImage look(Session& session, QRect area)
{
    const QImage shot = session.pictures().settledScreenshot(area);
    return shot.isNull() ? shot : shot.copy(area);
}

// NAME=VALUE entries for every program the session starts.
void addEnvironment(Session& session, const QStringList& environment)
{
    for (const QString& entry : environment)
        session.addEnvironment(entry.section(u'=', 0, 0), entry.section(u'=', 1));
}

// What the program shows in each state; an error, or the empty text.
QString capture(const QByteArray& data, const QStringList& environment, Looks& looks)
{
    Install install(QString::fromUtf8(VELMORA_PROGRAM));
    Session session;
    addEnvironment(session, environment);
    WindowId main = 0;
    QRect client;
    if (QString failed = startMainWindow(install, session, data, main, client); !failed.isEmpty())
        return failed;

    looks.first = look(session, client);
    // The first civilization shows its abilities.
    if (!session.input().click(main, pixels(civPlace(0)).center()) || !session.input().moveMouse(main, Parking))
        return session.error();
    looks.picked = look(session, client);

    const QList<WindowId> before = session.server().mappedWindows();
    if (!session.input().click(main, pixels(About).center()))
        return session.error();
    const WindowId box = session.waitForNewWindow(before);
    if (!box || !session.server().waitForViewable(box, true))
        return session.error();
    looks.about = look(session, session.server().geometry(box));
    if (looks.first.isNull() || looks.picked.isNull() || looks.about.isNull())
        return session.error();
    return {};
}

// The box that stops the program; an error, or the empty text.
QString captureStop(const QStringList& environment, QImage& box)
{
    Install install(QString::fromUtf8(VELMORA_PROGRAM));
    Session session;
    addEnvironment(session, environment);
    if (!install.isValid() || !session.isReady() || !session.start(install.program(), install.dir()))
        return install.isValid() ? session.error() : install.error();
    const WindowId window = session.waitForWindow(u"Velmora Civs"_s);
    if (!window)
        return session.error();
    box = look(session, session.server().geometry(window));
    return box.isNull() ? session.error() : QString();
}

} // namespace

class Fonts : public QObject {
    Q_OBJECT
private slots:
    void sameLookAsSystemConfiguration_data();
    void sameLookAsSystemConfiguration();
    void stopBoxSameLook();
};

void Fonts::sameLookAsSystemConfiguration_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::newRow("the sample data") << QByteArray::fromStdString(testdata::sample());
    QTest::newRow("a name the faces lack") << fallbackData();
}

void Fonts::sameLookAsSystemConfiguration()
{
    QFETCH(QByteArray, data);
    QVERIFY(!data.isEmpty());

    Looks own, system;
    QString failed = capture(data, {}, own);
    QVERIFY2(failed.isEmpty(), qPrintable(failed));
    // A bare name: fontconfig finds it in its own configuration folder.
    failed = capture(data, {u"FONTCONFIG_FILE=fonts.conf"_s}, system);
    QVERIFY2(failed.isEmpty(), qPrintable(failed));

    QString wrong = e2e::difference(own.first, system.first);
    QVERIFY2(wrong.isEmpty(), qPrintable(u"main window as first shown: "_s + wrong));
    wrong = e2e::difference(own.picked, system.picked);
    QVERIFY2(wrong.isEmpty(), qPrintable(u"main window after a pick: "_s + wrong));
    wrong = e2e::difference(own.about, system.about);
    QVERIFY2(wrong.isEmpty(), qPrintable(u"About box: "_s + wrong));
}

void Fonts::stopBoxSameLook()
{
    QImage own, system;
    QString failed = captureStop({}, own);
    QVERIFY2(failed.isEmpty(), qPrintable(failed));
    failed = captureStop({u"FONTCONFIG_FILE=fonts.conf"_s}, system);
    QVERIFY2(failed.isEmpty(), qPrintable(failed));
    const QString wrong = e2e::difference(own, system);
    QVERIFY2(wrong.isEmpty(), qPrintable(wrong));
}

QTEST_GUILESS_MAIN(Fonts)
#include "e2e_fonts.moc"
