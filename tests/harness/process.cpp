// SPDX-License-Identifier: MIT
#include "process.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <csignal>
#include <pwd.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace e2e {

// A constructor cannot return a failure, so the reason goes to m_error, and m_program is set only
// once the copy exists. The copy keeps the program's file name.
Install::Install(const QString& program)
{
    if (!m_dir.isValid()) {
        m_error = u"cannot make a scratch folder: "_s + m_dir.errorString();
        return;
    }
    const QString copy = m_dir.filePath(QFileInfo(program).fileName());
    QFile source(program);
    if (!source.copy(copy)) {
        m_error = u"cannot copy %1: %2"_s.arg(program, source.errorString());
        return;
    }
    m_program = copy;
}

bool Install::writeFile(const QString& name, const QByteArray& bytes)
{
    QFile file(path(name));
    // A short write, as on a full disk, counts as a failure too. An existing file of that name is
    // overwritten.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) {
        m_error = u"cannot write %1: %2"_s.arg(file.fileName(), file.errorString());
        return false;
    }
    return true;
}

// Built from nothing, so no DISPLAY, WAYLAND_DISPLAY or bus address of the tester's own desktop
// reaches a child. With the runtime folder set to home, Wayland sockets named relative to it
// belong to the session.
QProcessEnvironment cleanEnvironment(const QString& home)
{
    QProcessEnvironment env;
    env.insert(u"PATH"_s, u"/usr/bin:/bin"_s);
    env.insert(u"HOME"_s, home);
    env.insert(u"XDG_RUNTIME_DIR"_s, home);
    env.insert(u"LANG"_s, u"C.UTF-8"_s);
    return env;
}

void keepSanitizerOptions(QProcessEnvironment& env)
{
    // Copies only those set in this process; an unset one is left out rather than passed on as
    // empty text.
    for (const char* sanitizer : {"ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"}) {
        if (qEnvironmentVariableIsSet(sanitizer))
            env.insert(QString::fromLatin1(sanitizer), qEnvironmentVariable(sanitizer));
    }
}

void dieWithParent()
{
    // This acts on the calling process, so it has to run in the child. An ordinary exec keeps the
    // setting.
    prctl(PR_SET_PDEATHSIG, SIGTERM);
}

std::optional<User> unprivilegedUser()
{
    // Only root can switch users; without a user, runAs leaves the command as it is.
    if (geteuid() != 0)
        return std::nullopt;
    const passwd* nobody = getpwnam("nobody");
    // setpriv takes plain numbers, so the fallback ids work without a passwd entry.
    return nobody ? std::optional(User{nobody->pw_uid, nobody->pw_gid}) : std::optional(User{65534, 65534});
}

// Not between fork and exec: QProcess starts the child as a vfork that
// shares this process's memory until it runs, and changing the user there
// crashed this process in the clang sanitizer build. setpriv changes it in
// a process of its own.
void runAs(std::optional<User> user, QString& command, QStringList& arguments)
{
    if (!user)
        return;
    // "prog -x" becomes "setpriv --reuid=65534 --regid=65534 --clear-groups -- prog -x". The old
    // command must go into the list before the next statement replaces it, and "--" keeps setpriv
    // from reading the program's options as its own.
    arguments = QStringList{u"--reuid=%1"_s.arg(user->uid), u"--regid=%1"_s.arg(user->gid), u"--clear-groups"_s,
                            u"--"_s, command}
        + arguments;
    command = u"setpriv"_s;
}

void openToOthers(const QString& dir)
{
    const auto open = [](const QFileInfo& entry) {
        // Permissions are only added, and others never gain writing. They gain execution just
        // where the owner has it, which for the folder itself means being able to enter it.
        QFile::Permissions permissions = entry.permissions() | QFileDevice::ReadOther;
        if (entry.permissions() & QFileDevice::ExeOwner)
            permissions |= QFileDevice::ExeOther;
        QFile::setPermissions(entry.filePath(), permissions);
    };
    open(QFileInfo(dir));
    // Covers the files directly in the folder, hidden ones included, but does not descend into
    // subfolders.
    for (const QFileInfo& entry : QDir(dir).entryInfoList(QDir::Files | QDir::Hidden))
        open(entry);
}

QString readText(const QString& path)
{
    QFile file(path);
    // A file that cannot be opened reads as empty text, so callers cannot tell the two apart.
    return file.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(file.readAll()) : QString();
}

QList<qint64> childrenOf(qint64 pid)
{
    QList<qint64> children;
    // The kernel lists a child under the thread that started it, so every thread's list is read.
    // Only direct children are found, and a process that has ended gives an empty list.
    for (const QString& task : QDir(u"/proc/%1/task"_s.arg(pid)).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        for (const QString& child :
             readText(u"/proc/%1/task/%2/children"_s.arg(pid).arg(task)).split(u' ', Qt::SkipEmptyParts))
            children << child.toLongLong();
    }
    return children;
}

QStringList commandLine(qint64 pid)
{
    QFile file(u"/proc/%1/cmdline"_s.arg(pid));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QStringList words;
    // Each argument ends in a NUL byte, so the split yields an empty word after the last one:
    // "a\0b\0" gives "a", "b" and "".
    for (const QByteArray& word : file.readAll().split('\0'))
        words << QString::fromLocal8Bit(word);
    return words;
}

std::optional<double> cpuSeconds(qint64 pid)
{
    // utime and stime, fields 14 and 15 of /proc/PID/stat: the 12th and 13th
    // after the name in parentheses, which may hold spaces.
    const QString stat = readText(u"/proc/%1/stat"_s.arg(pid));
    // The last parenthesis is sought because the name may hold one itself; + 2 skips it and the
    // space. fields[0] is then field 3, so fields[11] is field 14. An unreadable file gives a
    // single empty field and fails the size test.
    const QStringList fields = stat.mid(stat.lastIndexOf(u')') + 2).split(u' ');
    if (fields.size() < 13)
        return std::nullopt;
    // The kernel counts in clock ticks: at 100 a second, 250 + 50 ticks are 3.0 seconds.
    return double(fields[11].toLongLong() + fields[12].toLongLong()) / double(sysconf(_SC_CLK_TCK));
}

std::optional<ToolRun> runTool(const QProcessEnvironment& env, const QString& program, const QStringList& args,
                               Failure& fail)
{
    QProcess process;
    process.setProcessEnvironment(env);
    process.start(program, args);
    // Only a tool that did not start, did not end in time or crashed is a failure here. One that
    // exits with a non-zero code still yields a ToolRun, so callers must look at the code.
    if (!process.waitForFinished(Patience) || process.exitStatus() != QProcess::NormalExit) {
        process.kill();
        process.waitForFinished();
        fail(u"%1 %2: %3"_s.arg(program, args.join(u' '), process.errorString()));
        return std::nullopt;
    }
    return ToolRun{process.exitCode(), process.readAllStandardOutput(),
                   QString::fromLocal8Bit(process.readAllStandardError()).trimmed()};
}

// ---- The program ----------------------------------------------------------------

Program::~Program()
{
    if (m_process.state() == QProcess::NotRunning)
        return;
    // A wrapper that ends with the program (cage) then removes what it made
    // (XWayland's lock and socket in /tmp); killed, or asked to end itself
    // (it aborts), it leaves them.
    if (m_wrapped) {
        // Only the wrapper's children get the signal; the wrapper itself is left to notice their
        // end.
        for (const qint64 child : childrenOf(m_process.processId()))
            ::kill(pid_t(child), SIGTERM);
    }
    // A program without a wrapper is killed at once. A wrapper first gets EndPatience to clean up
    // and is killed only if it outstays that.
    if (!m_wrapped || !m_process.waitForFinished(EndPatience)) {
        m_process.kill();
        m_process.waitForFinished(Patience);
    }
}

bool Program::start(const Command& command, const QString& workingDir, const Launch& launch)
{
    QString program = command.program;
    QStringList arguments = command.arguments;
    // Changes the local copies, so the message for a failed start still names the program and not
    // setpriv.
    runAs(command.user, program, arguments);
    m_wrapped = command.wraps;
    m_process.setProcessEnvironment(command.environment);
    m_process.setWorkingDirectory(workingDir);
    // Into a file, so that a chatty program never blocks on a full pipe.
    m_process.setProcessChannelMode(QProcess::MergedChannels);
    m_process.setStandardOutputFile(m_log);
    // Between fork and exec: only calls that are safe there.
    const rlim_t addressSpace = launch.addressSpace;
    // Captured by value, so the modifier does not depend on launch, and the child finds its
    // strings ready-made instead of allocating them.
    const std::vector<QByteArray> steps = launch.folderSteps;
    m_process.setChildProcessModifier([addressSpace, steps] {
        dieWithParent();
        // Zero means no limit. Setting the soft and the hard limit alike keeps an unprivileged
        // program from raising it again.
        if (addressSpace) {
            const rlimit limit{addressSpace, addressSpace};
            if (setrlimit(RLIMIT_AS, &limit) != 0)
                _exit(126);
        }
        // A relative step starts from the folder the one before led to, so the order counts. If
        // one fails, the child ends instead of running in the wrong folder.
        for (const QByteArray& step : steps) {
            if (chdir(step.constData()) != 0)
                _exit(126);
        }
    });
    m_process.start(program, arguments);
    if (!m_process.waitForStarted(Patience))
        return m_fail(u"cannot start %1: %2"_s.arg(command.program, m_process.errorString()));
    if (launch.input) {
        m_process.write(*launch.input);
        if (!m_process.waitForBytesWritten(Patience))
            return m_fail(u"cannot write to the program: "_s + m_process.errorString());
    }
    // Closed even when there was no input, so a program that reads its standard input sees the end
    // and does not wait.
    m_process.closeWriteChannel();
    return true;
}

bool Program::isRunning()
{
    // QProcess learns of the end only inside one of its waits.
    if (m_process.state() != QProcess::NotRunning)
        m_process.waitForFinished(0);
    return m_process.state() != QProcess::NotRunning;
}

std::optional<int> Program::waitForExit(int ms)
{
    // A program that has ended already skips the wait, so its exit code can still be asked for
    // later.
    if (isRunning() && !m_process.waitForFinished(ms)) {
        m_fail(u"the program still runs after %1 ms"_s.arg(ms));
        return std::nullopt;
    }
    // Death by a signal has no exit code to return, so it is reported with the program's output.
    if (m_process.exitStatus() != QProcess::NormalExit) {
        m_fail(u"the program crashed: "_s + output());
        return std::nullopt;
    }
    return m_process.exitCode();
}

QString Program::output() const
{
    return readText(m_log).trimmed();
}

std::optional<double> Program::cpuSeconds()
{
    if (!isRunning()) {
        m_fail(u"the program has ended: "_s + output());
        return std::nullopt;
    }
    qint64 pid = m_process.processId();
    // Under a wrapper, the process started here is the wrapper, whose time is not the program's.
    // Its first child is measured instead.
    if (m_wrapped) {
        const QList<qint64> children = childrenOf(pid);
        if (children.isEmpty()) {
            m_fail(u"the program's wrapper runs no program"_s);
            return std::nullopt;
        }
        pid = children.first();
    }
    // The qualifier is needed: inside this class the plain name finds the member function, which
    // takes no pid.
    const auto seconds = e2e::cpuSeconds(pid);
    if (!seconds)
        m_fail(u"cannot read /proc/%1/stat"_s.arg(pid));
    return seconds;
}

} // namespace e2e
