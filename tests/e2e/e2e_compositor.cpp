// SPDX-License-Identifier: MIT
// The windows under a Wayland compositor nested in Xvfb (VELMORA_DESKTOP):
// sway, cage, KWin and Mutter with the program as a Wayland client, and KWin
// and Mutter with XWayland, where it runs on X11 as on those desktops. One
// compositor for the whole table: the box's place, what a click, a key or
// the compositor does to it, the fixed size, and an idle program.
#include "colours.h"
#include "fixture.h"
#include "places.h"
#include "testdata.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTemporaryFile>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

using namespace e2e;
using namespace places;

constexpr Desktop Tested = Desktop::VELMORA_DESKTOP;
constexpr bool OnX11 = Tested == Desktop::KWinXWayland || Tested == Desktop::MutterXWayland;
constexpr bool UnderKWin = Tested == Desktop::KWinWayland || Tested == Desktop::KWinXWayland;
// Where the pointer waits while the screen is read: the compositor's bare
// background, away from where the windows lie.
constexpr QPoint Background{3, 760};

enum class Check { Place, ClickThenEscape, AccessKeyBeneath, CloseKey, Minimized, FixedSize, Idle };

// The key that asks the compositor to close the active window; none in cage.
QString closeKey()
{
    const char16_t* keys = traitsOf(Tested).closeKey;
    return keys ? QString::fromUtf16(keys) : QString();
}

// Whether sway's tree holds the main window as a floating window.
bool floatingInSway(const QJsonObject& node)
{
    if (node.value(u"name"_s).toString() == u"Velmora Civs"_s)
        return node.value(u"type"_s).toString() == u"floating_con"_s;
    for (const char* children : {"nodes", "floating_nodes"}) {
        for (const auto& child : node.value(QLatin1StringView(children)).toArray()) {
            if (floatingInSway(child.toObject()))
                return true;
        }
    }
    return false;
}

QString at(QRect r)
{
    return u"%1x%2 at %3,%4"_s.arg(r.width()).arg(r.height()).arg(r.x()).arg(r.y());
}

} // namespace

class Compositor : public Fixture {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanup();
    void checks_data();
    void checks();

private:
    QString look(const Pictures::Check& check);
    // Clicks About and waits until the box shows; what went wrong, or the empty text.
    QString openBox();
    QString hideBox(const QString& keys = u"Escape"_s);
    QString boxGone();
    QString boxShows(); // where it showed
    // Runs a script in KWin, over its D-Bus interface; what it printed.
    std::optional<QString> kwinScript(const QString& code);
    // The box's X11 window, once it has shown.
    WindowId boxWindow();

    QString place();
    QString clickThenEscape();
    QString accessKeyBeneath();
    QString closeKeyRefused();
    QString minimized();
    QString fixedSize();
    QString idle();

    QRect m_box; // the box's, while it shows
    bool m_boxShown = false;
};

QString Compositor::look(const Pictures::Check& check)
{
    if (!m_session->input().moveMouse(m_session->server().rootWindow(), Background))
        return m_session->error();
    return m_session->pictures().waitForLook(QRect(QPoint(), m_session->server().screenSize()), check);
}

void Compositor::initTestCase()
{
    // As a Wayland client it tells its requests, which show that it is one.
    const QStringList debug = OnX11 ? QStringList() : QStringList{u"WAYLAND_DEBUG=client"_s};
    const QString started = startProgram(QByteArray::fromStdString(testdata::oneCiv()),
                                         {.desktop = Tested, .environment = debug});
    QVERIFY2(started.isEmpty(), qPrintable(started));
    const QString found = look([&](const QImage& shot) {
        const auto client = findMainWindow(shot);
        m_client = client.value_or(QRect());
        return client ? QString() : u"no main window on the screen: "_s + m_session->program().output().right(800);
    });
    QVERIFY2(found.isEmpty(), qPrintable(found));
    if (OnX11) {
        // On X11 through XWayland, as a desktop with both displays has it.
        const auto search = m_session->desktop().runOnClientDisplay(u"xdotool"_s,
                                                                    {u"search"_s, u"--name"_s, u"^Velmora Civs$"_s});
        QVERIFY2(search && search->status == 0, "no X11 window of the program on XWayland's display");
        m_main = search->output.split('\n').first().trimmed().toUInt();
    } else {
        QVERIFY2(m_session->program().output().contains(u"xdg_toplevel"_s), "not a Wayland client");
    }
}

void Compositor::cleanup()
{
    if (m_boxShown && m_session->program().isRunning())
        hideBox();
}

QString Compositor::openBox()
{
    if (!m_session->input().click(m_session->server().rootWindow(), m_client.topLeft() + pixels(About).center()))
        return m_session->error();
    m_boxShown = true;
    return look([&](const QImage& shot) {
        m_box = colourArea(shot, colours::AboutFace);
        return m_box.size() == pixels(about::ClientArea).size() ? QString() : u"the box's colour covers "_s + at(m_box);
    });
}

QString Compositor::boxGone()
{
    return look([](const QImage& shot) {
        return colourArea(shot, colours::AboutFace).isEmpty() ? QString() : u"the box is still seen"_s;
    });
}

QString Compositor::boxShows()
{
    return look([&](const QImage& shot) {
        const QRect now = colourArea(shot, colours::AboutFace);
        return now == m_box ? QString() : u"the box's colour covers "_s + at(now) + u", not "_s + at(m_box);
    });
}

QString Compositor::hideBox(const QString& keys)
{
    if (!m_session->input().type(keys))
        return m_session->error();
    QString gone = boxGone();
    m_boxShown = !gone.isEmpty();
    return gone;
}

std::optional<QString> Compositor::kwinScript(const QString& code)
{
    QTemporaryFile script(QDir::tempPath() + u"/velmora-kwin-XXXXXX.js"_s);
    if (!script.open() || script.write(code.toUtf8()) < 0 || !script.flush())
        return std::nullopt;
    script.setPermissions(script.permissions() | QFileDevice::ReadOther);
    const auto loaded = m_session->desktop().runTool(u"dbus-send"_s,
                                                     {u"--session"_s, u"--print-reply"_s, u"--dest=org.kde.KWin"_s,
                                                      u"/Scripting"_s, u"org.kde.kwin.Scripting.loadScript"_s,
                                                      u"string:"_s + script.fileName()});
    if (!loaded || loaded->status != 0)
        return std::nullopt;
    // Loaded scripts run once started.
    const qsizetype before = m_session->desktop().output().count(u"velmora: done"_s);
    const auto ran = m_session->desktop().runTool(u"dbus-send"_s,
                                                  {u"--session"_s, u"--print-reply"_s, u"--dest=org.kde.KWin"_s,
                                                   u"/Scripting"_s, u"org.kde.kwin.Scripting.start"_s});
    if (!ran || ran->status != 0)
        return std::nullopt;
    // What it prints comes to KWin's log; a script ends with a line "done".
    QDeadlineTimer deadline(Patience);
    while (!deadline.hasExpired()) {
        const QString log = m_session->desktop().output();
        if (log.count(u"velmora: done"_s) > before)
            return log.mid(log.lastIndexOf(u"velmora: done"_s, log.lastIndexOf(u"velmora: done"_s) - 1) + 1);
        QTest::qWait(50);
    }
    return std::nullopt;
}

WindowId Compositor::boxWindow()
{
    const auto windows = m_session->desktop().runOnClientDisplay(u"xdotool"_s,
                                                                 {u"search"_s, u"--onlyvisible"_s, u"--class"_s,
                                                                  u"velmora-civs"_s});
    if (!windows)
        return 0;
    for (const QByteArray& id : windows->output.split('\n')) {
        const WindowId window = id.trimmed().toUInt();
        if (window && window != m_main)
            return window;
    }
    return 0;
}

void Compositor::checks_data()
{
    QTest::addColumn<Check>("check");
    QTest::newRow("the box's place") << Check::Place;
    QTest::newRow("a click on the main window, then Esc") << Check::ClickThenEscape;
    QTest::newRow("an access key of the main window") << Check::AccessKeyBeneath;
    QTest::newRow("the compositor's close key") << Check::CloseKey;
    QTest::newRow("minimized while the box shows") << Check::Minimized;
    QTest::newRow("fixed size") << Check::FixedSize;
    QTest::newRow("idle for 5 s") << Check::Idle;
}

void Compositor::checks()
{
    QFETCH(Check, check);
    QString wrong;
    switch (check) {
    case Check::Place:
        wrong = place();
        break;
    case Check::ClickThenEscape:
        wrong = clickThenEscape();
        break;
    case Check::AccessKeyBeneath:
        wrong = accessKeyBeneath();
        break;
    case Check::CloseKey:
        if (closeKey().isEmpty())
            QSKIP("cage has no key to close a window");
        wrong = closeKeyRefused();
        break;
    case Check::Minimized:
        if (Tested == Desktop::Sway || Tested == Desktop::Cage)
            QSKIP("the compositor cannot minimize a window");
        if (Tested == Desktop::MutterWayland)
            QSKIP("Mutter alone has no way to bring a minimized window back");
        wrong = minimized();
        break;
    case Check::FixedSize:
        wrong = fixedSize();
        break;
    case Check::Idle:
        wrong = idle();
        break;
    }
    QVERIFY2(m_session->program().isRunning(),
             qPrintable(u"the program ended: "_s + m_session->program().output().right(800)));
    QVERIFY2(wrong.isEmpty(), qPrintable(wrong));
}

QString Compositor::place()
{
    // Centred: over the main window's client area on Wayland, on the screen on X11.
    if (QString failed = openBox(); !failed.isEmpty())
        return failed;
    QRect centred(QPoint(), m_box.size());
    centred.moveCenter(OnX11 ? QRect(QPoint(), m_session->server().screenSize()).center() : m_client.center());
    const QPoint off = m_box.topLeft() - centred.topLeft();
    if (std::abs(off.x()) > 1 || std::abs(off.y()) > 1)
        return u"the box is %1, not centred at %2,%3"_s.arg(at(m_box)).arg(centred.x()).arg(centred.y());
    if (!OnX11) {
        // Inside the main window's surface: no window of its own that a
        // compositor could lose or place apart.
        const qsizetype toplevels = m_session->program().output().count(u".get_toplevel("_s);
        if (toplevels != 1)
            return u"%1 xdg_toplevels, not only the main window's"_s.arg(toplevels);
    }
    return hideBox();
}

QString Compositor::clickThenEscape()
{
    // The click takes no keyboard from the box, and selects nothing.
    if (QString failed = openBox(); !failed.isEmpty())
        return failed;
    const QPoint civ = m_client.topLeft() + pixels(civPlace(0)).center();
    if (m_box.contains(civ))
        return u"the box covers the civilization button"_s;
    if (!m_session->input().click(m_session->server().rootWindow(), civ))
        return m_session->error();
    if (QString failed = hideBox(); !failed.isEmpty())
        return u"after a click on the main window: "_s + failed;
    const QRect skills = pixels(Skills).translated(m_client.topLeft()).adjusted(4, 4, -4, -4);
    return look([&](const QImage& shot) {
        return colourArea(shot.copy(skills), colours::White).size() == skills.size()
            ? QString()
            : u"the click selected a civilization"_s;
    });
}

QString Compositor::accessKeyBeneath()
{
    // Alt+A, About's key, does nothing while the box shows: Esc hides the box for good.
    if (QString failed = openBox(); !failed.isEmpty())
        return failed;
    if (QString failed = hideBox(u"alt+a Escape"_s); !failed.isEmpty())
        return failed;
    QTest::qWait(500);
    return boxGone();
}

QString Compositor::closeKeyRefused()
{
    // The key reaches the window that has the keyboard; while the box shows,
    // the main window is not closed by it, and the box keeps showing.
    if (QString failed = openBox(); !failed.isEmpty())
        return failed;
    if (!m_session->input().type(closeKey()))
        return m_session->error();
    if (OnX11) {
        // The box's own close, which the window manager now offers.
        return boxGone();
    }
    QTest::qWait(1000);
    if (!m_session->program().isRunning())
        return u"the close key ended the program"_s;
    if (QString failed = boxShows(); !failed.isEmpty())
        return u"after the close key: "_s + failed;
    return hideBox();
}

QString Compositor::minimized()
{
    if (QString failed = openBox(); !failed.isEmpty())
        return failed;
    if (OnX11) {
        // The box itself, as a window manager's menu may still offer: it
        // comes back, with the keyboard.
        const WindowId box = boxWindow();
        if (!box)
            return u"the box has no X11 window"_s;
        const auto sent = m_session->desktop().runOnClientDisplay(u"xdotool"_s,
                                                                  {u"windowminimize"_s, QString::number(box)});
        if (!sent || sent->status != 0)
            return m_session->error();
        QTest::qWait(500);
        if (QString failed = boxShows(); !failed.isEmpty())
            return u"the minimized box did not come back: "_s + failed;
        return hideBox();
    }
    // The window the box is drawn in goes, and comes back with the box as it was.
    // Brought back as a task bar does, which also activates it.
    const QString each = u"for (const c of workspace.clientList()) if (c.caption == 'Velmora Civs') {"
                         u" c.minimized = %1; if (!c.minimized) workspace.activeClient = c; }"
                         u"print('velmora: done');"_s;
    if (!kwinScript(each.arg(u"true"_s)))
        return u"KWin ran no script: "_s + m_session->desktop().output().right(800);
    if (QString failed = boxGone(); !failed.isEmpty())
        return u"not minimized: "_s + failed;
    if (!kwinScript(each.arg(u"false"_s)))
        return u"KWin ran no script"_s;
    if (QString failed = boxShows(); !failed.isEmpty())
        return u"back from minimized: "_s + failed;
    return hideBox();
}

QString Compositor::fixedSize()
{
    const QSize client = pixels(ClientArea).size();
    if (OnX11) {
        const auto hints = m_session->desktop().runOnClientDisplay(u"xprop"_s,
                                                                   {u"-id"_s, QString::number(m_main),
                                                                    u"WM_NORMAL_HINTS"_s});
        const QString text = hints ? QString::fromUtf8(hints->output) : QString();
        for (const QString& bound : {u"minimum"_s, u"maximum"_s}) {
            if (!text.contains(u"%1 size: %2 by %3"_s.arg(bound).arg(client.width()).arg(client.height())))
                return u"no %1 size of %2x%3: "_s.arg(bound).arg(client.width()).arg(client.height()) + text;
        }
    } else {
        // What the compositor was told last: its minimum and maximum, the
        // window with its title bar.
        const QString log = m_session->program().output();
        QSize bounds[2];
        int n = 0;
        for (const QString& bound : {u"min"_s, u"max"_s}) {
            QRegularExpressionMatch last;
            for (const auto& match :
                 QRegularExpression(uR"(-> xdg_toplevel@\d+\.set_%1_size\((\d+), (\d+)\))"_s.arg(bound))
                     .globalMatch(log))
                last = match;
            bounds[n++] = last.hasMatch() ? QSize(last.captured(1).toInt(), last.captured(2).toInt()) : QSize();
        }
        if (bounds[0] != bounds[1] || bounds[0].width() != client.width() || bounds[0].height() <= client.height())
            return u"told a minimum of %1x%2 and a maximum of %3x%4"_s.arg(bounds[0].width())
                .arg(bounds[0].height())
                .arg(bounds[1].width())
                .arg(bounds[1].height());
    }
    if (Tested == Desktop::Sway) {
        const auto tree = m_session->desktop().runTool(u"swaymsg"_s, {u"-t"_s, u"get_tree"_s, u"-r"_s});
        if (!tree || tree->status != 0)
            return u"swaymsg: "_s + m_session->error();
        if (!floatingInSway(QJsonDocument::fromJson(tree->output).object()))
            return u"sway does not float the window"_s;
    }
    if (UnderKWin) {
        const auto printed = kwinScript(
            u"for (const c of workspace.clientList()) if (c.caption == 'Velmora Civs')"
            u" print('velmora: maximizable ' + c.maximizable + ' resizable ' + c.resizeable);"
            u"print('velmora: done');"_s);
        if (!printed || !printed->contains(u"velmora: maximizable false resizable false"_s))
            return u"KWin offers to change its size: "_s + printed.value_or(m_session->desktop().output().right(800));
    }
    if (Tested == Desktop::Cage) {
        // cage maximizes every window: answered once, then the window shows
        // at its own size.
        const qsizetype answers = m_session->program().output().count(u".unset_maximized()"_s);
        if (answers > 1)
            return u"%1 answers to cage's maximized state"_s.arg(answers);
    }
    return {};
}

QString Compositor::idle()
{
    const auto before = m_session->program().cpuSeconds();
    QTest::qWait(5000);
    const auto after = m_session->program().cpuSeconds();
    if (!before || !after)
        return m_session->error();
    return *after - *before < 0.05 ? QString() : u"%1 s of CPU in 5 s idle"_s.arg(*after - *before);
}

QTEST_GUILESS_MAIN(Compositor)
#include "e2e_compositor.moc"
