// SPDX-License-Identifier: MIT
// Drives the real program on a private X server: start it, find its
// windows, click and type, read geometry and pixels, wait for it to end.
//
// Every call that can fail returns something false-like and leaves the
// reason in error(), so a test reads QVERIFY2(x, qPrintable(s.error())).
#pragma once

#include <QHash>
#include <QImage>
#include <QList>
#include <QMargins>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

struct xcb_connection_t;

namespace e2e {

// The longest any single wait may take, in milliseconds.
inline constexpr int Patience = 20000;

using WindowId = quint32;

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

// WM_NORMAL_HINTS; an empty size where the program sets none.
struct SizeHints {
    QSize minimum;
    QSize maximum;
};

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

// What runs on the X server: nothing, an X11 window manager, or a Wayland
// compositor in one window that covers the screen. Each window manager runs
// in its packaged default configuration. Under weston, sway, cage and KWin's
// and Mutter's Wayland sessions the program is a Wayland client; under
// KWin's and Mutter's sessions with XWayland it has both displays, as on
// those desktops, and runs on X11 through XWayland. cage starts the program
// itself, and sway and cage run as an unprivileged user.
enum class Desktop {
    Bare,
    Openbox,
    KWin,
    Mutter,
    Fluxbox,
    IceWM,
    I3,
    Fvwm,
    Cwm,
    Bspwm,
    Awesome,
    AfterStep,
    Twm,
    Evilwm,
    Pekwm,
    Spectrwm,
    Weston,
    Sway,
    Cage,
    KWinWayland,
    MutterWayland,
    KWinXWayland,
    MutterXWayland,
};

class Session {
public:
    // Starts Xvfb on a free display with one screen of this size, 24 bits,
    // 96 dpi, and the desktop on it; each with its own scratch home.
    explicit Session(QSize screen = {1024, 768}, Desktop desktop = Desktop::Bare);
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    bool isReady() const { return m_xcb != nullptr; }
    QString error() const { return m_error; }
    QString display() const { return m_display; }
    // The session's own folder, private to this user: the desktop's home and
    // runtime folder.
    QString home() const { return m_home.path(); }
    QSize screenSize() const { return m_screen; }
    WindowId rootWindow() const;

    // Runs the program in a clean environment that names only this display,
    // or under weston only the Wayland display, and the variables added below.
    bool start(const QString& program, const QString& workingDir, const Launch& launch = {});
    // A variable for programs started from now on, such as a desktop's settings.
    void addEnvironment(const QString& name, const QString& value) { m_environment.insert(name, value); }
    bool isRunning();
    // The program's process id; 0 when it does not run.
    qint64 programId() const { return m_program.processId(); }
    // The exit status once the program has ended by itself.
    std::optional<int> waitForExit(int ms = Patience);
    // What the program wrote to stdout and stderr so far.
    QString programOutput();
    // What the desktop's processes wrote, for failure messages.
    QString desktopOutput();

    // The first viewable top-level window titled exactly name; 0 on timeout.
    WindowId waitForWindow(const QString& name, int ms = Patience);
    // Every top-level window that was mapped since the server started,
    // in order, whether or not it is still there.
    QList<WindowId> mappedWindows();
    // The first top-level window mapped that is not among known; 0 on timeout.
    WindowId waitForNewWindow(const QList<WindowId>& known, int ms = Patience);
    // Waits until the window is viewable, or until it is not.
    bool waitForViewable(WindowId window, bool viewable, int ms = Patience);
    QString windowName(WindowId window);
    // The client area in screen pixels; empty if the window is gone.
    QRect geometry(WindowId window);
    std::optional<SizeHints> sizeHints(WindowId window);
    // A property's value as xprop prints it ("\"Velmora Civs\"", "_NET_WM_STATE_MODAL,
    // ..."); empty when the window does not have it.
    std::optional<QString> property(WindowId window, const QString& name);

    // Positions are logical pixels from the window's top-left corner.
    bool click(WindowId window, QPoint at, int button = 1);
    bool moveMouse(WindowId window, QPoint to);
    // Gives the window the focus, then presses keys as xdotool names them
    // ("Return", "alt+m", "Tab").
    bool key(WindowId window, const QString& keys);
    // The same keys to whichever window has the keyboard now.
    bool type(const QString& keys);
    struct ToolRun {
        int status;
        QByteArray output;
        QString errors;
    };
    // Runs an X tool on this display; nullopt when it cannot run or hangs.
    std::optional<ToolRun> run(const QString& program, const QStringList& args);

    // The X display the program's windows are on: XWayland's under a
    // compositor with XWayland, otherwise the session's.
    QString clientDisplay() const { return m_clientDisplay; }
    // An X tool on the program's display.
    std::optional<ToolRun> runOnClientDisplay(const QString& program, const QStringList& args);
    // A tool of the desktop's own (swaymsg, dbus-send), with the desktop's
    // environment: its Wayland display, its bus, its IPC socket.
    std::optional<ToolRun> runDesktopTool(const QString& program, const QStringList& args);
    // The CPU time the program has used, in seconds; under cage, the
    // program's and not cage's.
    std::optional<double> programCpuSeconds();

    // Asks the window to close, as a window manager's close button does.
    bool close(WindowId window);

    // Kills the X server at once, as a crash would, and removes the socket
    // and lock it leaves; nothing works on the display afterwards.
    bool killServer();

    // Returns once the window manager has handled every request sent to it
    // before, by one of its own that it answers in turn.
    bool syncWithWindowManager();
    // _NET_FRAME_EXTENTS as margins; none where the window manager set none.
    std::optional<QMargins> frameExtents(WindowId window);
    // The window below the root that holds the window: the window manager's
    // frame, or the window itself where it drew none; 0 if the window is gone.
    WindowId frameWindow(WindowId window);
    // The frame the window manager drew around the window, from its frame
    // window, border included. Empty if the window is gone.
    QRect drawnFrame(WindowId window);
    // The atoms of a property such as _NET_WM_STATE; empty when it is not set.
    std::optional<QStringList> atoms(WindowId window, const QString& name);
    // The windows the window manager manages now, from _NET_CLIENT_LIST, or
    // where it keeps none (twm), framedWindows().
    QList<WindowId> clientWindows();
    // The windows below the root, or in a frame there, that have WM_STATE.
    QList<WindowId> framedWindows();
    // The window that has the keyboard.
    WindowId focusWindow();
    // How often the window has mapped since watchMaps(window) was called.
    void watchMaps(WindowId window);
    int timesMapped(WindowId window);

    QImage screenshot();
    // A screenshot taken once the area looks the same in two shots in a row.
    QImage settledScreenshot(QRect area, int ms = Patience);
    // Takes screenshots until check finds nothing wrong with one in which the
    // area has settled. Gives what check found wrong with the last one, and
    // so the empty text once all is well.
    using Check = std::function<QString(const QImage& screenshot)>;
    QString waitForLook(QRect area, const Check& check, int ms = Patience);

private:
    std::optional<ToolRun> runWith(const QProcessEnvironment& env, const QString& program, const QStringList& args);
    // The same, for a tool that must succeed.
    std::optional<QByteArray> tool(const QString& program, const QStringList& args);
    bool fail(const QString& why);
    // Starts one process of the desktop, with its output in a log of this name,
    // or its standard output alone in a file named output, to be read. As an
    // unprivileged user where the tests run as root, if asked.
    QProcess* startDesktop(const QString& program, const QStringList& args, const QProcessEnvironment& env,
                           const QString& log, bool unprivileged = false, const QString& output = {});
    bool startWindowManager(Desktop desktop);
    // Waits until the window manager's own start-up windows have gone.
    bool waitForSplash(Desktop desktop);
    // Whether a window manager redirects the root's windows.
    bool redirected();
    bool startWeston();
    bool enterWeston();
    // KWin's and Mutter's session bus; its address goes into env.
    bool startBus(QProcessEnvironment& env);
    bool startCompositor(Desktop desktop);
    // Until the compositor's socket is there and its window covers the screen.
    bool waitForCompositor(QProcess* compositor, const QString& log);
    // The display of the XWayland server the compositor started.
    bool findXWayland(QProcess* compositor);
    // A pixel of the screen; none if it cannot be read.
    std::optional<QRgb> pixel(QPoint at);
    QProcessEnvironment desktopEnvironment() const;
    // Takes in every event the X server has sent so far.
    void readEvents();
    // The xdotool words that bring the pointer there; none if it is there.
    QStringList moveArgs(WindowId window, QPoint to);

    QSize m_screen;
    Desktop m_desktop;
    QString m_display;
    QString m_clientDisplay;
    QString m_clientAuthority; // XWayland's, where it wants one
    QString m_socket;          // the compositor's Wayland display
    QProcessEnvironment m_desktopTools;
    std::vector<std::unique_ptr<QProcess>> m_desktopProcesses;
    quint32 m_syncWindow = 0;
    int m_syncAnswers = 0;
    QHash<WindowId, int> m_maps;
    QString m_error;
    QProcess m_xvfb;
    QProcess m_program;
    QTemporaryDir m_home;
    QProcessEnvironment m_environment;
    xcb_connection_t* m_xcb = nullptr;
    QList<WindowId> m_mapped;
};

// Puts data.txt beside the installed program, starts it in the session and
// waits for its main window; what went wrong, or an empty text.
QString startMainWindow(Install& install, Session& session, const QByteArray& data, WindowId& window, QRect& client);

// "#RRGGBB", for failure messages.
QString hex(QRgb rgb);

// Where two pictures differ, for failure messages; empty where they are the
// same, or where no channel of a pixel differs by more than tolerance.
QString difference(const QImage& a, const QImage& b, int tolerance = 0);

// The main window's client area on a screenshot: the only place with rows of
// exactly its width of the bottom panel's green. For Wayland clients, whose
// windows the tests cannot ask for.
std::optional<QRect> findMainWindow(const QImage& shot);

// The smallest rectangle that holds every pixel of this colour.
QRect colourArea(const QImage& shot, QRgb colour);

// A data.txt of named items and one civilization with every other item, for
// tests of the windows rather than of the data.
QByteArray oneCivData();

} // namespace e2e
