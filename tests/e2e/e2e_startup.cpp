// SPDX-License-Identifier: MIT
// Every start ends in a defined way. Where data.txt cannot be loaded, the
// program shows one message box with the cause, says on stderr which file
// it read, ends with status 1 once the box is dismissed, and never shows
// its main window (memory running out while it is read ends with one line
// instead: e2e_hostile). Where it is a stream, or its texts are huge, or
// another file is given, the main window looks exactly as it does on a
// plain file. Without a display: one line and 1.
#include "places.h"
#include "session.h"
#include "testdata.h"
#include <sanitizer.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QScopeGuard>
#include <QTest>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

using namespace Qt::StringLiterals;
using e2e::WindowId;

namespace {

const QString NotFound = u"data.txt not found."_s;
const QString Empty = u"data.txt, line 1: the file is empty; its first line should hold the technology names."_s;

enum class Feed { NamedPipe, NamedPipeSlowly, StandardInput, FileStandardInput, FileElsewhere, HugeName };

// HSL lightness from 0 to 255, half the sum of the largest and smallest channel. Pure red lies
// near 127, so it counts neither as ink (below 80) nor as a light face (above 200).
int lightness(QRgb rgb)
{
    return QColor(rgb).lightness();
}

// A mount namespace where /proc can be covered, as `unshare` gives it.
QStringList hiddenProcCommand()
{
    // The list starts with the program to run and ends in `sh -c`, so a caller takes the first
    // entry off and appends a script, then the script's arguments.
    QStringList command{u"unshare"_s};
    // Mounting needs root. An ordinary user gets that role only inside a user namespace of its
    // own, which this option sets up.
    if (geteuid() != 0)
        command << u"--map-root-user"_s;
    // Private propagation keeps the tmpfs laid over /proc inside the new namespace; the rest of
    // the system goes on seeing its own /proc.
    return command << u"--mount"_s << u"--propagation"_s << u"private"_s << u"sh"_s << u"-c"_s;
}

// Tries the real mount in a namespace that ends with the probe, since whether it is allowed
// depends on the system and not just on `unshare` being there.
bool canHideProc()
{
    QStringList command = hiddenProcCommand();
    const QString program = command.takeFirst();
    QProcess probe;
    // The script ends with 0 only if the mount worked and /proc/self/exe is gone as well.
    probe.start(program, command << u"mount -t tmpfs none /proc && ! test -e /proc/self/exe"_s);
    // A probe that cannot start or outlasts the patience counts as a no, which leads to a skip
    // instead of a failure.
    return probe.waitForFinished(e2e::Patience) && probe.exitStatus() == QProcess::NormalExit && probe.exitCode() == 0;
}

// 25 folders of 200 characters below dir: a path past PATH_MAX, made one
// step at a time, as no call takes it whole. The program and a good
// data.txt go at the bottom.
QString installDeep(const QString& program, const QString& dir, std::vector<QByteArray>& steps)
{
    const QByteArray step(200, 'd');
    int at = open(QFile::encodeName(dir).constData(), O_DIRECTORY | O_CLOEXEC);
    for (int n = 0; n < 25 && at >= 0; ++n) {
        const int next = mkdirat(at, step.constData(), 0700) == 0
            ? openat(at, step.constData(), O_DIRECTORY | O_CLOEXEC)
            : -1;
        close(at);
        at = next;
        steps.push_back(step);
    }
    if (at < 0)
        return u"cannot make the deep folders"_s;
    QFile source(program);
    const QByteArray bytes = source.open(QIODevice::ReadOnly) ? source.readAll() : QByteArray();
    const QByteArray data = QByteArray::fromStdString(testdata::sample());
    bool ok = !bytes.isEmpty() && !data.isEmpty();
    for (const auto& [name, content, mode] :
         {std::tuple{"velmora-civs", &bytes, 0700}, std::tuple{"data.txt", &data, 0600}}) {
        const int fd = openat(at, name, O_WRONLY | O_CREAT | O_CLOEXEC, mode);
        ok = ok && fd >= 0 && write(fd, content->constData(), size_t(content->size())) == content->size();
        if (fd >= 0)
            close(fd);
    }
    close(at);
    return ok ? QString() : u"cannot copy the program into the deep folder"_s;
}

// Removes what installDeep made, from the bottom up.
void removeDeep(const QString& dir, const std::vector<QByteArray>& steps)
{
    // Unlike installDeep(), this keeps the whole chain open, because removing a folder needs its
    // parent's handle. folders[n] is the folder that steps[n - 1] names inside folders[n - 1].
    std::vector<int> folders{open(QFile::encodeName(dir).constData(), O_DIRECTORY | O_CLOEXEC)};
    for (const QByteArray& step : steps) {
        // The chain may be shorter than planned if installDeep() stopped early. The last entry is
        // then -1, and the steps below cope with it.
        if (folders.back() < 0)
            break;
        folders.push_back(openat(folders.back(), step.constData(), O_DIRECTORY | O_CLOEXEC));
    }
    // The files go first, as AT_REMOVEDIR takes only an empty folder.
    if (folders.back() >= 0) {
        unlinkat(folders.back(), "velmora-civs", 0);
        unlinkat(folders.back(), "data.txt", 0);
    }
    // Each turn closes a folder and then removes it from its parent. Counting stops at 1, so dir
    // itself, entry 0, stays and is only closed below.
    for (std::size_t n = folders.size() - 1; n > 0; --n) {
        if (folders[n] >= 0)
            close(folders[n]);
        if (folders[n - 1] >= 0)
            unlinkat(folders[n - 1], steps[n - 1].constData(), AT_REMOVEDIR);
    }
    if (folders.front() >= 0)
        close(folders.front());
}

// A start that must stop, as it is made: the program's copy, what runs it
// and how, the working folder (a folder of the test's own where none is
// named) and what to undo afterwards.
struct Stage {
    e2e::Install& install;
    QString program;
    e2e::Launch launch;
    QString workingDir;
    std::function<void()> cleanup;
};

// Why a start could not be made: skipped where this machine cannot make it.
struct Refusal {
    QString why;
    bool skip = false;
};
using Made = std::optional<Refusal>;
using Make = Made (*)(Stage&);

Made unless(bool made, const QString& why)
{
    return made ? Made() : Made(Refusal{why});
}

Made writeData(Stage& stage, const QByteArray& bytes, const QString& name = u"data.txt"_s)
{
    return unless(stage.install.writeFile(name, bytes), stage.install.error());
}

Made bindSocket(Stage& stage)
{
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray path = QFile::encodeName(stage.install.path(u"data.txt"_s));
    if (size_t(path.size()) >= sizeof address.sun_path)
        return Refusal{u"the socket's path is too long"_s};
    qstrcpy(address.sun_path, path.constData());
    const bool bound = fd >= 0 && bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    if (fd >= 0)
        close(fd); // the socket file stays
    return unless(bound, u"cannot bind a socket as data.txt"_s);
}

Made deleteProgram(Stage& stage)
{
    // The shell holds the program file open, removes it and runs it
    // through the open handle.
    stage.launch.arguments = {u"-c"_s, u"exec 3<\"$0\" && rm \"$0\" && exec /proc/self/fd/3"_s, stage.program};
    stage.program = u"/bin/sh"_s;
    return writeData(stage, QByteArray::fromStdString(testdata::sample()));
}

Made hideProc(Stage& stage)
{
    if (!canHideProc())
        return Refusal{u"no mount namespace to cover /proc in"_s, true};
    stage.launch.arguments = hiddenProcCommand();
    stage.launch.arguments << u"mount -t tmpfs none /proc && exec \"$0\""_s << stage.program;
    stage.program = stage.launch.arguments.takeFirst();
    return writeData(stage, QByteArray::fromStdString(testdata::sample()));
}

Made installTooDeep(Stage& stage)
{
    const QString failed = installDeep(stage.program, stage.install.dir(), stage.launch.folderSteps);
    stage.cleanup = [&stage] { removeDeep(stage.install.dir(), stage.launch.folderSteps); };
    stage.workingDir = stage.install.dir();
    stage.program = u"./velmora-civs"_s;
    return unless(failed.isEmpty(), failed);
}

// The starts that end in a message box. The first row with a message is
// the plainest start that gives it: the box it shows is the one every
// other start with that message must show, pixel for pixel. In a line,
// %1 stands for the program's folder, all links resolved; one given up to
// ": " ends in a cause that the system tells.
struct Stop {
    const char* name;
    QString message;
    QString line;
    Make make;
};

const std::vector<Stop>& stopRows()
{
    static const QString unknown = NotFound + u" (the program's folder cannot be told: "_s;
    static const std::vector<Stop> rows{
        {"missing", NotFound, u"%1/data.txt: "_s + NotFound + u" (no such file)"_s, [](Stage&) { return Made(); }},
        {"a folder named data.txt", NotFound, u"%1/data.txt: "_s + NotFound + u" (a folder, not a file)"_s,
         [](Stage& stage) {
             return unless(QDir(stage.install.dir()).mkdir(u"data.txt"_s), u"cannot make the folder"_s);
         }},
        {"unreadable", NotFound, u"%1/data.txt: "_s + NotFound + u" (permission denied)"_s,
         [](Stage& stage) {
             if (geteuid() == 0)
                 return Made(Refusal{u"root can read any file"_s, true});
             if (Made failed = writeData(stage, "Pike\r\n"))
                 return failed;
             return unless(QFile::setPermissions(stage.install.path(u"data.txt"_s), QFile::WriteOwner),
                           u"cannot make data.txt unreadable"_s);
         }},
        {"a socket", NotFound, u"%1/data.txt: "_s + NotFound + u" (not a regular file or stream)"_s, bindSocket},
        {"empty", Empty, u"%1/data.txt: "_s + Empty, [](Stage& stage) { return writeData(stage, {}); }},
        {"a named pipe without a writer", Empty, u"%1/data.txt: "_s + Empty,
         [](Stage& stage) {
             return unless(mkfifo(QFile::encodeName(stage.install.path(u"data.txt"_s)).constData(), 0600) == 0,
                           u"cannot make a named pipe"_s);
         }},
        {"a link to /dev/zero, which never ends", NotFound,
         u"/dev/zero: "_s + NotFound + u" (not a regular file or stream)"_s,
         [](Stage& stage) {
             return unless(QFile::link(u"/dev/zero"_s, stage.install.path(u"data.txt"_s)), u"cannot link"_s);
         }},
        {"the program file deleted", NotFound, unknown, deleteProgram},
        {"no /proc", NotFound, unknown, hideProc},
        {"a program path past PATH_MAX", NotFound, unknown, installTooDeep},
        {"a link to a file in another folder", Empty, u"%1/elsewhere/data.txt: "_s + Empty,
         [](Stage& stage) {
             if (!QDir(stage.install.dir()).mkdir(u"elsewhere"_s))
                 return Made(Refusal{u"cannot make the folder"_s});
             if (Made failed = writeData(stage, {}, u"elsewhere/data.txt"_s))
                 return failed;
             return unless(QFile::link(u"elsewhere/data.txt"_s, stage.install.path(u"data.txt"_s)), u"cannot link"_s);
         }},
        {"--file names a missing file", NotFound, u"%1/mine.txt: "_s + NotFound + u" (no such file)"_s,
         [](Stage& stage) {
             stage.launch.arguments = {u"--file"_s, stage.install.path(u"mine.txt"_s)};
             return writeData(stage, QByteArray::fromStdString(testdata::sample()));
         }},
    };
    return rows;
}

} // namespace

class Startup : public QObject {
    Q_OBJECT
private slots:
    void stops_data();
    void stops();
    void windows_data();
    void windows();
    void noDisplay_data();
    void noDisplay();

private:
    QString runToStop(const Stop& stop, QImage& picture);
    void runToStop(const Stop& stop, QImage& picture, QString& said);
    QHash<QString, QImage> m_boxes;
};

void Startup::stops_data()
{
    QTest::addColumn<int>("row");
    for (int row = 0; row < int(stopRows().size()); ++row)
        QTest::newRow(stopRows()[std::size_t(row)].name) << row;
}

void Startup::stops()
{
    QFETCH(int, row);
    const Stop& stop = stopRows()[std::size_t(row)];
    const QString& message = stop.message;
    const QString& line = stop.line;

    // A start that failed or was skipped leaves no picture.
    QImage box;
    const QString said = runToStop(stop, box);
    if (box.isNull())
        return;
    // One line beside the box, whatever else Qt says; a line given up to
    // ": " ends in a cause that the system tells.
    const QString expected = u"velmora-civs: "_s + line;
    const QStringList lines = said.split(u'\n');
    QVERIFY2(std::any_of(lines.begin(), lines.end(),
                         [&](const QString& l) {
                             return line.endsWith(u": "_s) ? l.startsWith(expected) : l == expected;
                         }),
             qPrintable(u"no line \""_s + expected + u"\" in: "_s + said));
    const Stop& plain = *std::find_if(stopRows().begin(), stopRows().end(),
                                      [&](const Stop& other) { return other.message == message; });
    if (&stop == &plain) {
        m_boxes.insert(message, box);
        return;
    }
    if (!m_boxes.contains(message)) {
        QImage reference;
        (void)runToStop(plain, reference);
        if (reference.isNull())
            return;
        m_boxes.insert(message, reference);
    }
    QVERIFY2(box == m_boxes.value(message), qPrintable(u"the box does not say \"%1\""_s.arg(message)));
}

// Starts the program as the stop says, expects one message box, takes its
// picture, dismisses it and expects status 1. What the program wrote, with
// %1 for its folder.
QString Startup::runToStop(const Stop& stop, QImage& picture)
{
    QString said;
    runToStop(stop, picture, said);
    return said;
}

void Startup::runToStop(const Stop& stop, QImage& picture, QString& said)
{
    e2e::Install install(QString::fromUtf8(VELMORA_PROGRAM));
    QVERIFY2(install.isValid(), qPrintable(install.error()));
    Stage stage{install, install.program(), {}, {}, {}};
    const auto cleanUp = qScopeGuard([&stage] {
        if (stage.cleanup)
            stage.cleanup();
    });
    if (const Made refused = stop.make(stage)) {
        if (refused->skip)
            QSKIP(qPrintable(refused->why));
        QFAIL(qPrintable(refused->why));
    }
    QString program = stage.program;
    const e2e::Launch& launch = stage.launch;
    QString workingDir = stage.workingDir;

    // A good data.txt in the working folder must not count: the program
    // reads the one in its own folder.
    e2e::Install elsewhere(QString::fromUtf8(VELMORA_PROGRAM));
    QVERIFY2(elsewhere.writeFile(u"data.txt"_s, "Pike,Sling\r\nOrsk,1,0,\r\n"), qPrintable(elsewhere.error()));
    if (workingDir.isEmpty())
        workingDir = elsewhere.dir();

    e2e::Session session;
    QVERIFY2(session.isReady(), qPrintable(session.error()));
    QVERIFY2(session.start(program, workingDir, launch), qPrintable(session.error()));

    const WindowId box = session.waitForWindow(u"Velmora Civs"_s);
    QVERIFY2(box, qPrintable(session.error()));
    const QRect area = session.server().geometry(box);
    QVERIFY2(!area.isEmpty(), qPrintable(session.error()));
    QVERIFY2(area.size() != pixels(places::ClientArea).size(), "the main window came up instead of the box");

    // The face is light and the message on it dark. The message fills the
    // upper part of the box, the OK button sits below it. Every icon a
    // message box can carry is coloured; the message part is all greys.
    const QImage shot = session.pictures().settledScreenshot(area);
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
    const QRgb face = std::max_element(counts.keyValueBegin(), counts.keyValueEnd(), [](auto a, auto b) {
                          return a.second < b.second;
                      })->first;
    QVERIFY2(lightness(face) > 200, qPrintable(u"face "_s + e2e::hex(face)));
    QVERIFY2(ink >= 30, qPrintable(u"only %1 dark pixels in the text part"_s.arg(ink)));
    QVERIFY2(coloured == 0, qPrintable(u"%1 coloured pixels beside the text"_s.arg(coloured)));

    QVERIFY2(session.input().key(box, u"Return"_s), qPrintable(session.error()));
    const auto status = session.program().waitForExit();
    QVERIFY2(status, qPrintable(session.error()));
    QVERIFY2(*status == 1, qPrintable(u"status %1: %2"_s.arg(*status).arg(session.program().output())));
    QCOMPARE(session.server().mappedWindows(), QList<WindowId>{box});
    picture = shot.copy(area);
    said = session.program().output().replace(QFileInfo(install.dir()).canonicalFilePath(), u"%1"_s);
}

void Startup::windows_data()
{
    QTest::addColumn<Feed>("feed");
    QTest::addColumn<QStringList>("arguments");
    QTest::newRow("a named pipe fed by cat") << Feed::NamedPipe << QStringList();
    QTest::newRow("a named pipe fed slowly") << Feed::NamedPipeSlowly << QStringList();
    QTest::newRow("a link to standard input, a pipe") << Feed::StandardInput << QStringList();
    QTest::newRow("--file -, a pipe") << Feed::FileStandardInput << QStringList{u"--file"_s, u"-"_s};
    QTest::newRow("--file, a file in another folder") << Feed::FileElsewhere << QStringList{u"--file"_s};
    QTest::newRow("-f, a file in another folder, its name attached") << Feed::FileElsewhere << QStringList{u"-f"_s};
    QTest::newRow("a 300 MiB item name") << Feed::HugeName << QStringList();
}

void Startup::windows()
{
    QFETCH(Feed, feed);
    QFETCH(QStringList, arguments);

    // What a plain data.txt gives: the window's place and its pixels.
    QByteArray data = QByteArray::fromStdString(testdata::sample());
    QVERIFY(!data.isEmpty());
    if (feed == Feed::HugeName)
        data = QByteArray("Wyrm").repeated(256) + data.mid(data.indexOf(','));
    e2e::Install plain(QString::fromUtf8(VELMORA_PROGRAM));
    e2e::Session reference;
    WindowId window = 0;
    QRect client;
    QString failed = e2e::startMainWindow(plain, reference, data, window, client);
    QVERIFY2(failed.isEmpty(), qPrintable(failed));
    const QImage expected = reference.pictures().settledScreenshot(client).copy(client);
    QVERIFY2(!expected.isNull(), qPrintable(reference.error()));

    e2e::Install install(QString::fromUtf8(VELMORA_PROGRAM));
    QVERIFY2(install.isValid(), qPrintable(install.error()));
    const QString dataPath = install.path(u"data.txt"_s);
    e2e::Launch launch;
    launch.arguments = arguments;
    QProcess writer;
    int keep = -1;
    const auto closeKeep = qScopeGuard([&keep] {
        if (keep >= 0)
            close(keep);
    });
    switch (feed) {
    case Feed::NamedPipe:
    case Feed::NamedPipeSlowly: {
        // A reader of the test's own lets the writer open the pipe at once and
        // keeps what it writes until the program reads it. The program starts
        // once the writer has the pipe open, as it would find it with no writer.
        QVERIFY(mkfifo(QFile::encodeName(dataPath).constData(), 0600) == 0);
        keep = open(QFile::encodeName(dataPath).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        QVERIFY(keep >= 0);
        QVERIFY2(install.writeFile(u"sample.txt"_s, data), qPrintable(install.error()));
        const QString command = u"exec 3> data.txt; echo ready; "_s
            + (feed == Feed::NamedPipe
                   ? u"exec cat sample.txt >&3"_s
                   : u"while IFS= read -r line; do printf '%s\\n' \"$line\" >&3; sleep 0.01; done < sample.txt"_s);
        writer.setWorkingDirectory(install.dir());
        writer.start(u"/bin/sh"_s, {u"-c"_s, command});
        QVERIFY(writer.waitForReadyRead(e2e::Patience));
        QCOMPARE(writer.readAllStandardOutput(), QByteArray("ready\n"));
        break;
    }
    case Feed::StandardInput:
        QVERIFY(QFile::link(u"/proc/self/fd/0"_s, dataPath));
        launch.input = data;
        break;
    case Feed::HugeName: {
        QFile file(dataPath);
        QVERIFY(file.open(QIODevice::WriteOnly));
        const QByteArray block = QByteArray("Wyrm").repeated(1 << 18);
        for (int n = 0; n < 300; ++n)
            QVERIFY(file.write(block) == block.size());
        QVERIFY(file.write(data.mid(data.indexOf(','))) > 0);
        break;
    }
    case Feed::FileStandardInput:
        launch.input = data;
        break;
    case Feed::FileElsewhere: {
        // The data.txt beside the program would stop it; the file given is another's.
        QVERIFY2(install.writeFile(u"data.txt"_s, {}), qPrintable(install.error()));
        QVERIFY(QDir(install.dir()).mkdir(u"home"_s));
        QVERIFY2(install.writeFile(u"home/mine.txt"_s, data), qPrintable(install.error()));
        const QString mine = install.path(u"home/mine.txt"_s);
        if (launch.arguments.first() == u"-f"_s)
            launch.arguments.first() += mine;
        else
            launch.arguments << mine;
        break;
    }
    }

    e2e::Session session;
    QVERIFY2(session.isReady(), qPrintable(session.error()));
    QVERIFY2(session.start(install.program(), install.dir(), launch), qPrintable(session.error()));
    const WindowId shown = session.waitForWindow(u"Velmora Civs"_s);
    QVERIFY2(shown, qPrintable(session.error()));
    const QRect place = session.server().geometry(shown);
    QCOMPARE(place, client);
    const QImage shot = session.pictures().settledScreenshot(place);
    QVERIFY2(!shot.isNull(), qPrintable(session.error()));
    QVERIFY2(shot.copy(place) == expected, "the window looks other than on a plain data.txt");

    QVERIFY2(session.input().close(shown), qPrintable(session.error()));
    const auto status = session.program().waitForExit();
    QVERIFY2(status, qPrintable(session.error()));
    QCOMPARE(*status, 0);
    if (writer.state() != QProcess::NotRunning) {
        QVERIFY(writer.waitForFinished(e2e::Patience));
        QCOMPARE(writer.exitCode(), 0);
    }
}

void Startup::noDisplay_data()
{
    QTest::addColumn<QStringList>("environment");
    QTest::newRow("no DISPLAY and no WAYLAND_DISPLAY") << QStringList();
    QString dead;
    // Takes the first number from 99 up without a socket file: if X99 exists and X100 does not,
    // the result is ":100".
    for (int n = 99; dead.isEmpty(); ++n) {
        if (!QFile::exists(u"/tmp/.X11-unix/X%1"_s.arg(n)))
            dead = u":%1"_s.arg(n);
    }
    QTest::newRow("a display nobody serves, xcb") << QStringList{u"DISPLAY="_s + dead, u"QT_QPA_PLATFORM=xcb"_s};
    QTest::newRow("a display nobody serves, any platform") << QStringList{u"DISPLAY="_s + dead};
}

void Startup::noDisplay()
{
    QFETCH(QStringList, environment);

    e2e::Install install(QString::fromUtf8(VELMORA_PROGRAM));
    QVERIFY2(install.writeFile(u"data.txt"_s, QByteArray::fromStdString(testdata::sample())),
             qPrintable(install.error()));
    QTemporaryDir home;
    QStringList env{u"PATH=/usr/bin:/bin"_s, u"HOME="_s + home.path(), u"XDG_RUNTIME_DIR="_s + home.path(),
                    u"LANG=C.UTF-8"_s};
    for (const char* sanitizer : {"ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"}) {
        if (qEnvironmentVariableIsSet(sanitizer))
            env << QString::fromLatin1(sanitizer) + u'=' + qEnvironmentVariable(sanitizer);
    }
    QProcess program;
    program.setEnvironment(env + environment);
    program.start(install.program(), {});
    QVERIFY(program.waitForFinished(e2e::Patience));
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode(), 1);
    QCOMPARE(QString::fromLocal8Bit(program.readAllStandardError()),
             u"velmora-civs: cannot open a display (DISPLAY or WAYLAND_DISPLAY)\n"_s);
    QCOMPARE(program.readAllStandardOutput(), QByteArray());
}

// The guiless main creates only a QCoreApplication, so the test itself needs no display.
QTEST_GUILESS_MAIN(Startup)
#include "e2e_startup.moc"
