// The stop at start-up: without a data.txt it can open beside it, the
// program shows one message box, ends with status 1 once the box is
// dismissed, and never shows its main window.
#include "session.h"

#include <QDir>
#include <QFile>
#include <QTest>

#include <unistd.h>

using namespace Qt::StringLiterals;
using e2e::WindowId;

namespace {

enum class Absence { Missing, Folder, Unreadable };

int lightness(QRgb rgb)
{
    return QColor(rgb).lightness();
}

} // namespace

class StartupStop : public QObject {
    Q_OBJECT
private slots:
    void notFound_data();
    void notFound();
};

void StartupStop::notFound_data()
{
    QTest::addColumn<Absence>("absence");
    QTest::newRow("missing") << Absence::Missing;
    QTest::newRow("a folder named data.txt") << Absence::Folder;
    QTest::newRow("unreadable") << Absence::Unreadable;
}

void StartupStop::notFound()
{
    QFETCH(Absence, absence);

    e2e::Install install(QStringLiteral(VELMORA_PROGRAM));
    QVERIFY2(install.isValid(), qPrintable(install.error()));
    switch (absence) {
    case Absence::Missing:
        break;
    case Absence::Folder:
        QVERIFY(QDir(install.dir()).mkdir(u"data.txt"_s));
        break;
    case Absence::Unreadable:
        if (geteuid() == 0)
            QSKIP("root can read any file");
        QVERIFY2(install.writeFile(u"data.txt"_s, "Pike\r\n"), qPrintable(install.error()));
        QVERIFY(QFile::setPermissions(install.path(u"data.txt"_s), QFile::WriteOwner));
        break;
    }

    // A good data.txt in the working folder must not count: the program
    // reads the one in its own folder.
    e2e::Install elsewhere(QStringLiteral(VELMORA_PROGRAM));
    QVERIFY2(elsewhere.writeFile(u"data.txt"_s, "Pike,Sling\r\nOrsk,1,0,\r\n"),
             qPrintable(elsewhere.error()));

    e2e::Session session;
    QVERIFY2(session.isReady(), qPrintable(session.error()));
    QVERIFY2(session.start(install.program(), elsewhere.dir()), qPrintable(session.error()));

    const WindowId box = session.waitForWindow(u"Velmora Civs"_s);
    QVERIFY2(box, qPrintable(session.error()));
    const QRect area = session.geometry(box);
    QVERIFY2(!area.isEmpty(), qPrintable(session.error()));
    QVERIFY2(area.size() != QSize(589, 399), "the main window came up instead of the box");

    // The face is light and the message on it dark. The message fills the
    // upper part of the box, the OK button sits below it. Every icon a
    // message box can carry is coloured; the message part is all greys.
    const QImage shot = session.settledScreenshot(area);
    QVERIFY2(!shot.isNull(), qPrintable(session.error()));
    const QImage upper = shot.copy(area.adjusted(0, 0, 0, -area.height() / 2));
    QHash<QRgb, int> counts;
    int ink = 0;
    int coloured = 0;
    for (int y = 0; y < upper.height(); ++y) {
        for (int x = 0; x < upper.width(); ++x) {
            const QRgb rgb = upper.pixel(x, y);
            ++counts[rgb];
            ink += lightness(rgb) < 80 ? 1 : 0;
            coloured += QColor(rgb).hsvSaturation() > 60 ? 1 : 0;
        }
    }
    const QRgb face = std::max_element(counts.keyValueBegin(), counts.keyValueEnd(),
                                       [](auto a, auto b) { return a.second < b.second; })
                          ->first;
    QVERIFY2(lightness(face) > 200, qPrintable(u"face "_s + e2e::hex(face)));
    QVERIFY2(ink >= 30, qPrintable(u"only %1 dark pixels in the text part"_s.arg(ink)));
    QVERIFY2(coloured == 0, qPrintable(u"%1 coloured pixels beside the text"_s.arg(coloured)));

    QVERIFY2(session.key(box, u"Return"_s), qPrintable(session.error()));
    const auto status = session.waitForExit();
    QVERIFY2(status, qPrintable(session.error()));
    QVERIFY2(*status == 1, qPrintable(u"status %1: %2"_s.arg(*status).arg(session.programOutput())));
    QCOMPARE(session.mappedWindows(), QList<WindowId>{box});
}

QTEST_GUILESS_MAIN(StartupStop)
#include "e2e_startup.moc"
