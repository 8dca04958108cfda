// SPDX-License-Identifier: MIT
// The main window as laid out: places, colours, fonts, stacking, focus order,
// the whole-area hit test and how names from data.txt reach the screen.
#include "controls.h"
#include "fixture.h"
#include "look/colours.h"
#include "places.h"

#include <QApplication>
#include <QFontInfo>
#include <QFrame>
#include <QLabel>
#include <QProxyStyle>
#include <QStyle>
#include <QTest>

using namespace Qt::StringLiterals;

using namespace fixture;
using places::pixels;

// Compares the main window's geometry, palettes, grabbed pixels and focus chain with the figures
// in places and with literal colours. The checks that only read share the one Window that
// initTestCase builds; those that change window state, scheme, focus, selection or data build a
// Window of their own, so the order of the slots does not affect what they see. Qt Test runs each
// _data slot just before the slot it feeds, and several of these put pointers to the shared
// window's controls into their rows, so that window must stay alive until cleanupTestCase.
class TestLayout : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { m_window = std::make_unique<Window>(); }
    // Destroys the window while the QApplication that QTEST_MAIN made still exists, which widgets
    // need.
    void cleanupTestCase() { m_window.reset(); }

    void window();
    void windowStates_data();
    void windowStates();
    void places_data();
    void places();
    void boxGrid_data();
    void boxGrid();
    void colours();
    void rendering();
    void contrastRatio_data();
    void contrastRatio();
    void schemeTextColour_data();
    void schemeTextColour();
    void schemeChangesWhileOpen();
    void fonts();
    void stacking_data();
    void stacking();
    void tabOrder();
    void firstFocus_data();
    void firstFocus();
    void accessibleNames();
    void hitWholeArea_data();
    void hitWholeArea();
    void textFromFile_data();
    void textFromFile();
    void accessKeyInName();

private:
    // Dereferences m_window, so it may be called only between initTestCase and cleanupTestCase.
    frmMain& w() { return *m_window->w; }
    std::unique_ptr<Window> m_window;
};

void TestLayout::window()
{
    QCOMPARE(w().windowTitle(), u"Velmora Civs"_s);
    QCOMPARE(w().size(), pixels(places::ClientArea).size());
    // Equal minimum and maximum sizes are what stop the user from resizing the window.
    QCOMPARE(w().minimumSize(), w().maximumSize());
    const Qt::WindowFlags flags = w().windowFlags();
    QVERIFY(flags & Qt::WindowMinimizeButtonHint);
    QVERIFY(!(flags & Qt::WindowMaximizeButtonHint));
    QVERIFY(flags & Qt::WindowCloseButtonHint);
    QVERIFY(!w().windowIcon().isNull());
    // The frame, title bar included, is centred on the whole screen, not on the area that panels
    // and taskbars leave free.
    QCOMPARE(w().frameGeometry().center(), w().screen()->geometry().center());
    // The two panels cover the client area exactly.
    QCOMPARE(w().Picture1->geometry().united(w().Frame2->geometry()), w().rect());
    // The union above would also match if the panels overlapped. QRect::bottom() is the last row
    // inside, so a panel 146 pixels high at 0 ends at 145 and the next must start at 146.
    QCOMPARE(w().Picture1->geometry().bottom() + 1, w().Frame2->geometry().top());
}

void TestLayout::windowStates_data()
{
    QTest::addColumn<Qt::WindowState>("asked");
    QTest::addColumn<Qt::WindowStates>("kept");
    // An empty set of states means the request must be refused and the window stays normal.
    QTest::newRow("maximized") << Qt::WindowMaximized << Qt::WindowStates();
    QTest::newRow("full screen") << Qt::WindowFullScreen << Qt::WindowStates();
    QTest::newRow("minimized") << Qt::WindowMinimized << Qt::WindowStates(Qt::WindowMinimized);
}

void TestLayout::windowStates()
{
    // As a window manager or the user may ask; only minimizing sticks.
    QFETCH(Qt::WindowState, asked);
    QFETCH(Qt::WindowStates, kept);
    Window window;
    const QRect place = window.w->geometry();
    window.w->setWindowState(asked);
    // Runs the event loop until the state matches or the time is up, since a window may correct
    // its state only after the change event arrives.
    QTRY_COMPARE(window.w->windowState(), kept);
    QCoreApplication::processEvents(); // and nothing undoes it later
    QCOMPARE(window.w->windowState(), kept);
    if (kept == Qt::WindowNoState)
        QCOMPARE(window.w->geometry(), place);
}

void TestLayout::places_data()
{
    QTest::addColumn<QWidget*>("control");
    QTest::addColumn<QWidget*>("container");
    QTest::addColumn<QRect>("place");
    frmMain& m = w();
    // Turns twips into pixels in one place. The parameters are QWidget* because a row's values
    // must have exactly the type its column was declared with; a pointer to a derived class would
    // not match.
    const auto row = [](const QByteArray& name, QWidget* control, QWidget* container, places::Twips place) {
        QTest::newRow(name.constData()) << control << container << pixels(place);
    };
    row("Picture1", m.Picture1, &m, places::Picture1);
    row("Frame2", m.Frame2, &m, places::Frame2);
    row("Picture2", m.Picture2, m.Picture1, places::Picture2);
    row("Label1(7)", m.Label1[7], m.Picture1, places::AbilitiesHeading);
    row("lblSkills", m.lblSkills, m.Picture1, places::Skills);
    row("cmdClear", m.cmdClear, m.Picture1, places::Clear);
    row("cmdMatch", m.cmdMatch, m.Picture1, places::Match);
    row("cmdAbout", m.cmdAbout, m.Picture1, places::About);
    row("optBlank", m.optBlank, m.Picture1, places::Blank);
    for (int c = 0; c < civdata::CivCount; ++c)
        row("optCiv(" + QByteArray::number(c) + ")", m.optCiv[c], m.Picture1, places::civPlace(c));
    // Headings 0 to 6 lie in Frame2 and share their index with bottom.headings. Label1[7] lies in
    // Picture1, so it has its own row above.
    const places::BottomPanel bottom = places::bottomPanel();
    for (int k = 0; k < int(bottom.headings.size()); ++k)
        row("Label1(" + QByteArray::number(k) + ")", m.Label1[k], m.Frame2, bottom.headings[k]);
}

void TestLayout::places()
{
    QFETCH(QWidget*, control);
    QFETCH(QWidget*, container);
    QFETCH(QRect, place);
    // geometry() is relative to the parent, so the place means nothing unless the parent is the
    // right one.
    QCOMPARE(control->parentWidget(), container);
    QCOMPARE(control->geometry(), place);
    // optBlank alone may be hidden; it must still have its place and be enabled.
    QVERIFY(control->isVisible() || control == w().optBlank);
    QVERIFY(control->isEnabled());
}

void TestLayout::boxGrid_data()
{
    QTest::addColumn<int>("box");
    QTest::addColumn<QRect>("place");
    const places::BottomPanel bottom = places::bottomPanel();
    // The same index picks the box and its place, so a layout that swapped two boxes would fail on
    // both rows.
    for (int t = 0; t < civdata::TechCount; ++t)
        QTest::addRow("chkStat(%d)", t) << t << pixels(bottom.boxes[t]);
}

void TestLayout::boxGrid()
{
    QFETCH(int, box);
    QFETCH(QRect, place);
    QCOMPARE(w().chkStat[box]->parentWidget(), w().Frame2);
    QCOMPARE(w().chkStat[box]->geometry(), place);
}

void TestLayout::colours()
{
    // The controls that follow the desktop's scheme are compared with this palette, the others
    // with fixed colours.
    const QPalette standard = QApplication::palette();
    for (auto* box : w().chkStat) {
        QCOMPARE(background(box), QColor(0x004000));
        QCOMPARE(textColour(box), QColor(0x808000));
        // A child widget does not paint its palette's background by itself; without this flag the
        // colour checked above would not reach the screen.
        QVERIFY(box->autoFillBackground());
    }
    for (auto* civ : w().optCiv) {
        QCOMPARE(background(civ), QColor(0xFFFFCC));
        QVERIFY(civ->autoFillBackground());
    }
    // Civilization 0 takes the scheme's text colour as long as it reads on the yellow, so this
    // expects a default palette with dark text. The others are fixed black, hence the loop from 1.
    QCOMPARE(textColour(w().optCiv[0]), standard.color(QPalette::WindowText));
    for (int c = 1; c < civdata::CivCount; ++c)
        QCOMPARE(textColour(w().optCiv[c]), QColor(Qt::black));
    for (int k = 0; k < 7; ++k) {
        QCOMPARE(textColour(w().Label1[k]), QColor(0xFFFFFF));
        // Without a fill of their own the headings let Frame2's dark green show through.
        QVERIFY(!w().Label1[k]->autoFillBackground());
    }
    QCOMPARE(textColour(w().Label1[7]), QColor(Qt::black));
    QCOMPARE(background(w().Frame2), QColor(0x004000));
    QCOMPARE(background(w().Picture1), QColor(0xFFFFCC));
    QCOMPARE(w().lblSkills->palette().color(w().lblSkills->backgroundRole()), standard.color(QPalette::Base));
    QCOMPARE(w().lblSkills->frameShadow(), QFrame::Sunken);
    QCOMPARE(w().Picture2->palette().color(w().Picture2->backgroundRole()), standard.color(QPalette::Button));
    // The cast gives null when the application's style is not a proxy, so it is checked before
    // baseStyle() is used.
    const auto* style = qobject_cast<QProxyStyle*>(QApplication::style());
    QVERIFY(style);
    QCOMPARE(style->baseStyle()->name().toLower(), u"fusion"_s);
}

namespace {

// Looks for one pixel of exactly this colour; a smoothed, blended pixel does not count. bottom()
// and right() are the last row and column inside the area, hence <=, and an empty area gives
// false. The area must lie within the image.
bool hasPixel(const QImage& image, QRect area, QColor colour)
{
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (image.pixelColor(x, y) == colour)
                return true;
    return false;
}

} // namespace

void TestLayout::rendering()
{
    // What the palettes above must come to on screen.
    const QImage shot = w().grab().toImage();
    // Maps a point in a control to the window and uses it as a pixel index, which holds while one
    // logical unit is one pixel.
    auto at = [&](QWidget* control, QPoint p) { return shot.pixelColor(control->mapTo(&w(), p)); };

    QCOMPARE(at(w().Frame2, QPoint(192, 232)), QColor(0x004000)); // an empty slot
    QCOMPARE(at(w().Frame2, QPoint(130, 100)), QColor(0x004000)); // between columns
    QCOMPARE(at(w().chkStat[0], emptyPart(w().chkStat[0])), QColor(0x004000));
    for (auto* civ : w().optCiv)
        QCOMPARE(at(civ, emptyPart(civ)), QColor(0xFFFFCC));
    QCOMPARE(at(w().lblSkills, QPoint(90, 40)), QColor(Qt::white));

    // The panel shows a picture, so its colour is held to a range of pale yellows instead of one
    // value.
    const QColor paper = at(w().Picture1, QPoint(5, 5));
    QVERIFY2(paper.red() > 235 && paper.green() > 235 && paper.blue() > 170 && paper.blue() < 235,
             qPrintable(paper.name()));
    // The logo must differ from the paper by more than 60 over the three channels together: 20 in
    // each is not enough, 21 in each is.
    const QColor logo = at(w().Picture2, QPoint(71, 39));
    QVERIFY2(qAbs(logo.red() - paper.red()) + qAbs(logo.green() - paper.green()) + qAbs(logo.blue() - paper.blue())
                 > 60,
             "the logo does not show");

    // A label's geometry is relative to Frame2, which is a direct child of the window, so adding
    // Frame2's position gives window coordinates.
    for (int k = 0; k < 7; ++k)
        QVERIFY(hasPixel(shot, w().Label1[k]->geometry().translated(w().Frame2->pos()), QColor(Qt::white)));
    for (auto* box : w().chkStat) {
        // Starts 16 pixels in to look at the caption rather than the tick box. The cut to the
        // window keeps hasPixel inside the image where a box runs past the window's edge.
        const QRect caption = QRect(box->mapTo(&w(), QPoint(16, 0)), QSize(60, 16)) & w().rect();
        QVERIFY2(hasPixel(shot, caption, QColor(0x808000)), qPrintable(box->text()));
    }
}

void TestLayout::contrastRatio_data()
{
    QTest::addColumn<QColor>("a");
    QTest::addColumn<QColor>("b");
    QTest::addColumn<qreal>("ratio");
    // White has luminance 1 and black 0, so the ratio is (1 + 0.05) / (0 + 0.05) = 21, the largest
    // there is; two equal colours give 1, the smallest.
    QTest::newRow("black on white") << QColor(Qt::black) << QColor(Qt::white) << 21.0;
    QTest::newRow("either way round") << QColor(Qt::white) << QColor(Qt::black) << 21.0;
    QTest::newRow("the same") << QColor(0x808000) << QColor(0x808000) << 1.0;
    QTest::newRow("grey #777 on white") << QColor(0x777777) << QColor(Qt::white) << 4.48;
    // Nearly no contrast: this is the text colour that schemeTextColour expects to be replaced by
    // black.
    QTest::newRow("light text on the plain yellow") << QColor(0xE6E8EB) << QColor(0xFFFFCC) << 1.19;
}

void TestLayout::contrastRatio()
{
    QFETCH(QColor, a);
    QFETCH(QColor, b);
    QFETCH(qreal, ratio);
    // The expected ratios are rounded to two decimals, so a difference below 0.01 passes; a
    // failure prints the ratio computed.
    QVERIFY2(qAbs(look::contrast(a, b) - ratio) < 0.01, qPrintable(QString::number(look::contrast(a, b))));
}

void TestLayout::schemeTextColour_data()
{
    QTest::addColumn<QColor>("scheme");
    // The colour expected on civilization 0: the scheme's own where it is kept, black where it is
    // replaced. The two greys put the limit between 4.49:1 and 4.8:1 on the Match yellow.
    QTest::addColumn<QColor>("first");
    QTest::newRow("dark blue") << QColor(0x2040A0) << QColor(0x2040A0);
    QTest::newRow("grey, 4.8:1 on the Match yellow") << QColor(0x6E6E6E) << QColor(0x6E6E6E);
    // Readable on the plain button (4.6:1), not once Match has found it (4.49:1).
    QTest::newRow("grey, short on the Match yellow") << QColor(0x737373) << QColor(Qt::black);
    QTest::newRow("light, of a dark scheme") << QColor(0xE6E8EB) << QColor(Qt::black);
}

void TestLayout::schemeTextColour()
{
    // A scheme whose text is not black reaches the first civilization only,
    // where it reads on the fixed yellow behind it.
    QFETCH(QColor, scheme);
    QFETCH(QColor, first);
    const QPalette before = QApplication::palette();
    QPalette palette = before;
    palette.setColor(QPalette::WindowText, scheme);
    QApplication::setPalette(palette);
    // Declared outside the block so that the colours outlive the window, which is gone before the
    // old palette returns.
    QColor shown, second, box;
    {
        // Built after setPalette, so this covers the colour chosen at construction;
        // schemeChangesWhileOpen covers the later changes.
        Window fresh;
        shown = textColour(fresh.w->optCiv[0]);
        second = textColour(fresh.w->optCiv[1]);
        box = textColour(fresh.w->chkStat[0]);
    }
    // The palette belongs to the whole application, and a failing QCOMPARE returns at once.
    // Restoring it before the comparisons keeps a failure here from recolouring the tests that
    // follow.
    QApplication::setPalette(before);
    QCOMPARE(shown, first);
    QCOMPARE(second, QColor(Qt::black));
    QCOMPARE(box, QColor(0x808000));
}

void TestLayout::schemeChangesWhileOpen()
{
    // The desktop switches to a dark scheme and back while the window is open.
    const QPalette before = QApplication::palette();
    QPalette dark = before, blue = before;
    dark.setColor(QPalette::WindowText, QColor(0xE6E8EB));
    blue.setColor(QPalette::WindowText, QColor(0x2040A0));
    QApplication::setPalette(blue);
    Window fresh;
    // Sets the scheme, tells the window and returns the colour civilization 0 then has.
    const auto switchTo = [&](const QPalette& scheme) {
        QApplication::setPalette(scheme);
        // As a running application tells its windows; the test runs no event loop of its own.
        QEvent changed(QEvent::ApplicationPaletteChange);
        // sendEvent returns only after the window has handled the event, so the colour read next
        // is the new one.
        QApplication::sendEvent(fresh.w.get(), &changed);
        return textColour(fresh.w->optCiv[0]);
    };
    const QColor inBlue = textColour(fresh.w->optCiv[0]);
    const QColor inDark = switchTo(dark);
    // Blue must come back after black: the choice has to start from the current scheme, not from
    // the colour last shown.
    const QColor backInBlue = switchTo(blue);
    // The old scheme returns before the comparisons, any of which may leave the function.
    switchTo(before);
    QCOMPARE(inBlue, QColor(0x2040A0));
    QCOMPARE(inDark, QColor(Qt::black));
    QCOMPARE(backInBlue, QColor(0x2040A0));
}

void TestLayout::fonts()
{
    struct Expect {
        QWidget* control;
        qreal points;
        bool bold;
    };
    // The first and last members stand for the arrays of boxes and civilizations.
    const Expect expected[] = {
        {w().chkStat[0], 8.25, false}, {w().chkStat[64], 8.25, false}, {w().optCiv[0], 8.25, true},
        {w().optCiv[15], 8.25, true},  {w().Label1[0], 9.75, true},    {w().Label1[7], 9.75, true},
        {w().lblSkills, 8.25, false},  {w().cmdMatch, 8.25, false},
    };
    for (const Expect& e : expected) {
        // font() holds what was asked for, QFontInfo what the system found. The size is checked on
        // the request, weight and family on the match.
        const QFontInfo info(e.control->font());
        QCOMPARE(e.control->font().pointSizeF(), e.points);
        QCOMPARE(info.bold(), e.bold);
        // A real sans face, not a fallback guess from the font system.
        QVERIFY2(QStringList({"MS Sans Serif", "Liberation Sans", "Arial", "DejaVu Sans"}).contains(info.family()),
                 qPrintable(info.family()));
    }
}

void TestLayout::stacking_data()
{
    QTest::addColumn<QWidget*>("container");
    QTest::addColumn<QPoint>("point");
    QTest::addColumn<QWidget*>("front");
    frmMain& m = w();
    // Neighbours in a row overlap by one pixel; rows 2 and 3 too.
    QTest::newRow("civ 0 over 1") << (QWidget*)m.Picture1 << QPoint(107, 85) << (QWidget*)m.optCiv[0];
    QTest::newRow("civ 3 over 2") << (QWidget*)m.Picture1 << QPoint(299, 85) << (QWidget*)m.optCiv[3];
    QTest::newRow("civ 4 over 5") << (QWidget*)m.Picture1 << QPoint(107, 100) << (QWidget*)m.optCiv[4];
    // Four civilizations make a row, so 8 is in row 2 and 12 in row 3, counted from 0; y = 129 is
    // the line both cover.
    QTest::newRow("civ 12 over 8") << (QWidget*)m.Picture1 << QPoint(50, 129) << (QWidget*)m.optCiv[12];
    QTest::newRow("civ 15 over 11") << (QWidget*)m.Picture1 << QPoint(350, 129) << (QWidget*)m.optCiv[15];
    // Higher tab index in front.
    QTest::newRow("box 1 over 0") << (QWidget*)m.Frame2 << QPoint(60, 40) << (QWidget*)m.chkStat[1];
    QTest::newRow("box 6 over 5") << (QWidget*)m.Frame2 << QPoint(60, 120) << (QWidget*)m.chkStat[6];
    QTest::newRow("box 14 over 13") << (QWidget*)m.Frame2 << QPoint(200, 40) << (QWidget*)m.chkStat[14];
    QTest::newRow("box 0 over heading") << (QWidget*)m.Frame2 << QPoint(60, 24) << (QWidget*)m.chkStat[0];
}

void TestLayout::stacking()
{
    QFETCH(QWidget*, container);
    QFETCH(QPoint, point);
    QFETCH(QWidget*, front);
    // childAt returns the frontmost visible child at a point given in the container's coordinates.
    // As two controls cover each point, the answer tells which one is in front.
    QCOMPARE(container->childAt(point), front);
}

void TestLayout::tabOrder()
{
    // The full cycle of the focus chain, as the tab indices order it.
    frmMain& m = w();
    QList<QWidget*> expected;
    for (const places::Link& link : places::focusChain())
        expected << control(m, link);

    // Tab stops at one member of the option group only (test_keyboard), so
    // the chain itself is what carries the order.
    QList<QWidget*> chain;
    // The focus chain is a ring, so the walk may start anywhere; it starts at box 0 because the
    // expected list does. The do loop takes that box before testing for the return to it.
    QWidget* next = m.chkStat[0];
    do {
        // Labels and panels are links of the ring too but cannot take focus, so they are passed
        // over.
        if (next->focusPolicy() != Qt::NoFocus)
            chain << next;
        next = next->nextInFocusChain();
    } while (next != m.chkStat[0]);
    QCOMPARE(chain, expected);

    for (QLabel* label : m.Label1)
        QCOMPARE(label->focusPolicy(), Qt::NoFocus);
    QCOMPARE(m.lblSkills->focusPolicy(), Qt::NoFocus);
    QCOMPARE(m.Frame2->focusPolicy(), Qt::NoFocus);
    QCOMPARE(m.optBlank->focusPolicy(), Qt::NoFocus);
}

void TestLayout::firstFocus_data()
{
    QTest::addColumn<bool>("backwards");
    QTest::newRow("Tab reaches chkStat(0)") << false;
    QTest::newRow("Shift+Tab reaches cmdAbout") << true;
}

void TestLayout::firstFocus()
{
    QFETCH(bool, backwards);
    // A window of its own, so earlier tests' focus moves don't count.
    Window fresh;
    frmMain& m = *fresh.w;
    // The first box holds the focus, unmarked; the first Tab only marks it.
    QCOMPARE(QApplication::focusWidget(), m.chkStat[0]);
    // Qt sets this attribute on a window once the keyboard has moved the focus there, and styles
    // use it to decide whether to draw the focus mark.
    QVERIFY(!m.testAttribute(Qt::WA_KeyboardFocusChange));
    QTest::keyClick(QApplication::focusWidget(), backwards ? Qt::Key_Backtab : Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), backwards ? static_cast<QWidget*>(m.cmdAbout) : m.chkStat[0]);
    QVERIFY(m.testAttribute(Qt::WA_KeyboardFocusChange));
    // From then on Tab moves on.
    QTest::keyClick(QApplication::focusWidget(), backwards ? Qt::Key_Backtab : Qt::Key_Tab);
    // The focus widget is asked for afresh, since the first key may have moved it. Going back from
    // cmdAbout leads to box 33, not to 64, the highest index: the order of the chain is not that
    // of the array.
    QCOMPARE(QApplication::focusWidget(), backwards ? m.chkStat[33] : m.chkStat[1]);
}

void TestLayout::accessibleNames()
{
    frmMain& m = w();
    QList<QWidget*> focusable{m.optBlank, m.Picture1, m.Picture2};
    for (auto* box : m.chkStat)
        focusable << box;
    for (auto* civ : m.optCiv)
        focusable << civ;
    for (QWidget* control : focusable) {
        const auto* button = qobject_cast<QAbstractButton*>(control);
        // A button without an accessible name is still announced by its text, so a caption is
        // enough; the pictures need a name set.
        const bool named = !control->accessibleName().isEmpty() || (button && !button->text().isEmpty());
        QVERIFY2(named, qPrintable(control->objectName()));
    }
}

void TestLayout::hitWholeArea_data()
{
    QTest::addColumn<bool>("emptyCaption");
    QTest::newRow("named") << false;
    QTest::newRow("empty caption") << true;
}

void TestLayout::hitWholeArea()
{
    QFETCH(bool, emptyCaption);
    // The last item and civilization have no name in this file.
    std::string data = testdata::allCivs().text();
    if (emptyCaption) {
        // Only the name goes and the separators around it stay, so the field is empty rather than
        // missing. If find fails, replace throws, so a changed fixture cannot slip through.
        data.replace(data.find("Item64"), 6, "");
        data.replace(data.find("Civ15"), 5, "");
    }
    Window fresh(data);
    frmMain& m = *fresh.w;
    ui::CheckBox* box = m.chkStat[64];
    ui::OptionButton* civ = m.optCiv[15];
    QCOMPARE(box->text().isEmpty(), emptyCaption);

    // Far right of the visible part of a column-5 box, well past its text.
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(95, 8));
    // A stock QCheckBox reacts only on its indicator and text, so this click would miss it, above
    // all with an empty caption.
    QVERIFY(box->isChecked());
    QTest::mouseClick(civ, Qt::LeftButton, {}, emptyPart(civ));
    QVERIFY(civ->isChecked());
}

void TestLayout::textFromFile_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("shown");
    QTest::newRow("markup") << QByteArray("<b>x</b>") << u"<b>x</b>"_s;
    QTest::newRow("utf-8") << QByteArray("\xc3\x86r\xc3\xb8") << u"\u00c6r\u00f8"_s;
    // 0x80 cannot begin a UTF-8 character, so the whole text is read as Windows-1252: 80 is the
    // euro sign, e6 is ae and 9c is oe, the last two as single letters.
    QTest::newRow("windows-1252") << QByteArray("\x80 \xe6\x9c") << u"\u20ac \u00e6\u0153"_s;
    // c3 promises a second byte that does not come, which makes the text invalid as UTF-8.
    QTest::newRow("cut utf-8 is 1252") << QByteArray("a\xc3") << u"a\u00c3"_s;
}

void TestLayout::textFromFile()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, shown);
    const std::string name = bytes.toStdString();
    std::string data = testdata::allCivs().text();
    // The comma keeps the search from matching Item30 and is not replaced: five of the six
    // characters found go, and the field still ends where it did.
    data.replace(data.find("Item3,"), 5, name);
    data.replace(data.find("Civ2,"), 4, name);
    const std::string skills = "Skill5a;";
    // Here the separator is part of what is replaced, so it is put back after the name.
    data.replace(data.find(skills), skills.size(), name + ";");
    Window fresh(data);
    frmMain& m = *fresh.w;

    QCOMPARE(m.chkStat[3]->text(), shown);
    QCOMPARE(m.optCiv[2]->text(), shown);
    pick(m, 5);
    QCOMPARE(m.lblSkills->text(), u"= %1\n= Skill5b"_s.arg(shown));
    // text() returns the same string whatever the format, so only this shows that <b> is drawn as
    // typed and not taken as markup.
    QCOMPARE(m.lblSkills->textFormat(), Qt::PlainText);
}

void TestLayout::accessKeyInName()
{
    std::string data = testdata::allCivs().text();
    data.replace(data.find("Civ7,"), 4, "&Zed");
    Window fresh(data);
    frmMain& m = *fresh.w;
    QCOMPARE(m.optCiv[7]->text(), u"&Zed"_s);
    // Sent to the window, not to the button, so it is the shortcut made from the & that has to
    // find civilization 7.
    QTest::keyClick(&m, Qt::Key_Z, Qt::AltModifier);
    QVERIFY(m.optCiv[7]->isChecked());
    // The shortcut must do what a click does: choose the civilization and list its abilities too.
    QCOMPARE(m.lblSkills->text(), u"= Skill7a\n= Skill7b"_s);
}

QTEST_MAIN(TestLayout)
#include "test_layout.moc"
