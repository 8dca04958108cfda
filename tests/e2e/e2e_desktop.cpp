// The windows under a real X11 window manager, the one this program is built
// for (VELMORA_DESKTOP): frames and the actions the window manager allows,
// centring frame included, maximize and full-screen requests, and the About
// box's place above the main window, whatever is done to it.
#include "places.h"
#include "session.h"

#include <QTest>

using namespace Qt::StringLiterals;
using e2e::WindowId;

namespace {

using namespace e2e;
using namespace places;

// The desktop under test; a constant, so comparing it is no self-comparison.
constexpr Desktop Tested = Desktop::VELMORA_DESKTOP;
// Right of the credits, above OK: the box's own colour, nothing drawn on it.
constexpr Twips BoxBare{3480, 960, 765, 1140};
constexpr QRgb BoxColour = 0xFF804040;
// The main window's bare texture, outside the box.
constexpr QPoint Parking{10, 10};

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

class WindowManager : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void mainWindowFrame();
    void mainWindowCentred();
    void stateRequestsRefused_data();
    void stateRequestsRefused();
    void boxFrame();
    void boxStaysInFront();
    void boxMinimized();
    void closeRequestOnBox_data();
    void closeRequestOnBox();
    void okThenAboutInOneBurst();

private:
    // Clicks About and waits for the box; its client area.
    QRect openBox();
    bool hideBox();
    // The main window, frame included, and its state as the window manager keeps it.
    struct Look {
        QRect client;
        QMargins frame;
        QStringList state;
    };
    std::optional<Look> lookOfMainWindow();

    std::unique_ptr<Install> m_install;
    std::unique_ptr<Session> m_session;
    WindowId m_main = 0;
    WindowId m_box = 0;
    QRect m_client;
};

void WindowManager::initTestCase()
{
    m_install = std::make_unique<Install>(QStringLiteral(VELMORA_PROGRAM));
    // A screen unlike the usual sizes, so that only true centring lands right.
    m_session = std::make_unique<Session>(QSize(1152, 870), Tested);
    QVERIFY2(m_session->isReady(), qPrintable(m_session->error()));
    const QString failed = startMainWindow(*m_install, *m_session, e2e::oneCivData(), m_main, m_client);
    QVERIFY2(failed.isEmpty(), qPrintable(failed));
    // Framed and placed once the window manager has handled the map.
    QVERIFY2(m_session->syncWithWindowManager(), qPrintable(m_session->error()));
}

std::optional<WindowManager::Look> WindowManager::lookOfMainWindow()
{
    const QRect client = m_session->geometry(m_main);
    const auto frame = m_session->frameExtents(m_main);
    const auto state = m_session->atoms(m_main, u"_NET_WM_STATE"_s);
    if (client.isEmpty() || !frame || !state)
        return std::nullopt;
    QStringList kept = *state;
    kept.removeAll(u"_NET_WM_STATE_FOCUSED"_s); // KWin's and Mutter's, and it comes and goes
    return Look{client, *frame, kept};
}

QRect WindowManager::openBox()
{
    const QList<WindowId> before = m_session->clientWindows();
    if (!m_session->click(m_main, pixels(About).center()))
        return {};
    if (!m_box) {
        QDeadlineTimer deadline(Patience);
        while (!m_box && !deadline.hasExpired()) {
            for (WindowId window : m_session->clientWindows()) {
                if (!before.contains(window) && window != m_main)
                    m_box = window;
            }
            QTest::qWait(50);
        }
        if (!m_box)
            return {};
        m_session->watchMaps(m_box);
    }
    if (!m_session->waitForViewable(m_box, true) || !m_session->syncWithWindowManager())
        return {};
    return m_session->geometry(m_box);
}

bool WindowManager::hideBox()
{
    return m_session->key(m_box, u"Escape"_s) && m_session->waitForViewable(m_box, false);
}

void WindowManager::mainWindowFrame()
{
    // A title bar, and nothing offered that would change the window's size.
    const auto frame = m_session->frameExtents(m_main);
    QVERIFY2(frame, qPrintable(m_session->error()));
    QVERIFY2(frame->top() > 0, "no title bar");
    const auto allowed = m_session->atoms(m_main, u"_NET_WM_ALLOWED_ACTIONS"_s);
    QVERIFY2(allowed, qPrintable(m_session->error()));
    const QString absent = missing(*allowed,
                                   {u"_NET_WM_ACTION_MINIMIZE"_s, u"_NET_WM_ACTION_CLOSE"_s, u"_NET_WM_ACTION_MOVE"_s});
    QVERIFY2(absent.isEmpty(), qPrintable(u"not allowed: "_s + absent));
    const QString offered = present(*allowed,
                                    {u"_NET_WM_ACTION_MAXIMIZE_HORZ"_s, u"_NET_WM_ACTION_MAXIMIZE_VERT"_s,
                                     u"_NET_WM_ACTION_RESIZE"_s});
    QVERIFY2(offered.isEmpty(), qPrintable(u"allowed: "_s + offered));
}

void WindowManager::mainWindowCentred()
{
    // The program centres the window again once it learns the frame.
    QDeadlineTimer deadline(Patience);
    for (;;) {
        const auto look = lookOfMainWindow();
        QVERIFY2(look, qPrintable(m_session->error()));
        QCOMPARE(look->client.size(), pixels(ClientArea).size());
        const QString off = centredOn(look->client.marginsAdded(look->frame), m_session->screenSize());
        if (off.isEmpty())
            break;
        QVERIFY2(!deadline.hasExpired(), qPrintable(off));
        QTest::qWait(50);
    }
}

void WindowManager::stateRequestsRefused_data()
{
    QTest::addColumn<QString>("request");
    QTest::newRow("maximize") << u"add,maximized_vert,maximized_horz"_s;
    QTest::newRow("full screen") << u"add,fullscreen"_s;
}

void WindowManager::stateRequestsRefused()
{
    // Whether the window manager refuses it or the program undoes it, the
    // window ends as it was.
    QFETCH(QString, request);
    const auto before = lookOfMainWindow();
    QVERIFY2(before, qPrintable(m_session->error()));
    const auto sent = m_session->run(u"wmctrl"_s, {u"-i"_s, u"-r"_s, QString::number(m_main), u"-b"_s, request});
    QVERIFY2(sent && sent->status == 0, qPrintable(m_session->error()));
    QVERIFY2(m_session->syncWithWindowManager(), qPrintable(m_session->error()));
    QDeadlineTimer deadline(Patience);
    for (;;) {
        const auto now = lookOfMainWindow();
        QVERIFY2(now, qPrintable(m_session->error()));
        const bool same = now->client == before->client && now->frame == before->frame && now->state == before->state;
        // And it stays so once the window manager has handled what the program asked.
        if (same && m_session->syncWithWindowManager()) {
            const auto after = lookOfMainWindow();
            QVERIFY2(after, qPrintable(m_session->error()));
            if (after->client == before->client && after->frame == before->frame && after->state == before->state)
                break;
        }
        QVERIFY2(!deadline.hasExpired(),
                 qPrintable(u"after %1: %2x%3 at %4,%5, state %6"_s.arg(request)
                                .arg(now->client.width())
                                .arg(now->client.height())
                                .arg(now->client.x())
                                .arg(now->client.y())
                                .arg(now->state.join(u", "_s))));
        QTest::qWait(50);
    }
}

void WindowManager::boxFrame()
{
    const QRect place = openBox();
    QVERIFY2(!place.isEmpty(), qPrintable(m_session->error()));
    QCOMPARE(place.size(), pixels(about::ClientArea).size());
    const QString off = centredOn(place, m_session->screenSize());
    QVERIFY2(off.isEmpty(), qPrintable(off));

    // No frame, nothing to move, resize or maximize it by, and above the main window.
    const auto frame = m_session->frameExtents(m_box);
    QVERIFY2(frame, qPrintable(m_session->error()));
    QCOMPARE(*frame, QMargins());
    const auto allowed = m_session->atoms(m_box, u"_NET_WM_ALLOWED_ACTIONS"_s);
    QVERIFY2(allowed, qPrintable(m_session->error()));
    // Minimizing may still be offered whatever the hints say; the box comes
    // back at once (boxMinimized). KWin reads the Motif hint against moving
    // only for windows without any EWMH hints, and Qt always sets some.
    QStringList refused{u"_NET_WM_ACTION_RESIZE"_s, u"_NET_WM_ACTION_MAXIMIZE_HORZ"_s,
                        u"_NET_WM_ACTION_MAXIMIZE_VERT"_s};
    if (Tested != e2e::Desktop::KWin)
        refused << u"_NET_WM_ACTION_MOVE"_s;
    const QString offered = present(*allowed, refused);
    QVERIFY2(offered.isEmpty(), qPrintable(u"allowed: "_s + offered));
    const auto owner = m_session->property(m_box, u"WM_TRANSIENT_FOR"_s);
    QVERIFY2(owner, qPrintable(m_session->error()));
    QCOMPARE(owner->section(u' ', -1).toUInt(nullptr, 16), m_main);
    const auto state = m_session->atoms(m_box, u"_NET_WM_STATE"_s);
    QVERIFY2(state, qPrintable(m_session->error()));
    const QString absent = missing(*state, {u"_NET_WM_STATE_MODAL"_s, u"_NET_WM_STATE_SKIP_TASKBAR"_s});
    QVERIFY2(absent.isEmpty(), qPrintable(u"not in _NET_WM_STATE: "_s + absent));
    QVERIFY2(hideBox(), qPrintable(m_session->error()));
}

void WindowManager::boxStaysInFront()
{
    // A click on the main window beside the box leaves the box in front.
    const QRect place = openBox();
    QVERIFY2(!place.isEmpty(), qPrintable(m_session->error()));
    QVERIFY2(m_session->click(m_main, Parking), qPrintable(m_session->error()));
    QVERIFY2(m_session->syncWithWindowManager(), qPrintable(m_session->error()));
    const QRect bare = pixels(BoxBare).translated(place.topLeft());
    const QString covered = m_session->waitForLook(bare, [&](const QImage& shot) {
        const QRgb seen = shot.pixel(bare.center());
        return seen == BoxColour ? QString() : u"the box is covered: %1"_s.arg(hex(seen));
    });
    QVERIFY2(covered.isEmpty(), qPrintable(covered));
    QVERIFY2(hideBox(), qPrintable(m_session->error()));
}

void WindowManager::boxMinimized()
{
    // Minimized by the window manager, as its menu may still offer: the box
    // comes back, and Esc hides it as ever, which frees the main window.
    QVERIFY2(!openBox().isEmpty(), qPrintable(m_session->error()));
    const int maps = m_session->timesMapped(m_box);
    QVERIFY2(m_session->run(u"xdotool"_s, {u"windowminimize"_s, QString::number(m_box)}),
             qPrintable(m_session->error()));
    QVERIFY2(m_session->syncWithWindowManager(), qPrintable(m_session->error()));
    QDeadlineTimer deadline(Patience);
    while (m_session->timesMapped(m_box) == maps) {
        // A window manager that refuses to minimize it leaves it mapped.
        const auto state = m_session->property(m_box, u"WM_STATE"_s);
        if (state && state->contains(u"Normal"_s) && m_session->waitForViewable(m_box, true, 0))
            break;
        QVERIFY2(!deadline.hasExpired(), "the minimized box never came back");
        QTest::qWait(50);
    }
    QVERIFY2(m_session->waitForViewable(m_box, true), qPrintable(m_session->error()));
    // Modal still, for the window manager too, and with the keyboard: Esc
    // reaches it without a click first.
    QVERIFY2(m_session->syncWithWindowManager(), qPrintable(m_session->error()));
    const auto state = m_session->atoms(m_box, u"_NET_WM_STATE"_s);
    QVERIFY2(state, qPrintable(m_session->error()));
    QVERIFY2(state->contains(u"_NET_WM_STATE_MODAL"_s), qPrintable(state->join(u", "_s)));
    QVERIFY2(m_session->type(u"Escape"_s), qPrintable(m_session->error()));
    QVERIFY2(m_session->waitForViewable(m_box, false),
             qPrintable(u"Esc did not reach the box: "_s + m_session->error()));
    QVERIFY2(!openBox().isEmpty(), qPrintable(u"the main window takes no click: "_s + m_session->error()));
    QVERIFY2(hideBox(), qPrintable(m_session->error()));
}

void WindowManager::closeRequestOnBox_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("WM_DELETE_WINDOW") << u"delete"_s;
    QTest::newRow("the close key") << u"alt+F4"_s;
    QTest::newRow("a pager") << u"wmctrl"_s;
}

void WindowManager::closeRequestOnBox()
{
    // Sent straight to it, or through the window manager, which must allow
    // it: the box hides, and the next About shows the same window.
    QFETCH(QString, how);
    QVERIFY2(!openBox().isEmpty(), qPrintable(m_session->error()));
    const auto allowed = m_session->atoms(m_box, u"_NET_WM_ALLOWED_ACTIONS"_s);
    QVERIFY2(allowed, qPrintable(m_session->error()));
    QVERIFY2(allowed->contains(u"_NET_WM_ACTION_CLOSE"_s), qPrintable(allowed->join(u", "_s)));
    if (how == u"delete"_s) {
        QVERIFY2(m_session->close(m_box), qPrintable(m_session->error()));
    } else if (how == u"wmctrl"_s) {
        const auto sent = m_session->run(u"wmctrl"_s, {u"-i"_s, u"-c"_s, QString::number(m_box)});
        QVERIFY2(sent && sent->status == 0, qPrintable(m_session->error()));
    } else {
        // To whichever window has the keyboard, as a user would press it: the box.
        QVERIFY2(m_session->type(how), qPrintable(m_session->error()));
    }
    QVERIFY2(m_session->waitForViewable(m_box, false), qPrintable(m_session->error()));
    QVERIFY2(!openBox().isEmpty(), qPrintable(m_session->error()));
    QList<WindowId> managed = m_session->clientWindows();
    std::sort(managed.begin(), managed.end());
    QCOMPARE(managed, (QList<WindowId>{std::min(m_main, m_box), std::max(m_main, m_box)}));
    QVERIFY2(hideBox(), qPrintable(m_session->error()));
}

void WindowManager::okThenAboutInOneBurst()
{
    QVERIFY2(!openBox().isEmpty(), qPrintable(m_session->error()));
    const int maps = m_session->timesMapped(m_box);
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
    const auto sent = m_session->run(u"xdotool"_s, burst);
    QVERIFY2(sent && sent->status == 0, qPrintable(m_session->error()));
    QDeadlineTimer deadline(Patience);
    while (m_session->timesMapped(m_box) == maps) {
        QVERIFY2(!deadline.hasExpired(), qPrintable(u"the box did not show again: "_s + m_session->programOutput()));
        QTest::qWait(50);
    }
    QVERIFY2(m_session->waitForViewable(m_box, true), qPrintable(m_session->error()));
    QVERIFY2(hideBox(), qPrintable(m_session->error()));
    QVERIFY(m_session->isRunning());
}

QTEST_GUILESS_MAIN(WindowManager)
#include "e2e_desktop.moc"
