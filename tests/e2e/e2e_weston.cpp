// The windows as a native Wayland client of weston, nested in Xvfb: input
// through the X server, pixels from its screen, and what the program asks of
// the compositor from its own protocol log (WAYLAND_DEBUG=client).
#include "places.h"
#include "session.h"

#include <QRegularExpression>
#include <QTest>

using namespace Qt::StringLiterals;
using e2e::WindowId;

namespace {

using namespace e2e;

constexpr QSize BoxSize{283, 176};
constexpr Twips Ok{2835, 2175, 1320, 375};
constexpr QRgb BoxColour = 0xFF804040;
constexpr QRgb BottomPanel = 0xFF004000;
// The strip of Frame2 above its first row of boxes and headings.
constexpr int BareRowsOfFrame2 = 120 / 15;
// Qt's own frame on Wayland: 30 pixels of title bar, 3 of border; its
// buttons 18 pixels square, 6 from the top, from the right edge in: close
// 8 in, maximize 5 further, minimize 5 further.
constexpr int TitleBar = 30, Border = 3, ButtonSize = 18, ButtonTop = 6;

QByteArray fixtureData()
{
    QStringList header;
    for (int t = 0; t < TechCount; ++t)
        header << u"Rell%1"_s.arg(t);
    QByteArray data = header.join(u',').toLatin1() + "\r\n";
    data += "Ostmark,";
    for (int t = 0; t < TechCount; ++t)
        data += t % 2 ? "0," : "1,";
    return data + "Moor roads;Bell towers\r\n";
}

// The client area of the main window: the only place on the screen with
// rows of exactly 589 pixels of the bottom panel's green.
std::optional<QRect> findMainWindow(const QImage& shot)
{
    const int width = pixels(ClientArea).width();
    for (int y = 0; y < shot.height(); ++y) {
        int run = 0;
        for (int x = 0; x <= shot.width(); ++x) {
            if (x < shot.width() && shot.pixel(x, y) == BottomPanel) {
                ++run;
                continue;
            }
            if (run == width)
                return QRect(QPoint(x - width, y - pixels(Frame2).top()), pixels(ClientArea).size());
            run = 0;
        }
    }
    return std::nullopt;
}

// Where the box's colour lies on the screen.
QRect boxColourArea(const QImage& shot)
{
    QRect area;
    for (int y = 0; y < shot.height(); ++y) {
        for (int x = 0; x < shot.width(); ++x) {
            if (shot.pixel(x, y) == BoxColour)
                area |= QRect(x, y, 1, 1);
        }
    }
    return area;
}

// Dark pixels, as a button's glyph is drawn.
int darkPixels(const QImage& shot, QRect area)
{
    int n = 0;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x)
            n += qGray(shot.pixel(x, y)) < 100 ? 1 : 0;
    }
    return n;
}

} // namespace

class Weston : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void mainWindowButtons();
    void maximizeRefused();
    void box();
    void okThenAboutInOneBurst();

private:
    QString log() { return m_session->programOutput(); }
    int count(const QString& pattern) { return int(log().count(QRegularExpression(pattern))); }
    // Waits until the log matches the pattern more often than `than` times.
    bool waitForLog(const QString& pattern, int than);
    bool click(QPoint inClient);
    bool openBox();
    bool escape();

    std::unique_ptr<Install> m_install;
    std::unique_ptr<Session> m_session;
    QRect m_client;
};

bool Weston::waitForLog(const QString& pattern, int than)
{
    QDeadlineTimer deadline(Patience);
    while (count(pattern) <= than) {
        if (deadline.hasExpired() || !m_session->isRunning())
            return false;
        QTest::qWait(50);
    }
    return true;
}

bool Weston::click(QPoint inClient)
{
    return m_session->click(m_session->rootWindow(), m_client.topLeft() + inClient);
}

bool Weston::openBox()
{
    // Each showing makes a new toplevel, a child of the main window.
    const int shown = count(uR"(xdg_toplevel@\d+\.set_parent\(xdg_toplevel@)"_s);
    return click(pixels(About).center()) && waitForLog(uR"(xdg_toplevel@\d+\.set_parent\(xdg_toplevel@)"_s, shown);
}

bool Weston::escape()
{
    const int gone = count(uR"(-> xdg_toplevel@\d+\.destroy\(\))"_s);
    // To weston's window, which covers the screen and so has the pointer.
    return m_session->type(u"Escape"_s) && waitForLog(uR"(-> xdg_toplevel@\d+\.destroy\(\))"_s, gone);
}

void Weston::initTestCase()
{
    m_install = std::make_unique<Install>(QStringLiteral(VELMORA_PROGRAM));
    m_session = std::make_unique<Session>(QSize(1024, 768), e2e::Desktop::Weston);
    QVERIFY2(m_session->isReady(), qPrintable(m_session->error()));
    QVERIFY2(m_install->isValid() && m_install->writeFile(u"data.txt"_s, fixtureData()),
             qPrintable(m_install->error()));
    m_session->addEnvironment(u"WAYLAND_DEBUG"_s, u"client"_s);
    QVERIFY2(m_session->start(m_install->program(), m_install->dir()),
             qPrintable(m_session->error()));
    QDeadlineTimer deadline(Patience);
    while (!m_client.isValid()) {
        const QImage shot = m_session->screenshot();
        QVERIFY2(!shot.isNull(), qPrintable(m_session->error()));
        m_client = findMainWindow(shot).value_or(QRect());
        QVERIFY2(m_client.isValid() || !deadline.hasExpired(), "no main window on weston's screen");
        QVERIFY2(m_session->isRunning(), qPrintable(log()));
        QTest::qWait(50);
    }
    QVERIFY2(log().contains(u"xdg_wm_base"_s), "not a native Wayland client");
    QVERIFY2(!m_session->settledScreenshot(m_client).isNull(), qPrintable(m_session->error()));
}

void Weston::mainWindowButtons()
{
    // Minimize and close in Qt's title bar, no maximize.
    const QImage shot = m_session->settledScreenshot(m_client);
    QVERIFY2(!shot.isNull(), qPrintable(m_session->error()));
    const int right = m_client.right() + Border;
    const int top = m_client.top() - TitleBar + ButtonTop;
    auto button = [&](int fromRight) { return QRect(right - fromRight - ButtonSize + 1, top, ButtonSize, ButtonSize); };
    const QRect close = button(8), maximize = button(8 + ButtonSize + 5), minimize = button(8 + 2 * (ButtonSize + 5));
    QVERIFY2(darkPixels(shot, close) > 10, "no close button where Qt draws it");
    QVERIFY2(darkPixels(shot, minimize) > 5, "no minimize button where Qt draws it");
    QEXPECT_FAIL("", "Qt 6.4's Wayland title bar draws a maximize button whatever the window's flags say", Continue);
    QVERIFY2(darkPixels(shot, maximize) == 0, "a maximize button");
}

void Weston::maximizeRefused()
{
    // Qt's maximize button asks the compositor; the window asks to be
    // normal again at once and ends as it was.
    const int asked = count(uR"(-> xdg_toplevel@\d+\.set_maximized\(\))"_s);
    const QPoint maximize(m_client.width() + Border - 8 - ButtonSize - 5 - ButtonSize / 2,
                          -TitleBar + ButtonTop + ButtonSize / 2);
    QVERIFY2(click(maximize), qPrintable(m_session->error()));
    QVERIFY2(waitForLog(uR"(-> xdg_toplevel@\d+\.set_maximized\(\))"_s, asked), qPrintable(m_session->desktopOutput().right(3000)));
    QVERIFY2(waitForLog(uR"(-> xdg_toplevel@\d+\.unset_maximized\(\))"_s, 0), "the window stays maximized");
    const QString moved = m_session->waitForLook(m_client, [&](const QImage& shot) {
        const auto now = findMainWindow(shot);
        return now && *now == m_client ? QString() : u"the main window moved or changed size"_s;
    });
    QVERIFY2(moved.isEmpty(), qPrintable(moved));
}

void Weston::box()
{
    QVERIFY2(openBox(), qPrintable(u"the box did not show: "_s + log()));
    // Its surface is its client area alone: no frame, no title bar.
    const QString text = log();
    const auto parented = QRegularExpression(uR"(xdg_toplevel@(\d+)\.set_parent\(xdg_toplevel@(\d+)\))"_s).match(text);
    QVERIFY(parented.hasMatch());
    const auto main = QRegularExpression(uR"(xdg_toplevel@(\d+)\.set_title\("Velmora Civs"\))"_s).match(text);
    QVERIFY2(main.hasMatch(), "the main window has no title");
    QCOMPARE(parented.captured(2), main.captured(1));
    const auto surface = QRegularExpression(uR"(xdg_surface@(\d+)\.get_toplevel\(new id xdg_toplevel@%1\))"_s
                                                .arg(parented.captured(1)))
                             .match(text);
    QVERIFY(surface.hasMatch());
    const auto geometry = QRegularExpression(uR"(xdg_surface@%1\.set_window_geometry\((\d+), (\d+), (\d+), (\d+)\))"_s
                                                 .arg(surface.captured(1)))
                              .match(text);
    QVERIFY2(geometry.hasMatch(), "the box sets no window geometry");
    QCOMPARE(QRect(geometry.captured(1).toInt(), geometry.captured(2).toInt(), geometry.captured(3).toInt(),
                   geometry.captured(4).toInt()),
             QRect(QPoint(), BoxSize));

    // On the screen: the box's colour over exactly that size.
    const QString drawn = m_session->waitForLook(QRect(QPoint(), m_session->screenSize()), [](const QImage& shot) {
        const QRect area = boxColourArea(shot);
        return area.size() == BoxSize ? QString() : u"the box's colour covers %1x%2"_s.arg(area.width()).arg(area.height());
    });
    QVERIFY2(drawn.isEmpty(), qPrintable(drawn));

    QVERIFY2(escape(), "Esc did not hide the box");
    const QString hidden = m_session->waitForLook(QRect(QPoint(), m_session->screenSize()), [](const QImage& shot) {
        return boxColourArea(shot).isEmpty() ? QString() : u"the box is still seen"_s;
    });
    QVERIFY2(hidden.isEmpty(), qPrintable(hidden));
}

void Weston::okThenAboutInOneBurst()
{
    QVERIFY2(openBox(), qPrintable(u"the box did not show: "_s + log()));
    const QString drawn = m_session->waitForLook(QRect(QPoint(), m_session->screenSize()), [](const QImage& shot) {
        return boxColourArea(shot).size() == BoxSize ? QString() : u"no box"_s;
    });
    QVERIFY2(drawn.isEmpty(), qPrintable(drawn));
    const QRect box = boxColourArea(m_session->screenshot());
    const QPoint ok = box.topLeft() + pixels(Ok).center(), about = m_client.topLeft() + pixels(About).center();
    const int shown = count(uR"(xdg_toplevel@\d+\.set_parent\(xdg_toplevel@)"_s);
    const auto sent = m_session->run(u"xdotool"_s, {u"mousemove"_s, QString::number(ok.x()), QString::number(ok.y()),
                                                    u"click"_s, u"1"_s, u"mousemove"_s, QString::number(about.x()),
                                                    QString::number(about.y()), u"click"_s, u"1"_s});
    QVERIFY2(sent && sent->status == 0, qPrintable(m_session->error()));
    QVERIFY2(waitForLog(uR"(xdg_toplevel@\d+\.set_parent\(xdg_toplevel@)"_s, shown),
             "the box did not show again");
    QVERIFY2(escape(), "Esc did not hide the box");
    QVERIFY(m_session->isRunning());
}

QTEST_GUILESS_MAIN(Weston)
#include "e2e_weston.moc"
