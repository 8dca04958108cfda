// SPDX-License-Identifier: MIT
// The processes of a session: the program copied into a folder of its own
// and run there, the tools run beside it, the user they run as, and what
// /proc tells of them.
#pragma once

#include "harness.h"

#include <QByteArray>
#include <QList>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <optional>
#include <vector>

#include <sys/types.h>

namespace e2e {

// The program copied into a scratch folder of its own.
class Install {
public:
    explicit Install(const QString& program);

    bool isValid() const { return !m_program.isEmpty(); }
    QString error() const { return m_error; }
    QString program() const { return m_program; }
    QString dir() const { return m_dir.path(); }
    QString path(const QString& name) const { return m_dir.filePath(name); }

    bool writeFile(const QString& name, const QByteArray& bytes);

private:
    QTemporaryDir m_dir;
    QString m_program;
    QString m_error;
};

// Only what a program needs to run, and nothing that could change its look:
// no desktop, theme, scale or session settings of the caller's; home is its
// home and runtime folder.
QProcessEnvironment cleanEnvironment(const QString& home);
// The caller's sanitizer options, which every program the tests start keeps.
void keepSanitizerOptions(QProcessEnvironment& env);

// Runs in the child between fork and exec: a test that crashes must not
// leave its X server or its program behind.
void dieWithParent();

// The user that programs which refuse root (sway, cage) run as where the
// tests run as root; none where they do not.
struct User {
    uid_t uid;
    gid_t gid;
};
std::optional<User> unprivilegedUser();
// Makes command run as user, where there is one.
void runAs(std::optional<User> user, QString& command, QStringList& arguments);
// The folder and the files in it readable by every user, what the owner may
// run also runnable, whatever the umask made them: for a program that runs
// as another user.
void openToOthers(const QString& dir);

// What /proc tells of a process: its children, its command line word by
// word, and the CPU time it has used in seconds.
QList<qint64> childrenOf(qint64 pid);
QStringList commandLine(qint64 pid);
std::optional<double> cpuSeconds(qint64 pid);

// A text file's contents; empty where it cannot be read.
QString readText(const QString& path);

// A tool run to its end.
struct ToolRun {
    int status;
    QByteArray output;
    QString errors;
};
// Runs a tool in this environment; nullopt when it cannot run or hangs.
std::optional<ToolRun> runTool(const QProcessEnvironment& env, const QString& program, const QStringList& args,
                               Failure& fail);

// How the program is started, beyond its environment.
struct Launch {
    QStringList arguments;
    // Written to its standard input, which is then closed.
    std::optional<QByteArray> input;
    // Its address space in bytes, as ulimit -v sets it; 0 for no limit.
    quint64 addressSpace = 0;
    // Folders to enter one after the other before the program starts, for
    // a working folder whose path is too long to enter at once.
    std::vector<QByteArray> folderSteps;
};

// What runs: the program itself, or a program that runs it as its first
// child and ends with it (cage), as a user where one is named.
struct Command {
    QString program;
    QStringList arguments;
    QProcessEnvironment environment;
    std::optional<User> user;
    bool wraps = false;
};

// The program under test: one run of it, its output in a log file.
class Program {
public:
    Program(Failure& fail, const QString& log) : m_fail(fail), m_log(log) { }
    // Ends it if it still runs.
    ~Program();
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

    bool start(const Command& command, const QString& workingDir, const Launch& launch);
    bool hasStarted() const { return !m_process.program().isEmpty(); }
    bool isRunning();
    // The process id of what was started; 0 when it does not run.
    qint64 id() const { return m_process.processId(); }
    int exitCode() const { return m_process.exitCode(); }
    // The exit status once the program has ended by itself.
    std::optional<int> waitForExit(int ms = Patience);
    // What it wrote to stdout and stderr so far.
    QString output() const;
    // The CPU time it has used, in seconds: the program's, not its wrapper's.
    std::optional<double> cpuSeconds();

private:
    Failure& m_fail;
    QString m_log;
    QProcess m_process;
    bool m_wrapped = false;
};

} // namespace e2e
