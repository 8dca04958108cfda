// SPDX-License-Identifier: MIT
// Hostile starts: no session bus, no runtime folder, memory, descriptor and
// stack limits, settings that would make no usable window, a platform that
// is not there, a data.txt cut short while it is read. Each ends as its row
// says, in time: the main window, the box, or one line on stderr and
// status 1; never a hang, a signal, a second line, a program started or a
// file or folder made.
#include "colours.h"
#include "listing.h"
#include "places.h"
#include "session.h"
#include "testdata.h"
#include <sanitizer.h>

#include <QDeadlineTimer>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <algorithm>
#include <csignal>
#include <ctime>
#include <functional>
#include <optional>
#include <vector>

#include <fontconfig/fontconfig.h>

#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;
using e2e::WindowId;

namespace {

const QSize MainWindow = pixels(places::ClientArea).size();
constexpr int Deadline = 15000; // ms for any one start to show its window or end
constexpr rlim_t MiB = rlim_t(1) << 20;

// The rows compare this with the whole of stderr, newline included. It names the descriptors
// needed, not the limit set, so one text fits the limits 3, 5, 6, 7 and 14 alike.
const QString TooFewDescriptors =
    u"velmora-civs: cannot start: Too many open files (12 free file descriptors are needed)\n"_s;
const QString NoDisplay = u"velmora-civs: cannot open a display (DISPLAY or WAYLAND_DISPLAY)\n"_s;

struct Limits {
    rlim_t addressSpace = 0, descriptors = 0, stack = 0;
    std::vector<int> closed; // standard descriptors the program starts without
};

enum class End { Window, Box, Line, WindowOrLine };

struct Outcome {
    QSize shown;         // of the window that came up, if one did
    bool window = false; // it was the main window
    bool drawn = false;  // and it was drawn
    std::optional<int> status;
    QString errors; // stderr
    QString why;    // empty when the start ended in a defined way
};

// The program run by hand on the session's X server, in an environment of
// the test's own: the session's start cannot remove variables, set every
// limit or close standard input.
class Start {
public:
    // The temporary folder is home's "tmp", watched with it.
    Start(e2e::Session& session, const QString& program, const QString& home) : m_session(session)
    {
        QDir(home).mkdir(u"tmp"_s);
        m_env.insert(u"TMPDIR"_s, home + u"/tmp"_s);
        m_env.insert(u"PATH"_s, u"/usr/bin:/bin"_s);
        m_env.insert(u"HOME"_s, home);
        m_env.insert(u"XDG_RUNTIME_DIR"_s, home);
        m_env.insert(u"LANG"_s, u"C.UTF-8"_s);
        m_env.insert(u"DISPLAY"_s, session.server().display());
        m_env.insert(u"QT_QPA_PLATFORM"_s, u"xcb"_s);
        for (const char* sanitizer : {"ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"}) {
            if (qEnvironmentVariableIsSet(sanitizer))
                m_env.insert(QString::fromLatin1(sanitizer), qEnvironmentVariable(sanitizer));
        }
        m_program = program;
    }

    // "NAME=value" sets, "-NAME" removes.
    void apply(const QStringList& changes)
    {
        // The name ends at the first equals sign and the value keeps the others:
        // "QT_QPA_PLATFORM=linuxfb:fb=/nonexistent" sets QT_QPA_PLATFORM to
        // "linuxfb:fb=/nonexistent". Changes apply in order, over the constructor's values.
        for (const QString& change : changes) {
            if (change.startsWith(u'-'))
                m_env.remove(change.mid(1));
            else
                m_env.insert(change.section(u'=', 0, 0), change.section(u'=', 1));
        }
    }

    // The main window at this whole scale, through QT_SCALE_FACTOR.
    void scale(int factor)
    {
        m_env.insert(u"QT_SCALE_FACTOR"_s, QString::number(factor));
        m_scale = factor;
    }

    // Runs the program, under strace writing to trace when it is not empty;
    // meanwhile runs once it has started. The main window is closed, a box
    // dismissed.
    Outcome run(const Limits& limits, const QString& trace = {}, const std::function<void(qint64)>& meanwhile = {})
    {
        QProcess process;
        process.setProcessEnvironment(m_env);
        process.setStandardOutputFile(QProcess::nullDevice());
        if (std::count(limits.closed.begin(), limits.closed.end(), STDIN_FILENO))
            process.setInputChannelMode(QProcess::ForwardedInputChannel);
        process.setChildProcessModifier([limits] {
            prctl(PR_SET_PDEATHSIG, SIGKILL);
            for (const auto& [resource, value] :
                 {std::pair{RLIMIT_AS, limits.addressSpace}, std::pair{RLIMIT_NOFILE, limits.descriptors},
                  std::pair{RLIMIT_STACK, limits.stack}}) {
                const rlimit limit{value, value};
                if (value && setrlimit(resource, &limit) != 0)
                    _exit(126);
            }
            for (const int fd : limits.closed)
                close(fd);
        });
        QStringList arguments;
        QString program = m_program;
        if (!trace.isEmpty()) {
            arguments = {u"-f"_s,
                         u"-qq"_s,
                         u"-xx"_s,
                         u"-o"_s,
                         trace,
                         u"-e"_s,
                         u"trace=execve,execveat,fork,vfork,mkdir,mkdirat,open,openat,creat,mknod,mknodat,"
                         "link,linkat,symlink,symlinkat,rename,renameat,renameat2"_s,
                         u"--"_s,
                         program};
            program = u"strace"_s;
        }
        process.start(program, arguments);
        Outcome outcome;
        if (!process.waitForStarted(Deadline)) {
            outcome.why = u"cannot start: "_s + process.errorString();
            return outcome;
        }
        if (meanwhile)
            meanwhile(process.processId());
        QDeadlineTimer deadline(Deadline);
        WindowId window = 0;
        while (!window && process.state() != QProcess::NotRunning && !deadline.hasExpired()) {
            window = m_session.waitForWindow(u"Velmora Civs"_s, 100);
            process.waitForFinished(0);
        }
        if (window && process.state() != QProcess::NotRunning) {
            const QRect area = m_session.server().geometry(window);
            outcome.shown = area.size();
            outcome.window = outcome.shown == MainWindow * m_scale;
            // Drawn, not black: the bottom panel's green shows.
            const auto drawn = [area](const QImage& shot) {
                return e2e::colourArea(shot.copy(area), colours::BottomPanel).isValid() ? QString() : u"not drawn"_s;
            };
            outcome.drawn = outcome.window && m_session.pictures().waitForLook(area, drawn, Deadline).isEmpty();
            const bool ended = outcome.window ? m_session.input().close(window)
                                              : m_session.input().key(window, u"Return"_s);
            if (!ended || !process.waitForFinished(Deadline))
                outcome.why = u"the window did not close: "_s + m_session.error();
        } else if (process.state() != QProcess::NotRunning) {
            process.waitForFinished(0);
        }
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished(Deadline);
            if (outcome.why.isEmpty())
                outcome.why = u"no window and no end within %1 ms"_s.arg(Deadline);
        } else if (process.exitStatus() != QProcess::NormalExit) {
            outcome.why = u"ended by a signal"_s;
        } else {
            outcome.status = process.exitCode();
        }
        outcome.errors = QString::fromLocal8Bit(process.readAllStandardError());
        return outcome;
    }

private:
    e2e::Session& m_session;
    QProcessEnvironment m_env;
    QString m_program;
    int m_scale = 1;
};

// Whether the outcome is the end expected; what is wrong with it otherwise.
QString judge(const Outcome& outcome, End end, const QString& errors)
{
    const QString said = u" (stderr: \"%1\")"_s.arg(outcome.errors);
    if (!outcome.why.isEmpty())
        return outcome.why + said;
    const bool line = !outcome.shown.isValid() && outcome.status == 1
        && QRegularExpression(u"\\Avelmora-civs: [^\\n]+\\n\\z"_s).match(outcome.errors).hasMatch();
    if (end == End::Window && !outcome.window)
        return u"no window, status %1"_s.arg(outcome.status.value_or(-1)) + said;
    if (outcome.window && !outcome.drawn)
        return u"the window was not drawn"_s + said;
    if (end == End::Box && (outcome.window || !outcome.shown.isValid() || outcome.status != 1))
        return u"no box, status %1"_s.arg(outcome.status.value_or(-1)) + said;
    if (end == End::Line && !line)
        return u"not one line and status 1"_s + said;
    if (end == End::Window && outcome.status != 0)
        return u"status %1 after the window closed"_s.arg(outcome.status.value_or(-1)) + said;
    if (end == End::WindowOrLine && !outcome.window && !line)
        return u"neither the window nor one line and status 1"_s + said;
    if (!errors.isNull() && outcome.errors != errors)
        return u"stderr \"%1\", not \"%2\""_s.arg(outcome.errors, errors);
    return {};
}

// A line of strace -xx, whose every string is in \xHH escapes, in plain
// text: the program's path may hold any byte.
QString unescapedTrace(const QByteArray& line)
{
    static const QRegularExpression escape(uR"(\\x([0-9a-f]{2}))"_s);
    QByteArray plain;
    qsizetype from = 0;
    for (const auto& match : escape.globalMatch(QString::fromLatin1(line))) {
        plain += line.mid(from, match.capturedStart() - from);
        plain += char(match.captured(1).toInt(nullptr, 16));
        from = match.capturedEnd();
    }
    return QString::fromUtf8(plain + line.mid(from));
}

// What a traced run did that leaves a trace: a program started, or tried,
// beyond its own, or a file or folder made.
QStringList tracesLeft(const QString& trace, const QString& program)
{
    QFile file(trace);
    if (!file.open(QIODevice::ReadOnly))
        return {u"no trace at "_s + trace};
    static const QRegularExpression started(u"\\bexecve(at)?\\(\"([^\"]*)\""_s);
    static const QRegularExpression made(
        uR"(\b(mkdir|mkdirat|mknod|mknodat|link|linkat|symlink|symlinkat|rename|renameat|renameat2|creat)\(.*= 0$)"_s);
    static const QRegularExpression created(uR"(\bopen(at)?\(.*O_CREAT.*= \d+$)"_s);
    static const QRegularExpression forked(uR"(\b(fork|vfork)\(.*= \d+$)"_s);
    QStringList left;
    for (const QByteArray& raw : file.readAll().split('\n')) {
        const QString line = QString::fromLatin1(raw);
        const auto exec = started.match(line);
        if ((exec.hasMatch() && unescapedTrace(exec.captured(2).toLatin1()) != program) || made.match(line).hasMatch()
            || created.match(line).hasMatch() || forked.match(line).hasMatch())
            left << unescapedTrace(raw);
    }
    return left;
}

// The cache folders that fontconfig names, as this environment resolves
// them; read from the configuration alone, which writes nothing.
QStringList fontCacheDirs()
{
    QStringList dirs;
    FcConfig* config = FcConfigCreate();
    if (config && FcConfigParseAndLoad(config, nullptr, FcFalse)) {
        FcStrList* list = FcConfigGetCacheDirs(config);
        while (FcChar8* dir = FcStrListNext(list))
            dirs << QFile::decodeName(reinterpret_cast<const char*>(dir));
        FcStrListDone(list);
    }
    if (config)
        FcConfigDestroy(config);
    return dirs;
}

// Fonts of the user's in home: count links to the system's font files in
// the user's font folder, a hundred to a folder below it, and their caches
// in the user's cache folder, made as fc-cache makes them. Gives the names
// of those caches; none, with the reason in error, where they could not be
// made.
QStringList addUserFonts(const QString& home, int count, QString& error)
{
    QStringList system;
    QDirIterator it(u"/usr/share/fonts"_s, {u"*.ttf"_s, u"*.otf"_s}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        system << it.next();
    if (system.isEmpty()) {
        error = u"no TrueType or OpenType font in /usr/share/fonts"_s;
        return {};
    }
    const QString fonts = home + u"/.local/share/fonts"_s, cache = home + u"/.cache/fontconfig"_s;
    for (int n = 0; n < count; ++n) {
        const QString folder = fonts + u"/%1"_s.arg(n / 100);
        const QString& font = system[n % system.size()];
        if (!QDir().mkpath(folder) || !QFile::link(font, folder + u"/font%1."_s.arg(n) + QFileInfo(font).suffix())) {
            error = u"cannot link a font into "_s + folder;
            return {};
        }
    }
    // A configuration of its own that names only these, so that nothing
    // else is cached anywhere.
    const QString conf = home + u"/fc-cache.conf"_s;
    QFile file(conf);
    const QByteArray xml = "<fontconfig><dir>" + fonts.toHtmlEscaped().toUtf8() + "</dir><cachedir>"
        + cache.toHtmlEscaped().toUtf8() + "</cachedir></fontconfig>\n";
    if (!file.open(QIODevice::WriteOnly) || file.write(xml) != xml.size()) {
        error = u"cannot write "_s + conf;
        return {};
    }
    file.close();
    QProcess fcCache;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(u"FONTCONFIG_FILE"_s, conf);
    fcCache.setProcessEnvironment(env);
    fcCache.start(u"fc-cache"_s, {});
    if (!fcCache.waitForFinished(e2e::Patience) || fcCache.exitStatus() != QProcess::NormalExit
        || fcCache.exitCode() != 0) {
        error = u"fc-cache failed: "_s + QString::fromLocal8Bit(fcCache.readAllStandardError());
        return {};
    }
    QStringList caches = QDir(cache).entryList({u"*.cache-*"_s}, QDir::Files);
    if (caches.isEmpty())
        error = u"fc-cache made no cache in "_s + cache;
    return caches;
}

} // namespace

class Hostile : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void starts_data();
    void starts();
    void memoryLimits_data();
    void memoryLimits();
    void tooLargeToLoad();
    void staleFontCache();
    void displayDies_data();
    void displayDies();
    void cutShortWhileRead();

private:
    // Filled in initTestCase, where a failure can be reported, and shared by starts and
    // memoryLimits. The case that cuts data.txt short makes an install of its own, so this one
    // stays whole.
    std::optional<e2e::Install> m_install;
};

void Hostile::initTestCase()
{
    m_install.emplace(QString::fromUtf8(VELMORA_PROGRAM));
    QVERIFY2(m_install->isValid(), qPrintable(m_install->error()));
    QVERIFY2(m_install->writeFile(u"data.txt"_s, QByteArray::fromStdString(testdata::sample())),
             qPrintable(m_install->error()));
}

void Hostile::starts_data()
{
    QTest::addColumn<QStringList>("environment");
    QTest::addColumn<Limits>("limits");
    QTest::addColumn<bool>("traced");
    QTest::addColumn<End>("end");
    QTest::addColumn<QString>("errors"); // the whole of stderr; null: any one line

    const QString none = u""_s;
    const auto ignoring = [](const char* setting, const char* rule) {
        return u"velmora-civs: ignoring %1: %2\n"_s.arg(QLatin1StringView(setting), QLatin1StringView(rule));
    };
    const char* scaleRule = "a scale factor must be a number from 0.5 to 8";
    const char* dpiRule = "the font DPI must be a whole number from 24 to 960";

    QTest::newRow("no session bus") << QStringList() << Limits() << true << End::Window << none;
    QTest::newRow("no session bus, no runtime folder")
        << QStringList{u"-XDG_RUNTIME_DIR"_s} << Limits() << true << End::Window << none;
    QTest::newRow("a runtime folder that is not there")
        << QStringList{u"XDG_RUNTIME_DIR=/nonexistent/velmora"_s} << Limits() << true << End::Window << none;
    QTest::newRow("a runtime folder others may enter")
        << QStringList{u"XDG_RUNTIME_DIR=/tmp"_s} << Limits() << true << End::Window << none;

    QTest::newRow("ulimit -n 3, no standard input")
        << QStringList() << Limits{0, 3, 0, {STDIN_FILENO}} << false << End::Line << TooFewDescriptors;
    for (const rlim_t n : {5, 6, 7, 14})
        QTest::addRow("ulimit -n %d", int(n))
            << QStringList() << Limits{0, n, 0, {}} << false << End::Line << TooFewDescriptors;
    QTest::newRow("ulimit -n 64") << QStringList() << Limits{0, 64, 0, {}} << false << End::Window << none;
    QTest::newRow("ulimit -s 64")
        << QStringList() << Limits{0, 0, 64 << 10, {}} << false << End::Line
        << u"velmora-civs: cannot start: the stack size limit is 64 KiB, 256 KiB are needed\n"_s;
    QTest::newRow("ulimit -s 256") << QStringList() << Limits{0, 0, 256 << 10, {}} << false << End::Window << none;

    // Started without a standard descriptor, with settings that make Qt
    // talk: nothing it says may reach the display connection, which would
    // otherwise take the lowest free descriptor. Traced, as no descriptor
    // may be opened in its place by making a file.
    const QString badStyle = u"QT_STYLE_OVERRIDE=bogus"_s, debug = u"QT_LOGGING_RULES=*.debug=true"_s;
    const struct {
        const char* what;
        std::vector<int> fds;
    } closings[] = {
        {"no standard input", {STDIN_FILENO}},
        {"no standard output", {STDOUT_FILENO}},
        {"no standard error", {STDERR_FILENO}},
        {"none of the three", {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}},
    };
    for (const auto& closing : closings) {
        const bool errors = std::count(closing.fds.begin(), closing.fds.end(), STDERR_FILENO) == 0;
        for (const QString& setting : {badStyle, debug})
            QTest::addRow("%s, %s", closing.what, qPrintable(setting))
                << QStringList{setting} << Limits{0, 0, 0, closing.fds} << true << End::Window
                << (errors ? QString() : none);
    }

    for (const char* value : {"0", "nan", "1e308", "-1", "100", "inf", "two"}) {
        const QString setting = u"QT_SCALE_FACTOR="_s + QLatin1StringView(value);
        QTest::addRow("%s", qPrintable(setting))
            << QStringList{setting} << Limits() << false << End::Window << ignoring(qPrintable(setting), scaleRule);
    }
    QTest::newRow("QT_SCREEN_SCALE_FACTORS=1;0")
        << QStringList{u"QT_SCREEN_SCALE_FACTORS=1;0"_s} << Limits() << false << End::Window
        << ignoring("QT_SCREEN_SCALE_FACTORS=1;0", "each scale factor must be a number from 0.5 to 8");
    for (const char* value : {"100000", "0", "-96", "12"}) {
        const QString setting = u"QT_FONT_DPI="_s + QLatin1StringView(value);
        QTest::addRow("%s", qPrintable(setting))
            << QStringList{setting} << Limits() << false << End::Window << ignoring(qPrintable(setting), dpiRule);
    }
    QTest::newRow("QT_FONT_DPI=96, kept")
        << QStringList{u"QT_FONT_DPI=96"_s} << Limits() << false << End::Window << none;
    // What a setting holds reaches the terminal as a file's name does.
    QTest::newRow("QT_SCALE_FACTOR with a terminal's title in it")
        << QStringList{u"QT_SCALE_FACTOR=\x1b]0;PWNED\a\x1b[2J"_s} << Limits() << false << End::Window
        << ignoring("QT_SCALE_FACTOR=\\x1b]0;PWNED\\x07\\x1b[2J", scaleRule);

    QTest::newRow("a platform that is not there")
        << QStringList{u"QT_QPA_PLATFORM=bogus"_s} << Limits() << false << End::Line
        << u"velmora-civs: the Qt platform plugin \"bogus\" is not installed\n"_s;
    QTest::newRow("a platform with control characters, quotes and backslashes")
        << QStringList{u"QT_QPA_PLATFORM=bo\x1b[31m\"gus\\\r\n"_s} << Limits() << false << End::Line
        << u"velmora-civs: the Qt platform plugin \"bo\\x1b[31m\\\"gus\\\\\\x0d\\x0a\" is not installed\n"_s;
    QTest::newRow("a frame buffer that is not there")
        << QStringList{u"QT_QPA_PLATFORM=linuxfb:fb=/nonexistent"_s} << Limits() << false << End::Line
        << u"velmora-civs: no screen to show a window on (platform linuxfb)\n"_s;
    QTest::newRow("a stale display, no runtime folder")
        << QStringList{u"DISPLAY=:9999"_s, u"-QT_QPA_PLATFORM"_s, u"-XDG_RUNTIME_DIR"_s} << Limits() << false
        << End::Line << NoDisplay;
}

void Hostile::starts()
{
    QFETCH(QStringList, environment);
    QFETCH(Limits, limits);
    QFETCH(bool, traced);
    QFETCH(End, end);
    QFETCH(QString, errors);
    if (limits.stack && civdata::AddressSanitizer)
        QSKIP("AddressSanitizer's frames need more stack than a small limit leaves");
    if (!limits.closed.empty() && civdata::AddressSanitizer)
        QSKIP("AddressSanitizer's runtime needs a descriptor of its own before the program runs");
    if (traced && civdata::AddressSanitizer)
        QSKIP("the leak check traces the program itself, so strace cannot");

    e2e::Session session;
    QVERIFY2(session.isReady(), qPrintable(session.error()));
    QTemporaryDir home;
    QVERIFY(home.isValid());
    QVERIFY(QFile::setPermissions(home.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    QTemporaryDir scratch;
    const QString trace = traced ? scratch.filePath(u"trace"_s) : QString();

    Start start(session, m_install->program(), home.path());
    start.apply(environment);
    const QStringList before = common::listing(home.path());
    const Outcome outcome = start.run(limits, trace);
    const QString wrong = judge(outcome, end, errors);
    QVERIFY2(wrong.isEmpty(), qPrintable(wrong));
    QCOMPARE(common::listing(home.path()), before);
    if (traced) {
        const QStringList left = tracesLeft(trace, m_install->program());
        QVERIFY2(left.isEmpty(), qPrintable(left.join(u'\n')));
        QVERIFY(!QFileInfo::exists(u"/nonexistent/velmora"_s));
    }
}

void Hostile::memoryLimits_data()
{
    QTest::addColumn<int>("scale");
    QTest::addColumn<int>("userFonts");
    QTest::addColumn<int>("top"); // MiB
    QTest::newRow("the system's fonts") << 1 << 0 << 200;
    // As many as Debian's Noto fonts bring, each with its cache.
    QTest::newRow("2,400 fonts of the user's") << 1 << 2400 << 200;
    // 60 MB of pixels for the window alone.
    QTest::newRow("QT_SCALE_FACTOR=8") << 8 << 0 << 260;
}

// Whether the program got to run: neither the loader nor a library's own
// initializer (libgomp's, under QtCore) ran out of memory before it.
bool reachedTheProgram(const Outcome& outcome)
{
    const bool beforeMain = outcome.status == 127 && outcome.errors.contains(u"error while loading shared libraries");
    const bool inALibrary = outcome.status == 1 && !outcome.shown.isValid()
        && !outcome.errors.contains(u"velmora-civs: ");
    return !beforeMain && !inALibrary;
}

// From 40 MiB up to where the program gets to run at all, then every MiB
// until its window shows, then every 10 MiB up to the top: the window,
// drawn, or one line, in time. Memory a little short is where Qt and the
// libraries below it (GLib, D-Bus, fontconfig, xcb) crash or abort rather
// than fail.
void Hostile::memoryLimits()
{
    QFETCH(int, scale);
    QFETCH(int, userFonts);
    QFETCH(int, top);
    if (civdata::AddressSanitizer)
        QSKIP("AddressSanitizer reserves terabytes of address space, so no memory limit can apply");
    e2e::Session session;
    QVERIFY2(session.isReady(), qPrintable(session.error()));
    QTemporaryDir home;
    QVERIFY(QFile::setPermissions(home.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    if (userFonts) {
        QString error;
        QVERIFY2(!addUserFonts(home.path(), userFonts, error).isEmpty(), qPrintable(error));
    }
    bool reached = false, shown = false;
    for (rlim_t mib = 40; mib <= rlim_t(top); mib += reached && !shown ? 1 : 10) {
        Start start(session, m_install->program(), home.path());
        if (scale != 1)
            start.scale(scale);
        const Outcome outcome = start.run(Limits{mib * MiB, 0, 0, {}});
        if (!reached && !reachedTheProgram(outcome))
            continue;
        reached = true;
        shown = shown || outcome.window;
        const QString wrong = judge(outcome, End::WindowOrLine, {});
        QVERIFY2(wrong.isEmpty(), qPrintable(u"ulimit -v %1 MiB: "_s.arg(mib) + wrong));
    }
    QVERIFY2(reached, "the program did not get to run");
    QVERIFY2(shown, "no window");
}

// data.txt too large for the memory there is: one line that says so, and
// no box, which would need memory that may not be there.
void Hostile::tooLargeToLoad()
{
    if (civdata::AddressSanitizer)
        QSKIP("AddressSanitizer reserves terabytes of address space, so no memory limit can apply");
    e2e::Install install(QString::fromUtf8(VELMORA_PROGRAM));
    QVERIFY2(install.isValid(), qPrintable(install.error()));
    QFile sparse(install.path(u"data.txt"_s));
    QVERIFY(sparse.open(QIODevice::WriteOnly) && sparse.resize(qint64(4) << 30));
    e2e::Session session;
    QVERIFY2(session.isReady(), qPrintable(session.error()));
    QTemporaryDir home;
    QVERIFY(QFile::setPermissions(home.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));

    Start start(session, install.program(), home.path());
    const Outcome outcome = start.run(Limits{2048 * MiB, 0, 0, {}});
    // Named as the program finds it, all links resolved.
    const QString file = QFileInfo(install.dir()).canonicalFilePath() + u"/data.txt"_s;
    const QString wrong = judge(outcome, End::Line,
                                u"velmora-civs: "_s + file
                                    + u": data.txt, line 1: too large to load; the memory ran out.\n"_s);
    QVERIFY2(wrong.isEmpty(), qPrintable(wrong));
}

// Right after fonts were installed, their folder is newer than its cache:
// fontconfig scans it, and would write a new cache into the first cache
// folder it can write to, the user's, or the system's as root. The window
// starts, and nothing is written anywhere: not in the home, not in any
// cache folder, and, traced, no file is made at all.
void Hostile::staleFontCache()
{
    e2e::Session session;
    QVERIFY2(session.isReady(), qPrintable(session.error()));
    QTemporaryDir home;
    QVERIFY(QFile::setPermissions(home.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    QString error;
    const QStringList caches = addUserFonts(home.path(), 3, error);
    QVERIFY2(!caches.isEmpty(), qPrintable(error));
    const QString fonts = home.filePath(u".local/share/fonts/0"_s);
    const timespec later[2] = {{0, UTIME_OMIT}, {std::time(nullptr) + 60, 0}};
    QVERIFY(utimensat(AT_FDCWD, QFile::encodeName(fonts).constData(), later, 0) == 0);

    const QStringList cacheDirs = fontCacheDirs();
    QVERIFY(!cacheDirs.isEmpty());
    const auto written = [&] {
        QStringList found;
        for (const QString& dir : cacheDirs) {
            for (const QString& cache : caches) {
                if (QFile::exists(dir + u'/' + cache))
                    found << dir + u'/' + cache;
            }
        }
        return found;
    };
    QCOMPARE(written(), QStringList());
    const bool traced = !civdata::AddressSanitizer;
    QTemporaryDir scratch;
    const QString trace = traced ? scratch.filePath(u"trace"_s) : QString();
    Start start(session, m_install->program(), home.path());
    const QStringList before = common::listing(home.path());
    const Outcome outcome = start.run(Limits(), trace);
    const QStringList stray = written();
    for (const QString& file : stray)
        QFile::remove(file);
    QVERIFY2(stray.isEmpty(), qPrintable(u"wrote "_s + stray.join(u", "_s)));
    const QString wrong = judge(outcome, End::Window, u""_s);
    QVERIFY2(wrong.isEmpty(), qPrintable(wrong));
    QCOMPARE(common::listing(home.path()), before);
    if (traced) {
        const QStringList left = tracesLeft(trace, m_install->program());
        QVERIFY2(left.isEmpty(), qPrintable(left.join(u'\n')));
    }
}

void Hostile::displayDies_data()
{
    QTest::addColumn<QStringList>("environment");
    QTest::addColumn<int>("moment"); // ms after the start; -1: once the window shows
    for (const auto& [platform, environment] :
         {std::pair{"xcb", QStringList()}, std::pair{"xcb or else wayland", QStringList{u"-QT_QPA_PLATFORM"_s}}}) {
        for (const int ms : {0, 5, 10, 15, 20, 30, 45, 70, 100, 200})
            QTest::addRow("%s, %d ms in", platform, ms) << environment << ms;
        QTest::addRow("%s, once the window shows", platform) << environment << -1;
    }
}

// The X server dies as the program starts, or once its window is up: one
// line and status 1, in time; never a signal, nor Xlib's lines.
void Hostile::displayDies()
{
    QFETCH(QStringList, environment);
    QFETCH(int, moment);
    e2e::Session session;
    QVERIFY2(session.isReady(), qPrintable(session.error()));
    QTemporaryDir home;
    QVERIFY(QFile::setPermissions(home.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));

    bool killed = false;
    const auto kill = [&](qint64) {
        if (moment < 0 && !session.waitForWindow(u"Velmora Civs"_s, Deadline))
            return;
        QThread::msleep(std::max(moment, 0));
        killed = session.server().kill();
    };
    Start start(session, m_install->program(), home.path());
    start.apply(environment);
    const Outcome outcome = start.run(Limits(), {}, kill);
    QVERIFY2(killed, qPrintable(session.error()));
    const QString wrong = judge(outcome, End::Line, {});
    QVERIFY2(wrong.isEmpty(), qPrintable(wrong));
    const QStringList ends{u"velmora-civs: the display closed\n"_s, NoDisplay};
    QVERIFY2(ends.contains(outcome.errors) && (moment >= 0 || outcome.errors == ends.front()),
             qPrintable(outcome.errors));
}

// data.txt cut short while the program reads it: the box, never the window
// of whatever was read.
void Hostile::cutShortWhileRead()
{
    e2e::Install install(QString::fromUtf8(VELMORA_PROGRAM));
    QVERIFY2(install.isValid(), qPrintable(install.error()));
    const QString path = install.path(u"data.txt"_s);
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        const QByteArray block = QByteArray("Wyrm").repeated(1 << 18);
        for (int n = 0; n < 256; ++n)
            QVERIFY(file.write(block) == block.size());
        const QByteArray data = QByteArray::fromStdString(testdata::sample());
        QVERIFY(file.write(data.mid(data.indexOf(','))) > 0);
    }
    e2e::Session session;
    QVERIFY2(session.isReady(), qPrintable(session.error()));
    QTemporaryDir home;
    QVERIFY(QFile::setPermissions(home.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));

    // Cut once the read has begun: past the probe's open, which reads nothing.
    bool cut = false;
    const auto cutWhileRead = [&cut, &path](qint64 pid) {
        const QString target = QFileInfo(path).canonicalFilePath();
        const QString process = u"/proc/%1/"_s.arg(pid);
        QDeadlineTimer deadline(e2e::Patience);
        while (!cut && !deadline.hasExpired() && QFileInfo::exists(process)) {
            for (const QFileInfo& fd : QDir(process + u"fd"_s).entryInfoList(QDir::Files | QDir::System)) {
                QFile info(process + u"fdinfo/"_s + fd.fileName());
                if (fd.symLinkTarget() == target && info.open(QIODevice::ReadOnly)
                    && !info.readAll().startsWith("pos:\t0\n")) {
                    cut = QFile::resize(path, 100);
                    break;
                }
            }
            QThread::usleep(200);
        }
    };
    Start start(session, install.program(), home.path());
    const Outcome outcome = start.run(Limits(), {}, cutWhileRead);
    QVERIFY2(cut, "the read was not seen in time");
    // The box, and beside it the one line that names the file.
    const QString wrong = judge(outcome, End::Box,
                                u"velmora-civs: %1: data.txt, line 1: the file changed while it was read.\n"_s.arg(
                                    QFileInfo(path).canonicalFilePath()));
    QVERIFY2(wrong.isEmpty(), qPrintable(wrong));
}

// The test itself needs no display; the windows belong to the program, on the session's X server.
QTEST_GUILESS_MAIN(Hostile)
#include "e2e_hostile.moc"
