// SPDX-License-Identifier: MIT
// Makes the screenshots in docs/: the main window with the sample data on a
// private X server, with one civilization picked so that it shows something.
//   screenshot.png         scale 1, the standard colour scheme
//   screenshot-scale2.png  scale 2 (QT_SCALE_FACTOR=2), as on a HiDPI screen
//   screenshot-dark.png    scale 1, under a dark desktop colour scheme
// Usage: screenshot [FOLDER]   (default: the source tree's docs/)
#include "places.h"
#include "session.h"
#include "testdata.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>

using namespace Qt::StringLiterals;

namespace {

constexpr int Picked = 1; // the civilization button to press
// Room for the window at scale 2.
constexpr QSize Screen{1600, 1200};

// A dark scheme, as a desktop keeps it in its settings.
constexpr char DarkScheme[] = R"([Colors:Button]
BackgroundNormal=52,55,62
ForegroundNormal=230,232,235

[Colors:Selection]
BackgroundNormal=70,130,200
ForegroundNormal=250,250,250

[Colors:View]
BackgroundNormal=28,30,34
ForegroundNormal=230,232,235

[Colors:Window]
BackgroundNormal=40,42,48
ForegroundNormal=230,232,235
)";

struct Shot {
    const char* file;
    int scale;
    bool dark;
};

// One run of the program, one picture; what went wrong, or the empty text.
QString shoot(const Shot& shot, const QString& out)
{
    e2e::Install install(QString::fromUtf8(VELMORA_PROGRAM));
    e2e::Session session(Screen);
    QTemporaryDir config;
    session.addEnvironment(u"QT_SCALE_FACTOR"_s, QString::number(shot.scale));
    if (shot.dark) {
        QFile file(config.filePath(u"kdeglobals"_s));
        if (!file.open(QIODevice::WriteOnly) || file.write(DarkScheme) < 0)
            return u"cannot write kdeglobals"_s;
        file.close();
        session.addEnvironment(u"XDG_CONFIG_HOME"_s, config.path());
        session.addEnvironment(u"XDG_CURRENT_DESKTOP"_s, u"KDE"_s);
        session.addEnvironment(u"KDE_SESSION_VERSION"_s, u"5"_s);
    }
    const QByteArray data = QByteArray::fromStdString(testdata::sample());
    if (data.isEmpty())
        return u"cannot read the sample data.txt"_s;
    e2e::WindowId window = 0;
    QRect client;
    if (QString failed = e2e::startMainWindow(install, session, data, window, client); !failed.isEmpty())
        return failed;

    // On the button's caption, at the scale; the top panel starts at the window's corner.
    const QPoint at = (places::pixels(places::civPlace(Picked)).topLeft() + QPoint(40, 8)) * shot.scale;
    const QImage before = session.pictures().settledScreenshot(client).copy(client);
    if (before.isNull() || !session.input().click(window, at) || !session.input().moveMouse(window, places::Parking))
        return session.error();
    // Drawn in its new state once it differs from before and has settled.
    QString wrong = session.pictures().waitForLook(client, [&](const QImage& screen) {
        return screen.copy(client) != before ? QString() : u"the pick does not show"_s;
    });
    if (!wrong.isEmpty())
        return wrong;
    const QImage after = session.pictures().screenshot().copy(client);
    if (after.isNull())
        return session.error();
    const QString path = QDir(out).filePath(QString::fromLatin1(shot.file));
    return after.save(path, "PNG") ? QString() : u"cannot write "_s + path;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    const QString out = args.size() > 1 ? args[1] : QString::fromUtf8(VELMORA_DOCS_DIR);
    for (const Shot& shot : {Shot{"screenshot.png", 1, false}, Shot{"screenshot-scale2.png", 2, false},
                             Shot{"screenshot-dark.png", 1, true}}) {
        if (const QString failed = shoot(shot, out); !failed.isEmpty()) {
            std::fprintf(stderr, "screenshot: %s: %s\n", shot.file, qPrintable(failed));
            return 1;
        }
        std::printf("screenshot: wrote %s\n", qPrintable(QDir(out).filePath(QString::fromLatin1(shot.file))));
    }
    return 0;
}
