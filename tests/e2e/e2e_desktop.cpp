// SPDX-License-Identifier: MIT
// The windows under a real X11 window manager in its packaged default
// configuration, the one this program is built for (VELMORA_DESKTOP):
// frames and the actions the window manager allows, centring frame included,
// maximize, full-screen and resize requests, no work while idle, and the
// About box's place above the main window, whatever is done to it.
#include "colours.h"
#include "fixture.h"
#include "places.h"
#include "testdata.h"

#include <QTest>

using namespace Qt::StringLiterals;
using e2e::WindowId;

namespace {

using namespace e2e;
using namespace places;

// What a window manager does whatever the windows' hints say, and the means
// of its own that the checks use.
struct Manager {
    Desktop desktop;
    // Sets _NET_FRAME_EXTENTS; i3, cwm, bspwm, twm, pekwm and afterstep do not.
    bool tellsExtents = true;
    // Sets _NET_WM_ALLOWED_ACTIONS.
    bool tellsActions = true;
    // Speaks EWMH at all, so that wmctrl's requests reach it; twm does not.
    bool ewmh = true;
    // Draws a title bar; the tiling managers and evilwm draw a border at most.
    bool titleBar = true;
    // The button that raises a window at a click on its title bar. twm's
    // first starts a move, which grabs the server: where the click's release
    // comes through XTest after that, it never arrives.
    int titleRaiseButton = 1;
    // Sets its own size for every window, whatever its hints (a tiling
    // manager): nothing about the main window's size or place is checked.
    bool tiles = false;
    // Frames the box like any window: fvwm's default configuration reads
    // no Motif hints, twm none at all, and awesome frames every dialog.
    bool framesBox = false;
    // Offers to minimize the main window; evilwm has no minimize.
    bool offersMinimize = true;
    // Offers to maximize the fixed main window and the box anyway.
    bool offersMaximize = false;
    // Its maximize moves the window, its size kept: fvwm's into the corner,
    // evilwm's back by its border.
    bool maximizeMovesOnly = false;
    // Fills the screen with the window, whatever its hints, and tells no
    // state that the program could refuse: afterstep.
    bool fillsScreenUntold = false;
    // Closes a window that a pager asks to close (_NET_CLOSE_WINDOW).
    bool pagerCloses = true;
    // Offers to move the box: KWin reads the Motif hint against moving only
    // for windows without any EWMH hints, and Qt always sets some.
    bool movesBox = false;
    // Keeps the box's own _NET_WM_STATE atoms; evilwm and pekwm write their own.
    bool keepsBoxState = true;
    // Its own way of hiding a window: keys to the window, or a command with
    // %1 for the window.
    const char16_t* hideKey = nullptr;
    const char16_t* hideCommand = nullptr;
    // Its own keys that maximize the active window or fill the screen with it.
    const char16_t* maximizeKey = nullptr;
    const char16_t* fullScreenKey = nullptr;
    // Ignores the removal of a maximized state: awesome.
    bool keepsMaximize = false;
};

const Manager Managers[] = {
    {.desktop = Desktop::Openbox},
    {.desktop = Desktop::KWin, .movesBox = true},
    {.desktop = Desktop::Mutter},
    {.desktop = Desktop::Fluxbox},
    {.desktop = Desktop::IceWM},
    {.desktop = Desktop::I3, .tellsExtents = false, .tellsActions = false},
    {.desktop = Desktop::Fvwm, .framesBox = true, .offersMaximize = true, .maximizeMovesOnly = true, .movesBox = true},
    {.desktop = Desktop::Cwm,
     .tellsExtents = false,
     .tellsActions = false,
     .titleBar = false,
     .hideKey = u"alt+Return",
     .maximizeKey = u"ctrl+alt+m",
     .fullScreenKey = u"ctrl+alt+f"},
    {.desktop = Desktop::Bspwm,
     .tellsExtents = false,
     .tellsActions = false,
     .titleBar = false,
     .framesBox = true,
     .hideCommand = u"bspc node %1 -g hidden=on"},
    {.desktop = Desktop::Awesome,
     .tellsActions = false,
     .framesBox = true,
     .maximizeKey = u"super+m",
     .fullScreenKey = u"super+f",
     .keepsMaximize = true},
    {.desktop = Desktop::AfterStep,
     .tellsExtents = false,
     .tellsActions = false,
     .fillsScreenUntold = true,
     .pagerCloses = false},
    {.desktop = Desktop::Twm,
     .tellsExtents = false,
     .tellsActions = false,
     .ewmh = false,
     .titleRaiseButton = 2,
     .framesBox = true},
    {.desktop = Desktop::Evilwm,
     .titleBar = false,
     .framesBox = true,
     .offersMinimize = false,
     .offersMaximize = true,
     .maximizeMovesOnly = true,
     .pagerCloses = false,
     .movesBox = true,
     .keepsBoxState = false},
    {.desktop = Desktop::Pekwm, .tellsExtents = false, .tellsActions = false, .keepsBoxState = false},
    {.desktop = Desktop::Spectrwm,
     .tellsExtents = false,
     .titleBar = false,
     .tiles = true,
     .framesBox = true,
     .keepsBoxState = false},
};

constexpr Desktop Tested = Desktop::VELMORA_DESKTOP;

const Manager& traits()
{
    const auto* found = std::find_if(std::begin(Managers), std::end(Managers),
                                     [](const Manager& manager) { return manager.desktop == Tested; });
    if (found == std::end(Managers))
        qFatal("no traits for this desktop");
    return *found;
}

const Manager& Traits = traits();
// The keys that close the active window; none where the default
// configuration binds none.
const char16_t* const CloseKey = traitsOf(Tested).closeKey;
// Idle, the program uses less than this share of one core: a loop with the
// window manager would take far more.
constexpr int IdleSeconds = 5;
constexpr double IdleShare = 0.02;
// Longer than any window manager's default double-click time (openbox's,
// 500 ms, is the longest).
constexpr int DoubleClickTime = 600;

// Off by at most the odd pixel that halving leaves.
QString centredOn(QRect outer, QSize screen)
{
    const int dx = 2 * outer.x() + outer.width() - screen.width();
    const int dy = 2 * outer.y() + outer.height() - screen.height();
    return std::abs(dx) <= 1 && std::abs(dy) <= 1
        ? QString()
        : u"%1x%2 at %3,%4 is not centred on the %5x%6 screen"_s.arg(outer.width())
              .arg(outer.height())
              .arg(outer.x())
              .arg(outer.y())
              .arg(screen.width())
              .arg(screen.height());
}

QString missing(const QStringList& have, const QStringList& wanted)
{
    QStringList absent;
    for (const QString& atom : wanted) {
        if (!have.contains(atom))
            absent << atom;
    }
    return absent.join(u", "_s);
}

QString present(const QStringList& have, const QStringList& unwanted)
{
    QStringList found;
    for (const QString& atom : unwanted) {
        if (have.contains(atom))
            found << atom;
    }
    return found.join(u", "_s);
}

} // namespace

class WindowManager : public Fixture {
    Q_OBJECT
private slots:
    void initTestCase();
    void mainWindowFrame();
    void mainWindowCentred();
    void stateRequestsRefused_data();
    void stateRequestsRefused();
    void resizeUndone_data();
    void resizeUndone();
    void idleWithoutWork();
    void boxFrame();
    void mainWindowRaised_data();
    void mainWindowRaised();
    void boxHidden_data();
    void boxHidden();
    void keyboardBackAfterBox();
    void closeRequestOnBox_data();
    void closeRequestOnBox();
    void closeRequestWhileBoxLost();
    void okThenAboutInOneBurst();

private:
    // Clicks About and waits for the box; its client area.
    QRect openBox();
    bool hideBox();
    // The box's bare colour shows at its place: nothing covers it.
    QString boxInSight(QRect place);
    // The window with its frame: as the window manager tells it, or as it drew it.
    QRect outer(WindowId window);
    // The main window, frame included, and its state as the window manager keeps it.
    struct Look {
        QRect client;
        QMargins frame;
        QStringList state;
    };
    std::optional<Look> lookOfMainWindow();
    // Waits until the main window looks as before, also once the window
    // manager has handled what the program asked; what differs, or empty.
    QString backTo(const Look& before, const QString& after);
    // Moves the main window to where it was, for the checks after this one.
    QString moveBack(const Look& before);

    WindowId m_box = 0;
};

void WindowManager::initTestCase()
{
    // A screen unlike the usual sizes, so that only true centring lands right.
    const QString failed = startMainWindow(QByteArray::fromStdString(testdata::oneCiv()),
                                           {.screen = {1152, 870}, .desktop = Tested});
    QVERIFY2(failed.isEmpty(), qPrintable(failed));
    // Framed and placed once the window manager has handled the map.
    QVERIFY2(m_session->desktop().syncWithWindowManager(), qPrintable(m_session->error()));
}

QRect WindowManager::outer(WindowId window)
{
    if (!Traits.tellsExtents)
        return m_session->desktop().drawnFrame(window);
    const auto frame = m_session->desktop().frameExtents(window);
    return frame ? m_session->server().geometry(window).marginsAdded(*frame) : QRect();
}

std::optional<WindowManager::Look> WindowManager::lookOfMainWindow()
{
    const QRect client = m_session->server().geometry(m_main);
    const auto frame = m_session->desktop().frameExtents(m_main);
    const auto state = m_session->server().atoms(m_main, u"_NET_WM_STATE"_s);
    if (client.isEmpty() || !frame || !state)
        return std::nullopt;
    QStringList kept = *state;
    kept.removeAll(u"_NET_WM_STATE_FOCUSED"_s); // KWin's and Mutter's, and it comes and goes
    return Look{client, *frame, kept};
}

QString WindowManager::backTo(const Look& before, const QString& after)
{
    const auto same = [&](const Look& now) {
        return now.client == before.client && now.frame == before.frame && now.state == before.state;
    };
    QDeadlineTimer deadline(Patience);
    for (;;) {
        const auto now = lookOfMainWindow();
        if (!now)
            return m_session->error();
        // And it stays so once the window manager has handled what the program asked.
        if (same(*now) && m_session->desktop().syncWithWindowManager()) {
            const auto settled = lookOfMainWindow();
            if (settled && same(*settled))
                return {};
        }
        if (deadline.hasExpired()) {
            return u"after %1: %2x%3 at %4,%5, state %6"_s.arg(after)
                .arg(now->client.width())
                .arg(now->client.height())
                .arg(now->client.x())
                .arg(now->client.y())
                .arg(now->state.join(u", "_s));
        }
        QTest::qWait(50);
    }
}

QString WindowManager::moveBack(const Look& before)
{
    const auto moved = m_session->server().run(u"xdotool"_s,
                                               {u"windowmove"_s, QString::number(m_main),
                                                QString::number(before.client.x()),
                                                QString::number(before.client.y())});
    if (moved && moved->status != 0)
        return u"xdotool windowmove: status %1"_s.arg(moved->status);
    if (!moved || !m_session->desktop().syncWithWindowManager())
        return m_session->error();
    return {};
}

QRect WindowManager::openBox()
{
    const QList<WindowId> before = m_session->desktop().clientWindows() + m_session->desktop().framedWindows();
    if (!m_session->input().click(m_main, pixels(About).center()))
        return {};
    if (!m_box) {
        // pekwm lists no box among its clients.
        const QString pid = QString::number(m_session->program().id());
        QDeadlineTimer deadline(Patience);
        while (!m_box && !deadline.hasExpired()) {
            for (WindowId window : m_session->desktop().clientWindows() + m_session->desktop().framedWindows()) {
                if (!before.contains(window) && window != m_main
                    && m_session->server().property(window, u"_NET_WM_PID"_s) == pid)
                    m_box = window;
            }
            QTest::qWait(50);
        }
        if (!m_box)
            return {};
        m_session->server().watchMaps(m_box);
    }
    if (!m_session->server().waitForViewable(m_box, true) || !m_session->desktop().syncWithWindowManager())
        return {};
    return m_session->server().geometry(m_box);
}

bool WindowManager::hideBox()
{
    return m_session->input().key(m_box, u"Escape"_s) && m_session->server().waitForViewable(m_box, false);
}

void WindowManager::mainWindowFrame()
{
    // A title bar, and nothing offered that would change the window's size.
    const QRect client = m_session->server().geometry(m_main);
    const QRect frame = outer(m_main);
    QVERIFY2(!frame.isEmpty(), qPrintable(m_session->error()));
    if (Traits.titleBar)
        QVERIFY2(client.top() - frame.top() > 0, "no title bar");
    if (!Traits.tellsActions || Traits.tiles)
        return;
    const auto allowed = m_session->server().atoms(m_main, u"_NET_WM_ALLOWED_ACTIONS"_s);
    QVERIFY2(allowed, qPrintable(m_session->error()));
    QStringList wanted{u"_NET_WM_ACTION_CLOSE"_s, u"_NET_WM_ACTION_MOVE"_s};
    if (Traits.offersMinimize)
        wanted << u"_NET_WM_ACTION_MINIMIZE"_s;
    const QString absent = missing(*allowed, wanted);
    QVERIFY2(absent.isEmpty(), qPrintable(u"not allowed: "_s + absent));
    QStringList refused{u"_NET_WM_ACTION_RESIZE"_s};
    if (!Traits.offersMaximize)
        refused << u"_NET_WM_ACTION_MAXIMIZE_HORZ"_s << u"_NET_WM_ACTION_MAXIMIZE_VERT"_s;
    const QString offered = present(*allowed, refused);
    QVERIFY2(offered.isEmpty(), qPrintable(u"allowed: "_s + offered));
}

void WindowManager::mainWindowCentred()
{
    // The program centres the window again once it learns the frame.
    if (Traits.tiles)
        QSKIP("the window manager sets the window's size and place");
    QDeadlineTimer deadline(Patience);
    for (;;) {
        const QRect client = m_session->server().geometry(m_main);
        QCOMPARE(client.size(), pixels(ClientArea).size());
        const QString off = centredOn(outer(m_main), m_session->server().screenSize());
        if (off.isEmpty())
            break;
        QVERIFY2(!deadline.hasExpired(), qPrintable(off));
        QTest::qWait(50);
    }
}

void WindowManager::stateRequestsRefused_data()
{
    // Through a pager, or by the window manager's own keys.
    QTest::addColumn<QString>("tool");
    QTest::addColumn<QString>("request");
    QTest::newRow("maximize") << u"wmctrl"_s << u"add,maximized_vert,maximized_horz"_s;
    QTest::newRow("full screen") << u"wmctrl"_s << u"add,fullscreen"_s;
    if (Traits.maximizeKey)
        QTest::newRow("its maximize key") << u"key"_s << QString::fromUtf16(Traits.maximizeKey);
    if (Traits.fullScreenKey)
        QTest::newRow("its full-screen key") << u"key"_s << QString::fromUtf16(Traits.fullScreenKey);
}

void WindowManager::stateRequestsRefused()
{
    // Whether the window manager refuses it or the program undoes it, the
    // window ends as it was; and again the second time.
    QFETCH(QString, tool);
    QFETCH(QString, request);
    if (Traits.tiles)
        QSKIP("the window manager sets the window's size and place");
    if (tool == u"wmctrl"_s && !Traits.ewmh)
        QSKIP("the window manager hears no EWMH requests");
    const bool fullScreen = request.contains(u"fullscreen"_s) || request == QString::fromUtf16(Traits.fullScreenKey);
    if (fullScreen && Traits.fillsScreenUntold)
        QSKIP("the window manager fills the screen with the window and tells no state");
    const auto before = lookOfMainWindow();
    QVERIFY2(before, qPrintable(m_session->error()));
    const bool maximize = request.contains(u"maximized"_s) || request == QString::fromUtf16(Traits.maximizeKey);
    for (int round = 1; round <= 2; ++round) {
        const QString asked = u"%1 %2, %3. time"_s.arg(tool, request).arg(round);
        if (tool == u"key"_s) {
            QVERIFY2(m_session->input().key(m_main, request), qPrintable(m_session->error()));
        } else {
            const auto sent = m_session->server().run(u"wmctrl"_s,
                                                      {u"-i"_s, u"-r"_s, QString::number(m_main), u"-b"_s, request});
            QVERIFY2(sent && sent->status == 0, qPrintable(m_session->error()));
        }
        QVERIFY2(m_session->desktop().syncWithWindowManager(), qPrintable(m_session->error()));
        if (maximize && Traits.keepsMaximize) {
            // The state stays, but not the size: the whole client area shows,
            // unscaled, at its own size.
            const QString shown = m_session->pictures().waitForLook(
                m_session->server().geometry(m_main), [&](const QImage& shot) {
                    const QRect client = m_session->server().geometry(m_main);
                    const auto found = findMainWindow(shot);
                    return found && *found == client && client.size() == before->client.size()
                        ? QString()
                        : u"after %1 the client area is %2x%3 at %4,%5"_s.arg(asked)
                              .arg(client.width())
                              .arg(client.height())
                              .arg(client.x())
                              .arg(client.y());
                });
            QVERIFY2(shown.isEmpty(), qPrintable(shown));
            // Its key again takes the state away; a pager cannot.
            if (tool != u"key"_s)
                return;
            QVERIFY2(m_session->input().key(m_main, request), qPrintable(m_session->error()));
            QVERIFY2(m_session->desktop().syncWithWindowManager(), qPrintable(m_session->error()));
        }
        Look expected = *before;
        // fvwm tells no maximized state, and moves the window into the
        // corner; evilwm may first grant the size, which the program gives
        // back: where the window is once it has its own size again.
        if (Traits.maximizeMovesOnly && maximize) {
            QDeadlineTimer deadline(Patience);
            QRect now;
            while ((now = m_session->server().geometry(m_main)).size() != before->client.size()) {
                QVERIFY2(!deadline.hasExpired(),
                         qPrintable(
                             u"after %1 the client area is %2x%3"_s.arg(asked).arg(now.width()).arg(now.height())));
                QTest::qWait(50);
            }
            expected.client.moveTopLeft(now.topLeft());
        }
        const QString differs = backTo(expected, asked);
        QVERIFY2(differs.isEmpty(), qPrintable(differs));
        if (Traits.maximizeMovesOnly && maximize) {
            const QString failed = moveBack(*before);
            QVERIFY2(failed.isEmpty(), qPrintable(failed));
        }
    }
}

void WindowManager::resizeUndone_data()
{
    // Asked of the window manager as a program or a pager asks; the first
    // keeps the place, the second moves the window too.
    QTest::addColumn<QString>("tool");
    QTest::addColumn<QStringList>("args");
    QTest::newRow("xdotool windowsize") << u"xdotool"_s << QStringList{u"windowsize"_s, u"%1"_s, u"900"_s, u"700"_s};
    QTest::newRow("wmctrl -e") << u"wmctrl"_s << QStringList{u"-i"_s, u"-r"_s, u"%1"_s, u"-e"_s, u"0,40,30,800,600"_s};
}

void WindowManager::resizeUndone()
{
    // A size the window manager grants the fixed window is given back at
    // once; where it was moved it stays.
    QFETCH(QString, tool);
    QFETCH(QStringList, args);
    if (Traits.tiles)
        QSKIP("the window manager sets the window's size and place");
    if (tool == u"wmctrl"_s && !Traits.ewmh)
        QSKIP("the window manager hears no EWMH requests");
    const auto before = lookOfMainWindow();
    QVERIFY2(before, qPrintable(m_session->error()));
    args.replaceInStrings(u"%1"_s, QString::number(m_main));
    const auto sent = m_session->server().run(tool, args);
    QVERIFY2(sent && sent->status == 0, qPrintable(m_session->error()));
    QVERIFY2(m_session->desktop().syncWithWindowManager(), qPrintable(m_session->error()));
    Look expected = *before;
    expected.client.moveTopLeft(m_session->server().geometry(m_main).topLeft());
    const QString differs = backTo(expected, tool);
    QVERIFY2(differs.isEmpty(), qPrintable(differs));
    const QString failed = moveBack(*before);
    QVERIFY2(failed.isEmpty(), qPrintable(failed));
}

void WindowManager::idleWithoutWork()
{
    // Nothing to do, after all that the window manager did to the window:
    // no loop with it, and no timer.
    const auto start = m_session->program().cpuSeconds();
    QVERIFY2(start, qPrintable(u"cannot read the program's CPU time: "_s + m_session->error()));
    QTest::qWait(IdleSeconds * 1000);
    const auto end = m_session->program().cpuSeconds();
    QVERIFY2(end, qPrintable(u"cannot read the program's CPU time: "_s + m_session->error()));
    const double share = (*end - *start) / IdleSeconds;
    QVERIFY2(share < IdleShare, qPrintable(u"%1 % of a core while idle"_s.arg(share * 100, 0, 'f', 1)));
}

void WindowManager::boxFrame()
{
    const QRect place = openBox();
    QVERIFY2(!place.isEmpty(), qPrintable(m_session->error()));
    QCOMPARE(place.size(), pixels(about::ClientArea).size());
    // Centred with what the window manager drew around it, which is nothing
    // where it honours the box's hints.
    const QRect framed = outer(m_box);
    QVERIFY2(!framed.isEmpty(), qPrintable(m_session->error()));
    const QString off = centredOn(framed, m_session->server().screenSize());
    QVERIFY2(off.isEmpty(), qPrintable(off));
    if (!Traits.framesBox)
        QCOMPARE(framed, place);

    // Nothing to move, resize or maximize it by, and above the main window.
    if (Traits.tellsActions && !Traits.tiles) {
        const auto allowed = m_session->server().atoms(m_box, u"_NET_WM_ALLOWED_ACTIONS"_s);
        QVERIFY2(allowed, qPrintable(m_session->error()));
        // Minimizing may still be offered whatever the hints say; the box
        // comes back at once (boxMinimized).
        QStringList refused{u"_NET_WM_ACTION_RESIZE"_s};
        if (!Traits.offersMaximize)
            refused << u"_NET_WM_ACTION_MAXIMIZE_HORZ"_s << u"_NET_WM_ACTION_MAXIMIZE_VERT"_s;
        if (!Traits.movesBox)
            refused << u"_NET_WM_ACTION_MOVE"_s;
        const QString offered = present(*allowed, refused);
        QVERIFY2(offered.isEmpty(), qPrintable(u"allowed: "_s + offered));
    }
    const auto owner = m_session->server().property(m_box, u"WM_TRANSIENT_FOR"_s);
    QVERIFY2(owner, qPrintable(m_session->error()));
    QCOMPARE(owner->section(u' ', -1).toUInt(nullptr, 16), m_main);
    const auto state = m_session->server().atoms(m_box, u"_NET_WM_STATE"_s);
    QVERIFY2(state, qPrintable(m_session->error()));
    const QString absent = missing(*state, {u"_NET_WM_STATE_MODAL"_s, u"_NET_WM_STATE_SKIP_TASKBAR"_s});
    if (Traits.keepsBoxState)
        QVERIFY2(absent.isEmpty(), qPrintable(u"not in _NET_WM_STATE: "_s + absent));
    QVERIFY2(hideBox(), qPrintable(m_session->error()));
}

QString WindowManager::boxInSight(QRect place)
{
    const QRect bare = pixels(about::Bare[0]).translated(place.topLeft());
    return m_session->pictures().waitForLook(bare, [&](const QImage& shot) {
        const QRgb seen = shot.pixel(bare.center());
        return seen == colours::AboutFace ? QString() : u"the box is covered: %1"_s.arg(hex(seen));
    });
}

void WindowManager::mainWindowRaised_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("a click into it") << u"click"_s;
    if (Traits.titleBar)
        QTest::newRow("a click on its title bar") << u"title"_s;
    if (Traits.ewmh)
        QTest::newRow("a pager") << u"wmctrl"_s;
}

void WindowManager::mainWindowRaised()
{
    // The main window raised, activated or clicked beside the box leaves the
    // box in front, or brings it back there at once, with the keyboard: Esc,
    // to whichever window has it, hides the box.
    QFETCH(QString, how);
    const QRect place = openBox();
    QVERIFY2(!place.isEmpty(), qPrintable(m_session->error()));
    if (how == u"click"_s) {
        QVERIFY2(m_session->input().click(m_main, Parking), qPrintable(m_session->error()));
    } else if (how == u"title"_s) {
        // One click, not a second one after About's: fluxbox would shade
        // the window, openbox and others maximize it.
        QTest::qWait(DoubleClickTime);
        const QRect client = m_session->server().geometry(m_main);
        const QPoint title(client.left() + 100, (client.top() + outer(m_main).top()) / 2);
        const auto clicked = m_session->server().run(u"xdotool"_s,
                                                     {u"mousemove"_s, u"--sync"_s, QString::number(title.x()),
                                                      QString::number(title.y()), u"click"_s,
                                                      QString::number(Traits.titleRaiseButton)});
        QVERIFY2(clicked && clicked->status == 0, qPrintable(m_session->error()));
    } else {
        const auto sent = m_session->server().run(u"wmctrl"_s, {u"-i"_s, u"-a"_s, QString::number(m_main)});
        QVERIFY2(sent && sent->status == 0, qPrintable(m_session->error()));
    }
    QVERIFY2(m_session->desktop().syncWithWindowManager(), qPrintable(m_session->error()));
    const QString covered = boxInSight(place);
    QVERIFY2(covered.isEmpty(), qPrintable(covered));
    QVERIFY2(m_session->input().type(u"Escape"_s), qPrintable(m_session->error()));
    QVERIFY2(m_session->server().waitForViewable(m_box, false),
             qPrintable(u"Esc did not reach the box: "_s + m_session->error()));
}

void WindowManager::boxHidden_data()
{
    // Iconified as a task bar or the window menu asks, hidden as a pager
    // asks, and by the window manager's own means.
    QTest::addColumn<QString>("tool");
    QTest::addColumn<QString>("command");
    QTest::newRow("minimized") << u"xdotool"_s << u"windowminimize %1"_s;
    if (Traits.ewmh)
        QTest::newRow("hidden by a pager") << u"wmctrl"_s << u"-i -r %1 -b add,hidden"_s;
    if (Traits.hideKey)
        QTest::newRow("its hide key") << u"key"_s << QString::fromUtf16(Traits.hideKey);
    if (Traits.hideCommand) {
        const QString command = QString::fromUtf16(Traits.hideCommand);
        QTest::newRow("its hide command") << command.section(u' ', 0, 0) << command.section(u' ', 1);
    }
}

void WindowManager::boxHidden()
{
    // The box comes back at once, above the main window and with the
    // keyboard, or where it cannot, hides as Esc hides it; either way the
    // main window takes clicks again once the box is gone.
    QFETCH(QString, tool);
    QFETCH(QString, command);
    const QRect place = openBox();
    QVERIFY2(!place.isEmpty(), qPrintable(m_session->error()));
    if (tool == u"key"_s) {
        QVERIFY2(m_session->input().key(m_box, command), qPrintable(m_session->error()));
    } else {
        const auto sent = m_session->server().run(tool, command.arg(m_box).split(u' '));
        QVERIFY2(sent && sent->status == 0, qPrintable(m_session->error() + (sent ? sent->errors : QString())));
    }
    QVERIFY2(m_session->desktop().syncWithWindowManager(), qPrintable(m_session->error()));
    // Back once it has mapped again, or stayed mapped where the manager
    // refused, and shows no state that hides it.
    QDeadlineTimer deadline(Patience);
    bool back = false;
    for (;;) {
        const auto state = m_session->server().property(m_box, u"WM_STATE"_s);
        const auto netState = m_session->server().atoms(m_box, u"_NET_WM_STATE"_s);
        QVERIFY2(state && netState, qPrintable(m_session->error()));
        const bool viewable = m_session->server().waitForViewable(m_box, true, 0);
        back = viewable && state->contains(u"Normal"_s) && !netState->contains(u"_NET_WM_STATE_HIDDEN"_s);
        const bool closed = !viewable && !state->contains(u"Iconic"_s);
        if (back || closed)
            break;
        QVERIFY2(!deadline.hasExpired(),
                 qPrintable(u"the box stays lost: %1, %2"_s.arg(state->simplified(), netState->join(u", "_s))));
        QTest::qWait(50);
    }
    if (back) {
        const QString covered = boxInSight(place);
        QVERIFY2(covered.isEmpty(), qPrintable(covered));
        QVERIFY2(m_session->input().type(u"Escape"_s), qPrintable(m_session->error()));
        QVERIFY2(m_session->server().waitForViewable(m_box, false),
                 qPrintable(u"Esc did not reach the box: "_s + m_session->error()));
    }
    QVERIFY2(!openBox().isEmpty(), qPrintable(u"the main window takes no click: "_s + m_session->error()));
    QVERIFY2(hideBox(), qPrintable(m_session->error()));
}

void WindowManager::keyboardBackAfterBox()
{
    // Once Esc hides the box, the main window has the keyboard, whoever the
    // window manager gave it to: Space presses About, which has the focus
    // again, and shows the box. Twice, as a window manager may lose it only
    // the second time. (Alt+A is bound by i3 and spectrwm.)
    for (int round = 1; round <= 2; ++round) {
        QVERIFY2(!openBox().isEmpty(), qPrintable(m_session->error()));
        QVERIFY2(m_session->input().type(u"Escape"_s), qPrintable(m_session->error()));
        QVERIFY2(m_session->server().waitForViewable(m_box, false),
                 qPrintable(u"Esc did not reach the box: "_s + m_session->error()));
        QDeadlineTimer deadline(Patience);
        while (m_session->server().focusWindow() != m_main) {
            QVERIFY2(!deadline.hasExpired(),
                     qPrintable(u"round %1: the keyboard is with window %2"_s.arg(round).arg(
                         m_session->server().focusWindow())));
            QTest::qWait(50);
        }
        QVERIFY2(m_session->input().type(u"space"_s), qPrintable(m_session->error()));
        QVERIFY2(m_session->server().waitForViewable(m_box, true),
                 qPrintable(u"round %1: Space did not reach the main window: %2"_s.arg(round).arg(m_session->error())));
        QVERIFY2(m_session->desktop().syncWithWindowManager(), qPrintable(m_session->error()));
        QVERIFY2(hideBox(), qPrintable(m_session->error()));
    }
}

void WindowManager::closeRequestOnBox_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("WM_DELETE_WINDOW") << u"delete"_s;
    QTest::newRow("the close key") << u"key"_s;
    QTest::newRow("a pager") << u"wmctrl"_s;
}

void WindowManager::closeRequestOnBox()
{
    // Sent straight to it, or through the window manager, which must allow
    // it: the box hides, and the next About shows the same window.
    QFETCH(QString, how);
    if (how == u"key"_s && !CloseKey)
        QSKIP("no key closes a window in this window manager's default configuration");
    if (how == u"wmctrl"_s && !(Traits.ewmh && Traits.pagerCloses))
        QSKIP("the window manager closes no window that a pager asks it to");
    QVERIFY2(!openBox().isEmpty(), qPrintable(m_session->error()));
    if (Traits.tellsActions) {
        const auto allowed = m_session->server().atoms(m_box, u"_NET_WM_ALLOWED_ACTIONS"_s);
        QVERIFY2(allowed, qPrintable(m_session->error()));
        QVERIFY2(allowed->contains(u"_NET_WM_ACTION_CLOSE"_s), qPrintable(allowed->join(u", "_s)));
    }
    if (how == u"delete"_s) {
        QVERIFY2(m_session->input().close(m_box), qPrintable(m_session->error()));
    } else if (how == u"wmctrl"_s) {
        const auto sent = m_session->server().run(u"wmctrl"_s, {u"-i"_s, u"-c"_s, QString::number(m_box)});
        QVERIFY2(sent && sent->status == 0, qPrintable(m_session->error()));
    } else {
        // To whichever window has the keyboard, as a user would press it: the box.
        QVERIFY2(m_session->input().type(QString::fromUtf16(CloseKey)), qPrintable(m_session->error()));
    }
    QVERIFY2(m_session->server().waitForViewable(m_box, false), qPrintable(m_session->error()));
    QVERIFY2(!openBox().isEmpty(), qPrintable(m_session->error()));
    // The program's own among the windows managed, beside the window manager's panels.
    QList<WindowId> managed;
    const QString pid = QString::number(m_session->program().id());
    for (WindowId window : m_session->desktop().clientWindows() + m_session->desktop().framedWindows()) {
        if (!managed.contains(window) && m_session->server().property(window, u"_NET_WM_PID"_s) == pid)
            managed << window;
    }
    std::sort(managed.begin(), managed.end());
    QCOMPARE(managed, (QList<WindowId>{std::min(m_main, m_box), std::max(m_main, m_box)}));
    QVERIFY2(hideBox(), qPrintable(m_session->error()));
}

void WindowManager::closeRequestWhileBoxLost()
{
    // A close request on the main window while the box is out of sight ends
    // the box as Esc does, and nothing more. Lost where the program hears
    // nothing of it, so that only the close request can end it: the frame
    // round the box unmapped by another client, behind the manager's back.
    QVERIFY2(!openBox().isEmpty(), qPrintable(m_session->error()));
    const WindowId frame = m_session->desktop().frameWindow(m_box);
    QVERIFY2(frame, qPrintable(m_session->error()));
    if (frame == m_box) {
        QVERIFY2(hideBox(), qPrintable(m_session->error()));
        QSKIP("the window manager puts no frame round the box");
    }
    const auto unmapped = m_session->server().run(u"xdotool"_s,
                                                  {u"windowunmap"_s, u"--sync"_s, QString::number(frame)});
    QVERIFY2(unmapped && unmapped->status == 0, qPrintable(m_session->error()));
    QVERIFY2(m_session->input().close(m_main), qPrintable(m_session->error()));
    QVERIFY2(!openBox().isEmpty(), qPrintable(u"the main window takes no click: "_s + m_session->error()));
    QVERIFY(m_session->program().isRunning());
    QVERIFY2(hideBox(), qPrintable(m_session->error()));
}

void WindowManager::okThenAboutInOneBurst()
{
    QVERIFY2(!openBox().isEmpty(), qPrintable(m_session->error()));
    const int maps = m_session->server().timesMapped(m_box);
    // One xdotool run: the About click follows OK's at once.
    const QPoint ok = pixels(about::Command1).center(), aboutButton = pixels(About).center();
    const QStringList burst{
        u"mousemove"_s,
        u"--window"_s,
        QString::number(m_box),
        QString::number(ok.x()),
        QString::number(ok.y()),
        u"click"_s,
        u"1"_s,
        u"mousemove"_s,
        u"--window"_s,
        QString::number(m_main),
        QString::number(aboutButton.x()),
        QString::number(aboutButton.y()),
        u"click"_s,
        u"1"_s,
    };
    const auto sent = m_session->server().run(u"xdotool"_s, burst);
    QVERIFY2(sent && sent->status == 0, qPrintable(m_session->error()));
    QDeadlineTimer deadline(Patience);
    while (m_session->server().timesMapped(m_box) == maps) {
        QVERIFY2(!deadline.hasExpired(), qPrintable(u"the box did not show again: "_s + m_session->program().output()));
        QTest::qWait(50);
    }
    QVERIFY2(m_session->server().waitForViewable(m_box, true), qPrintable(m_session->error()));
    QVERIFY2(hideBox(), qPrintable(m_session->error()));
    QVERIFY(m_session->program().isRunning());
}

QTEST_GUILESS_MAIN(WindowManager)
#include "e2e_desktop.moc"
