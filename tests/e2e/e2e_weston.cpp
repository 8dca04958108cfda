// SPDX-License-Identifier: MIT
// The windows as a native Wayland client of weston, nested in Xvfb: input
// through the X server, pixels from its screen, and what the program asks of
// the compositor, and hears back, from its protocol log (WAYLAND_DEBUG=client).
#include "colours.h"
#include "fixture.h"
#include "places.h"
#include "testdata.h"

#include <QRegularExpression>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

using namespace e2e;
using namespace places;

const QSize BoxSize = pixels(about::ClientArea).size();
// On weston's bare background, away from where it puts the windows: the
// pointer waits there while the screen is read, so neither weston's pointer
// nor a hovered button's look is in the picture.
constexpr QPoint Background{3, 3};

QRect boxColourArea(const QImage& shot)
{
    return colourArea(shot, colours::AboutFace);
}

// The things drawn on a title bar between two columns, as spans of columns:
// a column holds something where, inside the bar's edges, it differs from the
// bar's own shading, read in a column that holds nothing.
QList<QRect> drawnOnBar(const QImage& shot, QRect bar, int plainColumn, int from, int to)
{
    constexpr int Edge = 2;
    QList<QRect> found;
    for (int x = from; x < to; ++x) {
        bool drawn = false;
        for (int y = bar.top() + Edge; y <= bar.bottom() - Edge && !drawn; ++y)
            drawn = shot.pixel(x, y) != shot.pixel(plainColumn, y);
        if (!drawn)
            continue;
        if (!found.isEmpty() && found.last().right() == x - 1)
            found.last().setRight(x);
        else
            found.append(QRect(x, bar.top(), 1, bar.height()));
    }
    return found;
}

// A line of the protocol log: "[12.345]  -> xdg_toplevel@20.unset_maximized()"
// for a request, the same without the arrow for an event.
QString ask(const QString& call)
{
    return uR"(-> %1)"_s.arg(call);
}
QString told(const QString& call)
{
    return uR"(\] %1)"_s.arg(call);
}

// The last match that starts before the end given.
QRegularExpressionMatch lastMatch(const QString& pattern, const QString& text, qsizetype before = -1)
{
    QRegularExpressionMatch last;
    for (auto it = QRegularExpression(pattern).globalMatch(text); it.hasNext();) {
        const auto match = it.next();
        if (before >= 0 && match.capturedStart() >= before)
            break;
        last = match;
    }
    return last;
}

enum class Action { Maximize, FullScreen, Resize };

} // namespace

class Weston : public Fixture {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanup();
    void mainWindowFrame();
    void titleBarMovesWindow();
    void stateRequestsRefused_data();
    void stateRequestsRefused();
    void boxSurface();
    void escapeHidesTheSameBox();
    void okThenAboutInOneBurst();
    void minimizeButton();
    void closeButtonEndsProgram();

private:
    QString log() { return m_session->program().output(); }
    // For failure messages: the end of what the program wrote besides its
    // protocol log, such as Qt's warnings and a sanitizer's report, and any
    // protocol error it was told.
    QString said();
    // The first match of the pattern in the log from the mark on, once it has come.
    QRegularExpressionMatch waitFor(const QString& pattern, qsizetype mark);
    // Parks the pointer and gives what check finds wrong with the settled
    // screen, and so the empty text once all is well.
    QString look(const Pictures::Check& check);
    // Where the main window's client area is now, once still.
    std::optional<QRect> mainWindow();
    // Presses the button at from, holding the key if one is named, moves to
    // to in two steps and lets go; waits after the press until the log
    // matches the pattern, if one is given. What went wrong, or the empty text.
    QString drag(QPoint from, QPoint to, int button, const QString& held = {}, const QString& until = {});
    QString openBox(QRect& box);
    QString hideBox();
    // The surface of the xdg_toplevel, its xdg_surface and wl_surface.
    struct Surface {
        QString toplevel, xdgSurface, surface;
    };
    std::optional<Surface> surfaceOf(const QString& toplevel);

    Surface m_surface;          // the main window's
    int m_bar = 0;              // the title bar's height
    QPoint m_minimize, m_close; // the bar's buttons, from the client area's corner
    bool m_boxShown = false;
};

QString Weston::said()
{
    static const QRegularExpression protocol(uR"(^\[ *\d+\.\d+\] (?!.*\.error\().*\n?)"_s,
                                             QRegularExpression::MultilineOption);
    const QString text = log().remove(protocol);
    // A sanitizer's report from its start, where it names the cause.
    const qsizetype report = text.indexOf(u"ERROR: "_s);
    return report >= 0 ? text.mid(report) : text.right(800);
}

QRegularExpressionMatch Weston::waitFor(const QString& pattern, qsizetype mark)
{
    const QRegularExpression expression(pattern);
    QDeadlineTimer deadline(Patience);
    for (;;) {
        auto match = expression.match(log(), mark);
        if (match.hasMatch() || deadline.hasExpired() || !m_session->program().isRunning())
            return match;
        QTest::qWait(50);
    }
}

QString Weston::look(const Pictures::Check& check)
{
    if (!m_session->input().moveMouse(m_session->server().rootWindow(), Background))
        return m_session->error();
    return m_session->pictures().waitForLook(QRect(QPoint(), m_session->server().screenSize()), check);
}

std::optional<QRect> Weston::mainWindow()
{
    std::optional<QRect> found;
    const QString wrong = look([&](const QImage& shot) {
        found = findMainWindow(shot);
        return found ? QString() : u"no main window on the screen"_s;
    });
    return wrong.isEmpty() ? found : std::nullopt;
}

std::optional<Weston::Surface> Weston::surfaceOf(const QString& toplevel)
{
    // Its latest making: ids are used again once freed.
    const QString text = log();
    const auto role = lastMatch(uR"(xdg_surface@(\d+)\.get_toplevel\(new id xdg_toplevel@%1\))"_s.arg(toplevel), text);
    if (!role.hasMatch())
        return std::nullopt;
    const auto shell = lastMatch(uR"(get_xdg_surface\(new id xdg_surface@%1, wl_surface@(\d+)\))"_s.arg(
                                     role.captured(1)),
                                 text, role.capturedStart());
    if (!shell.hasMatch())
        return std::nullopt;
    return Surface{toplevel, role.captured(1), shell.captured(1)};
}

QString Weston::drag(QPoint from, QPoint to, int button, const QString& held, const QString& until)
{
    auto xdotool = [&](const QStringList& args) {
        const auto sent = m_session->server().run(u"xdotool"_s, args);
        return sent && sent->status == 0;
    };
    auto moveTo = [](QPoint p) {
        return QStringList{u"mousemove"_s, u"--sync"_s, QString::number(p.x()), QString::number(p.y())};
    };
    const QStringList press = held.isEmpty() ? QStringList() : QStringList{u"keydown"_s, held};
    const QStringList release = held.isEmpty() ? QStringList() : QStringList{u"keyup"_s, held};
    const qsizetype mark = log().size();
    if (!xdotool(moveTo(from) + press + QStringList{u"mousedown"_s, QString::number(button)}))
        return m_session->error();
    const bool taken = until.isEmpty() || waitFor(until, mark).hasMatch();
    if (!xdotool(moveTo(from + (to - from) / 2) + moveTo(to) + QStringList{u"mouseup"_s, QString::number(button)}
                 + release))
        return m_session->error();
    return taken ? QString() : u"no match in the log for "_s + until;
}

QString Weston::openBox(QRect& box)
{
    // Drawn inside the main window: no toplevel of its own.
    if (!m_session->input().click(m_session->server().rootWindow(), m_client.topLeft() + pixels(About).center()))
        return m_session->error();
    m_boxShown = true;
    return look([&](const QImage& shot) {
        box = boxColourArea(shot);
        return box.size() == BoxSize ? QString()
                                     : u"the box's colour covers %1x%2"_s.arg(box.width()).arg(box.height());
    });
}

QString Weston::hideBox()
{
    if (!m_session->input().type(u"Escape"_s))
        return m_session->error();
    QString wrong = look(
        [](const QImage& shot) { return boxColourArea(shot).isEmpty() ? QString() : u"the box is still seen"_s; });
    m_boxShown = !wrong.isEmpty();
    return wrong;
}

void Weston::initTestCase()
{
    const QString started = startProgram(QByteArray::fromStdString(testdata::oneCiv()),
                                         {.desktop = Desktop::Weston, .environment = {u"WAYLAND_DEBUG=client"_s}});
    QVERIFY2(started.isEmpty(), qPrintable(started));
    const auto titled = waitFor(ask(uR"(xdg_toplevel@(\d+)\.set_title\("Velmora Civs"\))"_s), 0);
    QVERIFY2(titled.hasMatch(), qPrintable(u"not a native Wayland client: "_s + said()));
    const auto main = surfaceOf(titled.captured(1));
    QVERIFY2(main, "the main window's toplevel has no surface in the log");
    m_surface = *main;
    const auto client = mainWindow();
    QVERIFY2(client, qPrintable(m_session->error()));
    m_client = *client;
}

void Weston::cleanup()
{
    // A check that failed with the box shown leaves the main window blocked.
    if (m_boxShown && m_session->program().isRunning())
        hideBox();
}

void Weston::mainWindowFrame()
{
    // The surface is the client area and the program's own title bar above
    // it: nothing drawn around them, so Qt draws no frame of its own.
    const auto geometry = lastMatch(uR"(xdg_surface@%1\.set_window_geometry\(0, 0, (\d+), (\d+)\))"_s.arg(
                                        m_surface.xdgSurface),
                                    log());
    QVERIFY2(geometry.hasMatch(), "the main window sets no window geometry");
    QCOMPARE(geometry.captured(1).toInt(), m_client.width());
    m_bar = geometry.captured(2).toInt() - m_client.height();
    QVERIFY2(m_bar >= 16, qPrintable(u"a title bar of %1 pixels"_s.arg(m_bar)));

    // On the bar: the icon at the left, the title in the middle, and at the
    // right two buttons, minimize and close; no maximize.
    QList<QRect> icon, title, buttons;
    const QRect bar(m_client.left(), m_client.top() - m_bar, m_client.width(), m_bar);
    const QString drawn = look([&](const QImage& shot) {
        // Between the title, some 80 pixels in the middle, and the buttons.
        const int plain = bar.left() + bar.width() * 2 / 3;
        // The bar's outermost columns are its edge.
        icon = drawnOnBar(shot, bar, plain, bar.left() + 3, bar.left() + bar.width() / 4);
        title = drawnOnBar(shot, bar, plain, bar.left() + bar.width() / 4, plain);
        buttons = drawnOnBar(shot, bar, plain, plain, bar.right() - 2);
        return icon.size() == 1 && !title.isEmpty() && buttons.size() == 2
            ? QString()
            : u"on the bar: %1 things where the icon is, %2 where the title is, %3 buttons"_s.arg(icon.size())
                  .arg(title.size())
                  .arg(buttons.size());
    });
    QVERIFY2(drawn.isEmpty(), qPrintable(drawn));
    const QPoint corner = m_client.topLeft();
    m_minimize = buttons[0].center() - corner;
    m_close = buttons[1].center() - corner;
}

void Weston::titleBarMovesWindow()
{
    // Dragged by its bar, through weston: the window follows the pointer
    // once weston has taken the move over, which it shows by taking the
    // pointer from the window, as a hand's pace gives it time to.
    QVERIFY(m_bar > 0);
    const QPoint from = m_client.topLeft() + QPoint(m_client.width() / 6, -m_bar / 2);
    const QPoint by(40, 30);
    const QString failed = drag(from, from + by, 1, {},
                                ask(uR"(xdg_toplevel@%1\.move\([\s\S]*\] wl_pointer@\d+\.leave\()"_s.arg(
                                    m_surface.toplevel)));
    QVERIFY2(failed.isEmpty(), qPrintable(failed));
    const QRect moved = m_client.translated(by);
    const QString wrong = look([&](const QImage& shot) {
        const auto now = findMainWindow(shot);
        return now == moved ? QString()
                            : u"the client area is at %1,%2"_s.arg(now ? now->x() : -1).arg(now ? now->y() : -1);
    });
    QVERIFY2(wrong.isEmpty(), qPrintable(wrong));
    m_client = moved;
}

void Weston::stateRequestsRefused_data()
{
    // weston's own shortcuts, which heed no size hints: the window takes the
    // size that comes with the state, asks to be normal again (the answer),
    // and ends as it was; an interactive resize it gives back.
    QTest::addColumn<bool>("box");
    QTest::addColumn<Action>("action");
    QTest::addColumn<QString>("answer");
    for (bool box : {false, true}) {
        const char* window = box ? "box" : "main window";
        QTest::addRow("%s: maximize", window) << box << Action::Maximize << u"unset_maximized"_s;
        QTest::addRow("%s: full screen", window) << box << Action::FullScreen << u"unset_fullscreen"_s;
        QTest::addRow("%s: resize", window) << box << Action::Resize << QString();
    }
}

void Weston::stateRequestsRefused()
{
    QFETCH(bool, box);
    QFETCH(Action, action);
    QFETCH(QString, answer);
    QRect before = m_client;
    if (box) {
        const QString failed = openBox(before);
        QVERIFY2(failed.isEmpty(), qPrintable(failed));
    }
    // With the box, weston acts on the main window, which the box is drawn in.
    const QString toplevel = m_surface.toplevel;
    const QSize own = m_client.size() + QSize(0, m_bar);
    const qsizetype mark = log().size();
    switch (action) {
    case Action::Maximize:
        QVERIFY2(m_session->input().type(u"super+shift+m"_s), qPrintable(m_session->error()));
        break;
    case Action::FullScreen:
        QVERIFY2(m_session->input().type(u"super+shift+f"_s), qPrintable(m_session->error()));
        break;
    case Action::Resize: {
        // Super and the right button, from the lower right of the window.
        const QPoint from = m_client.center() + QPoint(m_client.width() / 4, m_client.height() / 4);
        const QString failed = drag(from, from + QPoint(60, 40), 3, u"super"_s);
        QVERIFY2(failed.isEmpty(), qPrintable(failed));
        break;
    }
    }
    // weston gave the window another size, so it did ask.
    const auto given = QRegularExpression(told(uR"(xdg_toplevel@%1\.configure\((\d+), (\d+), )"_s.arg(toplevel)));
    QDeadlineTimer deadline(Patience);
    for (bool asked = false; !asked;) {
        for (auto it = given.globalMatch(log(), mark); it.hasNext();) {
            const auto match = it.next();
            const QSize size(match.captured(1).toInt(), match.captured(2).toInt());
            asked = asked || (!size.isEmpty() && size != own);
        }
        QVERIFY2(asked || !deadline.hasExpired(), qPrintable(u"weston gave no other size: "_s + log().mid(mark)));
        QVERIFY2(m_session->program().isRunning(), qPrintable(said()));
        QTest::qWait(50);
    }
    if (!answer.isEmpty()) {
        QVERIFY2(waitFor(ask(uR"(xdg_toplevel@%1\.%2\(\))"_s.arg(toplevel, answer)), mark).hasMatch(),
                 qPrintable(u"no %1: "_s.arg(answer) + said()));
    }
    const QString changed = look([&](const QImage& shot) {
        const std::optional<QRect> now = box ? std::optional(boxColourArea(shot)) : findMainWindow(shot);
        return now == before ? QString()
                             : u"%1x%2 at %3,%4"_s.arg(now ? now->width() : 0)
                                   .arg(now ? now->height() : 0)
                                   .arg(now ? now->x() : 0)
                                   .arg(now ? now->y() : 0);
    });
    QVERIFY2(m_session->program().isRunning(), qPrintable(u"the program ended: "_s + said()));
    QVERIFY2(changed.isEmpty(), qPrintable(changed));
    if (box) {
        const QString failed = hideBox();
        QVERIFY2(failed.isEmpty(), qPrintable(failed));
    }
}

void Weston::boxSurface()
{
    // Drawn inside the main window's surface, centred over its client area:
    // no toplevel of its own that weston could place apart or lose.
    const qsizetype toplevels = log().count(u".get_toplevel("_s);
    QRect box;
    const QString failed = openBox(box);
    QVERIFY2(failed.isEmpty(), qPrintable(failed));
    QCOMPARE(log().count(u".get_toplevel("_s), toplevels);
    QRect centred(QPoint(), BoxSize);
    centred.moveCenter(m_client.center());
    QCOMPARE(box, centred);
    const QString hidden = hideBox();
    QVERIFY2(hidden.isEmpty(), qPrintable(hidden));
}

void Weston::escapeHidesTheSameBox()
{
    // Hidden by Esc, then shown again by About: the same box, pixel for pixel.
    QRect first;
    QString failed = openBox(first);
    QVERIFY2(failed.isEmpty(), qPrintable(failed));
    const QImage firstLook = m_session->pictures().screenshot().copy(first);
    failed = hideBox();
    QVERIFY2(failed.isEmpty(), qPrintable(failed));
    QRect again;
    failed = openBox(again);
    QVERIFY2(failed.isEmpty(), qPrintable(failed));
    QVERIFY(!firstLook.isNull());
    QVERIFY2(m_session->pictures().screenshot().copy(again) == firstLook, "the box looks different the second time");
    failed = hideBox();
    QVERIFY2(failed.isEmpty(), qPrintable(failed));
}

void Weston::okThenAboutInOneBurst()
{
    // One xdotool run: the About click follows OK's at once.
    QRect box;
    QString failed = openBox(box);
    QVERIFY2(failed.isEmpty(), qPrintable(failed));
    const QRect about = pixels(About).translated(m_client.topLeft());
    QVERIFY2(!about.intersects(box), "the box covers About");
    const qsizetype mark = log().size();
    const QPoint ok = box.topLeft() + pixels(about::Command1).center(),
                 aboutButton = m_client.topLeft() + pixels(About).center();
    const auto sent = m_session->server().run(u"xdotool"_s,
                                              {u"mousemove"_s, QString::number(ok.x()), QString::number(ok.y()),
                                               u"click"_s, u"1"_s, u"mousemove"_s, QString::number(aboutButton.x()),
                                               QString::number(aboutButton.y()), u"click"_s, u"1"_s});
    QVERIFY2(sent && sent->status == 0, qPrintable(m_session->error()));
    // OK hid it, as the main window drew the box's place anew; had OK
    // not acted, the About click would have met the veil, and nothing
    // would have been drawn there.
    const QRect place = box.translated(-m_client.topLeft() + QPoint(0, m_bar));
    const QRegularExpression damage(
        uR"(wl_surface@%1\.damage(?:_buffer)?\((\d+), (\d+), (\d+), (\d+)\))"_s.arg(m_surface.surface));
    QDeadlineTimer deadline(Patience);
    for (bool redrawn = false; !redrawn;) {
        for (auto it = damage.globalMatch(log(), mark); it.hasNext();) {
            const auto match = it.next();
            redrawn = redrawn
                || QRect(match.captured(1).toInt(), match.captured(2).toInt(), match.captured(3).toInt(),
                         match.captured(4).toInt())
                       .contains(place);
        }
        QVERIFY2(redrawn || !deadline.hasExpired(), "OK did not hide the box");
        QTest::qWait(50);
    }
    failed = look([](const QImage& shot) {
        return boxColourArea(shot).size() == BoxSize ? QString() : u"no box on the screen"_s;
    });
    QVERIFY2(failed.isEmpty(), qPrintable(failed));
    failed = hideBox();
    QVERIFY2(failed.isEmpty(), qPrintable(failed));
    QVERIFY2(!log().contains(u"Recursive"_s), qPrintable(said()));
    const auto client = mainWindow();
    QVERIFY2(client == m_client, "the main window is not where it was moved to");
}

void Weston::minimizeButton()
{
    // Minimized by its button, and back by weston's window switcher, as it was.
    QVERIFY(!m_minimize.isNull());
    const qsizetype mark = log().size();
    QVERIFY2(m_session->input().click(m_session->server().rootWindow(), m_client.topLeft() + m_minimize),
             qPrintable(m_session->error()));
    QVERIFY2(waitFor(ask(uR"(xdg_toplevel@%1\.set_minimized\(\))"_s.arg(m_surface.toplevel)), mark).hasMatch(),
             "the window did not ask to be minimized");
    QString wrong = look(
        [](const QImage& shot) { return findMainWindow(shot) ? u"the main window is still seen"_s : QString(); });
    QVERIFY2(wrong.isEmpty(), qPrintable(wrong));
    QVERIFY2(m_session->input().type(u"super+Tab"_s), qPrintable(m_session->error()));
    wrong = look([&](const QImage& shot) {
        return findMainWindow(shot) == m_client ? QString() : u"the main window is not back where it was"_s;
    });
    QVERIFY2(wrong.isEmpty(), qPrintable(wrong));
}

void Weston::closeButtonEndsProgram()
{
    QVERIFY(!m_close.isNull());
    QVERIFY2(m_session->input().click(m_session->server().rootWindow(), m_client.topLeft() + m_close),
             qPrintable(m_session->error()));
    const auto status = m_session->program().waitForExit();
    QVERIFY2(status, qPrintable(m_session->error()));
    QVERIFY2(*status == 0, qPrintable(u"status %1: "_s.arg(*status) + said()));
}

QTEST_GUILESS_MAIN(Weston)
#include "e2e_weston.moc"
