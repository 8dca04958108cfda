// SPDX-License-Identifier: MIT
// The About box: its layout, the modal showing from the main window, the
// ways OK hides it, a second showing, and the end of the run afterwards.
#include "controls.h"
#include "fixture.h"
#include "frmAbout.h"
#include "places.h"

#include <QAccessible>
#include <QApplication>
#include <QFontInfo>
#include <QLabel>
#include <QPointer>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <functional>

using namespace Qt::StringLiterals;

using namespace fixture;

namespace {

// Input as the platform delivers it, to a window rather than straight to a
// widget, so a modal showing can block it.
void clickThroughWindow(QWidget* target, QPoint pos = {})
{
    // A null point stands for "anywhere off the text", so (0, 0) itself cannot be asked for.
    if (pos.isNull())
        pos = emptyPart(target);
    QWidget* top = target->window();
    // The native window takes positions in its own coordinates, hence mapTo. The top window must
    // have been shown before, or it has no window handle to send to.
    QTest::mouseClick(top->windowHandle(), Qt::LeftButton, {}, target->mapTo(top, pos));
}

void keyThroughWindow(QWidget* top, Qt::Key key, Qt::KeyboardModifiers modifiers = {})
{
    // No widget is named as the receiver: Qt passes the key to whatever has the focus in that
    // window, or drops it if a modal box blocks the window.
    QTest::keyClick(top->windowHandle(), key, modifiers);
}

// Everything of the main window that its reactions can change.
struct State {
    QList<bool> boxes;
    // Caption colours, in the same index order as boxes.
    QList<QColor> boxColours;
    QList<bool> civs;
    // Background colours, which carry the highlights that Match sets.
    QList<QColor> civColours;
    bool blank;
    QString skills;
    // Compares member by member, so a field added here joins the comparison by itself, but stateOf
    // must fill it.
    bool operator==(const State&) const = default;
};

State stateOf(const frmMain& w)
{
    State s;
    for (const auto* box : w.chkStat) {
        s.boxes << box->isChecked();
        s.boxColours << textColour(box);
    }
    for (const auto* civ : w.optCiv) {
        s.civs << civ->isChecked();
        s.civColours << background(civ);
    }
    s.blank = w.optBlank->isChecked();
    s.skills = w.lblSkills->text();
    return s;
}

struct Showing {
    QPointer<frmAbout> box; // the box that was shown, if any
    // True only if the box was already hidden when act returned, not when showAbout had to hide
    // it.
    bool hiddenByAct = false;
};

// Clicks About and runs `act` while the box is shown modally; returns once
// the click, and with it the modal showing, has returned. A box that `act`
// leaves shown is hidden here, so a failing case cannot hang the run.
Showing showAbout(frmMain& w, const std::function<void(frmAbout&)>& act)
{
    Showing showing;
    // Queued before the click below, because that click does not return while the box is shown.
    // The timer fires inside the event loop of the modal showing, which is the only time act can
    // reach the box.
    QTimer::singleShot(0, &w, [&] {
        // Without a modal window, or with one of another type, the cast gives null; act is then
        // skipped and the caller sees an empty box.
        showing.box = qobject_cast<frmAbout*>(QApplication::activeModalWidget());
        if (!showing.box)
            return;
        // Not qWaitForWindowActive: a window counts as active as soon as its
        // transient parent is, before it has the keyboard itself.
        if (QTest::qWaitFor([&] { return showing.box && QApplication::activeWindow() == showing.box; }))
            act(*showing.box);
        // Read before the fallback below hides the box, or each showing would seem to have been
        // ended by act. If the box never became active, act has not run and this stays false.
        showing.hiddenByAct = showing.box && showing.box->isHidden();
        if (showing.box && !showing.box->isHidden())
            showing.box->hide();
    });
    QTest::mouseClick(w.cmdAbout, Qt::LeftButton);
    return showing;
}

} // namespace

// Qt Test runs the private slots as test functions, and a slot ending in _data supplies the rows
// for the one named before the suffix. The tests build their own frmAbout or Window, so none
// depends on what another left behind.
class TestAbout : public QObject {
    Q_OBJECT

private slots:
    // Runs once before the tests. Several of them create frmAbout without a main window, so
    // nothing else would install the look and the accessibility interfaces for them.
    void initTestCase() { ensureApplicationLook(); }

    void window();
    void places_data();
    void places();
    void looks_data();
    void looks();
    void drawn();
    void stacking();
    void onlyOkTakesFocus();
    void textsFit();
    void modal();
    void keysAndClicks_data();
    void keysAndClicks();
    void showsAgain();
    void okThenAboutInOneBurst();
    void closingMainWindowEndsRun();
};

void TestAbout::window()
{
    frmAbout box;
    QCOMPARE(box.size(), places::pixels(places::about::ClientArea).size());
    // Equal limits are what keeps the box from being resized.
    QCOMPARE(box.minimumSize(), box.maximumSize());
    QVERIFY(box.windowTitle().isEmpty());
    const Qt::WindowFlags flags = box.windowFlags();
    // The mask cuts out the window type bits; the frame and title bar hints are separate flags,
    // tested one by one below.
    QCOMPARE(flags & Qt::WindowType_Mask, Qt::Dialog);
    QVERIFY(flags & Qt::FramelessWindowHint);
    for (Qt::WindowType hint : {Qt::WindowTitleHint, Qt::WindowSystemMenuHint, Qt::WindowMinimizeButtonHint,
                                Qt::WindowMaximizeButtonHint, Qt::WindowCloseButtonHint})
        QVERIFY(!(flags & hint));
    QCOMPARE(box.palette().color(QPalette::Window), QColor(0x804040));
    QVERIFY(box.autoFillBackground());
    QCOMPARE(box.accessibleName(), u"About Velmora Civs"_s);
    QVERIFY(box.Command1->isDefault());
    QCOMPARE(box.Command1->text(), u"&OK"_s);
    QAccessibleInterface* ok = QAccessible::queryAccessibleInterface(box.Command1);
    QVERIFY(ok);
    // The ampersand marks the access key in the caption and must not reach a screen reader, so
    // "&OK" is read as "OK".
    QCOMPARE(ok->text(QAccessible::Name), u"OK"_s);
}

void TestAbout::places_data()
{
    // The names are object names, by which places() looks the controls up. A control renamed in
    // the box fails its row with a null pointer, not with a wrong place.
    QTest::addColumn<QString>("name");
    QTest::addColumn<QRect>("place");
    using places::pixels;
    namespace about = places::about;
    QTest::newRow("Label2") << "Label2" << pixels(about::Label2);
    QTest::newRow("Label3") << "Label3" << pixels(about::Label3);
    QTest::newRow("Line1") << "Line1" << pixels(about::Line1);
    QTest::newRow("Label4") << "Label4" << pixels(about::Label4);
    QTest::newRow("Label5") << "Label5" << pixels(about::Label5);
    QTest::newRow("Label6") << "Label6" << pixels(about::Label6);
    QTest::newRow("Label7") << "Label7" << pixels(about::Label7);
    QTest::newRow("Command1") << "Command1" << pixels(about::Command1);
    QTest::newRow("Label1") << "Label1" << pixels(about::Label1);
}

void TestAbout::places()
{
    QFETCH(QString, name);
    QFETCH(QRect, place);
    frmAbout box;
    // Limited to direct children, whose geometry is relative to the box as the expected places
    // are.
    auto* control = box.findChild<QWidget*>(name, Qt::FindDirectChildrenOnly);
    QVERIFY(control);
    QCOMPARE(control->geometry(), place);
}

void TestAbout::looks_data()
{
    // One row for each label to be checked. A null text means that the wording is not compared,
    // only the colour, font and alignment.
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QColor>("colour");
    QTest::addColumn<qreal>("points");
    QTest::addColumn<bool>("bold");
    QTest::addColumn<bool>("centred");
    const QColor white(0xFFFFFF);
    QTest::newRow("Label2") << "Label2"
                            << "Velmora" << white << 18.0 << false << true;
    QTest::newRow("Label3") << "Label3"
                            << "Civilizations" << white << 18.0 << false << true;
    QTest::newRow("Label4") << "Label4"
                            << "Written by:" << QColor(0x008080) << 9.75 << true << false;
    // QString() is null, not merely empty, which is what makes looks() skip the text; an empty
    // literal would demand an empty label.
    QTest::newRow("Label5") << "Label5" << QString() << white << 9.75 << false << false;
    QTest::newRow("Label7") << "Label7" << QString() << white << 9.75 << false << false;
    QTest::newRow("Label1") << "Label1"
                            << "Version 1.0" << white << 8.25 << false << false;
}

void TestAbout::looks()
{
    QFETCH(QString, name);
    QFETCH(QString, text);
    QFETCH(QColor, colour);
    QFETCH(qreal, points);
    QFETCH(bool, bold);
    QFETCH(bool, centred);
    frmAbout box;
    auto* label = box.findChild<QLabel*>(name, Qt::FindDirectChildrenOnly);
    QVERIFY(label);
    // isNull tells "do not compare" from "must be empty".
    if (!text.isNull())
        QCOMPARE(label->text(), text);
    // Plain text keeps characters such as < in a label from being read as markup.
    QCOMPARE(label->textFormat(), Qt::PlainText);
    QCOMPARE(textColour(label), colour);
    QVERIFY(!label->autoFillBackground());
    QCOMPARE(label->alignment(), (centred ? Qt::AlignHCenter : Qt::AlignLeft) | Qt::AlignTop);

    // QFontInfo describes the font really used, while label->font() is the one asked for. The size
    // is compared on the request, weight and family on the result.
    const QFontInfo info(label->font());
    QCOMPARE(label->font().pointSizeF(), points);
    QCOMPARE(info.bold(), bold);
    // The accepted families depend on the size: the 18 point titles ask for another face than the
    // smaller labels. The further names allow for systems where the first is not installed and a
    // substitute is used.
    const QStringList faces = points == 18.0 ? QStringList{"Arial", "Liberation Sans", "DejaVu Sans"}
                                             : QStringList{"MS Sans Serif", "Liberation Sans", "Arial", "DejaVu Sans"};
    QVERIFY2(faces.contains(info.family()), qPrintable(info.family()));
}

void TestAbout::drawn()
{
    frmAbout box;
    // grab() renders the box without showing it. The coordinates below are image pixels and match
    // widget coordinates only at a device pixel ratio of 1.
    const QImage image = box.grab().toImage();
    const QColor back(0x804040), line(0xFFC080);
    // The rule is two pixels thick, with the box's colour above and below.
    for (int x : {16, 140, 266}) {
        QCOMPARE(image.pixelColor(x, 56), back);
        QCOMPARE(image.pixelColor(x, 57), line);
        QCOMPARE(image.pixelColor(x, 58), line);
        QCOMPARE(image.pixelColor(x, 59), back);
    }
    // The rule runs from column 16 to 266, both tested above; the columns next to its ends already
    // have the box's colour.
    QCOMPARE(image.pixelColor(15, 57), back);
    QCOMPARE(image.pixelColor(267, 57), back);
    // Labels let the box show through beside their text.
    QCOMPARE(image.pixelColor(3, 27), back);
    // A point just inside the right edge, where left-aligned text that is shorter than the label
    // leaves no ink.
    QCOMPARE(image.pixelColor(box.Label5->geometry().right() - 1, box.Label5->y() + 7), back);
}

// childAt returns the frontmost child at a point, so it shows the stacking without any drawing.
void TestAbout::stacking()
{
    frmAbout box;
    // Label2 (rows 0-28) and Label3 (rows 25-50) share rows 25 to 28.
    for (int y : {25, 28})
        QCOMPARE(box.childAt(140, y), box.Label3);
    // Row 24 is the last one above Label3, so Label2 is still reached there.
    QCOMPARE(box.childAt(140, 24), box.Label2);
    // isVisibleTo asks whether the labels would appear if the box were shown; isVisible would be
    // false, as this box never is.
    QVERIFY(box.Label2->isVisibleTo(&box) && box.Label3->isVisibleTo(&box));
    // OK lies in front of every other control.
    QCOMPARE(box.children().last(), box.Command1);
}

void TestAbout::onlyOkTakesFocus()
{
    frmAbout box;
    QCOMPARE(box.focusPolicy(), Qt::NoFocus);
    const auto controls = box.findChildren<QWidget*>();
    // The seven labels, the line and the button. A control added to the box fails here until
    // someone decides on its focus policy.
    QCOMPARE(controls.size(), 9);
    for (QWidget* control : controls) {
        if (control == box.Command1)
            QVERIFY(control->focusPolicy() & Qt::TabFocus);
        else
            QVERIFY2(control->focusPolicy() == Qt::NoFocus, qPrintable(control->objectName()));
    }
}

void TestAbout::textsFit()
{
    // No label cuts off its text, and the credits open nothing.
    frmAbout box;
    for (QLabel* label : {box.Label1, box.Label2, box.Label3, box.Label4, box.Label5, box.Label6, box.Label7}) {
        const QFontMetrics metrics(label->font());
        // Measures the text as one line in the label's own font; a text exactly as wide as the
        // label still fits.
        QVERIFY2(metrics.horizontalAdvance(label->text()) <= label->width(), qPrintable(label->objectName()));
        QVERIFY(!label->openExternalLinks());
    }
    QVERIFY(box.Label5->text().contains(u'(') && box.Label5->text().endsWith(u')'));
    QVERIFY(box.Label6->text().endsWith(u"@example.org"_s));
    QVERIFY(box.Label7->text().startsWith(u"https://example.org/"_s));
}

// Sends the main window input of many kinds while the box is shown and expects no reaction and no
// change, then shows that the same input works once the box is gone.
void TestAbout::modal()
{
    Window window;
    frmMain& w = *window.w;
    // Leaves the window with a civilization picked, boxes ticked and highlights on, so that a
    // Clear or a tick getting through would change the state.
    pick(w, 3);
    clickThroughWindow(w.cmdMatch);
    const State before = stateOf(w);
    // Created after the preparation, whose reactions would otherwise appear in reactionsBefore.
    ReactionLog log(w);

    // The findings are kept here and checked after the showing, because a failing QVERIFY inside
    // the lambda would leave only the lambda. The starting values make the checks fail if act
    // never runs: closed, for one, begins as true.
    bool modalToApplication = false, aboveMainWindow = false, stillShown = false, closed = true;
    QStringList reactionsBefore, reactionsDuring;
    const Showing showing = showAbout(w, [&](frmAbout& box) {
        // Takes the reaction of the About click itself, so that reactionsDuring holds only what
        // the blocked input raises.
        reactionsBefore = log.take();
        modalToApplication = box.windowModality() == Qt::ApplicationModal;
        aboveMainWindow = box.windowHandle()->transientParent() == w.windowHandle();
        clickThroughWindow(w.chkStat[0]);
        clickThroughWindow(w.optCiv[5]);
        clickThroughWindow(w.cmdClear);
        clickThroughWindow(w.cmdAbout);
        // The access keys of Match, Clear and About.
        for (Qt::Key key : {Qt::Key_M, Qt::Key_C, Qt::Key_A})
            keyThroughWindow(&w, key, Qt::AltModifier);
        keyThroughWindow(&w, Qt::Key_Tab);
        keyThroughWindow(&w, Qt::Key_Space);
        // A close request straight to the main window, past Qt's own
        // blocking, as a compositor's may come: refused too.
        closed = w.windowHandle()->close() || !w.isVisible();
        reactionsDuring = log.take();
        stillShown = box.isVisible() && QApplication::activeModalWidget() == &box;
        // Input to the box itself still works, and this click ends the showing.
        clickThroughWindow(box.Command1, box.Command1->rect().center());
    });

    QVERIFY(showing.box);
    QVERIFY(showing.hiddenByAct);
    QCOMPARE(reactionsBefore, QStringList{"cmdAbout_Click"});
    QVERIFY(modalToApplication);
    QVERIFY(aboveMainWindow);
    QCOMPARE(reactionsDuring, QStringList());
    QVERIFY(stillShown);
    QVERIFY(!closed);
    QVERIFY(stateOf(w) == before);
    // Nothing was held back and delivered after the box had hidden.
    QCOMPARE(log.take(), QStringList());
    QCOMPARE(QApplication::activeModalWidget(), nullptr);

    // The same input reaches the window once the box is gone.
    QVERIFY(QTest::qWaitForWindowActive(&w));
    clickThroughWindow(w.chkStat[0]);
    keyThroughWindow(&w, Qt::Key_M, Qt::AltModifier);
    // Civilization 3 was still selected, so changing box 0 passes the selection to optBlank, which
    // adds the third entry. Alt+M then adds the last.
    QCOMPARE(log.take(), (QStringList{"chkStat_MouseDown(0)", "chkStat_Click(0)", "optBlank_Click", "cmdMatch_Click"}));
}

// What keysAndClicks does to the shown box. A new value needs a row in the data function and a
// case in the switch.
enum class Act {
    Return,
    Enter,
    Escape,
    ClickOk,
    SpaceOnOk,
    AltO,
    ClickTitle,
    Tab,
    PlainO,
    CloseRequest,
    Minimize,
    Maximize,
    FullScreen
};

void TestAbout::keysAndClicks_data()
{
    QTest::addColumn<Act>("act");
    // Also decides the expected clicks on OK: exactly one where the box hides, none where it
    // stays.
    QTest::addColumn<bool>("hides");
    QTest::newRow("Enter") << Act::Return << true;
    QTest::newRow("keypad Enter") << Act::Enter << true;
    QTest::newRow("Esc") << Act::Escape << true;
    QTest::newRow("click on OK") << Act::ClickOk << true;
    QTest::newRow("Space on OK") << Act::SpaceOnOk << true;
    QTest::newRow("Alt+O") << Act::AltO << true;
    QTest::newRow("click on the title") << Act::ClickTitle << false;
    QTest::newRow("Tab") << Act::Tab << false;
    QTest::newRow("O alone") << Act::PlainO << false;
    // Expected to act like OK, with one clicked signal, rather than just taking the window away.
    QTest::newRow("close request") << Act::CloseRequest << true;
    // What a window manager may still do to the box: it is undone.
    QTest::newRow("minimized") << Act::Minimize << false;
    QTest::newRow("maximized") << Act::Maximize << false;
    QTest::newRow("full screen") << Act::FullScreen << false;
}

void TestAbout::keysAndClicks()
{
    QFETCH(Act, act);
    QFETCH(bool, hides);
    Window window;
    // Matches neither 0 nor 1, so a row whose act never ran fails.
    int okClicks = -1;
    QWidget* focus = nullptr;
    Qt::WindowStates state;
    WId before = 0, after = 0;
    // Asks for a window state and waits until the box is back to normal. The wait gives up after a
    // while, and the comparison of state then fails.
    auto setState = [](frmAbout& box, Qt::WindowState s) {
        box.setWindowState(s);
        // The state is compared below.
        static_cast<void>(QTest::qWaitFor([&] { return box.windowState() == Qt::WindowNoState; }));
    };
    const Showing showing = showAbout(*window.w, [&](frmAbout& box) {
        // Created before any input and inside the lambda, since the box can be reached only while
        // it is shown.
        QSignalSpy clicked(box.Command1, &QAbstractButton::clicked);
        before = box.winId();
        switch (act) {
        case Act::Return:
            keyThroughWindow(&box, Qt::Key_Return);
            break;
        case Act::Enter:
            keyThroughWindow(&box, Qt::Key_Enter);
            break;
        case Act::Escape:
            keyThroughWindow(&box, Qt::Key_Escape);
            break;
        case Act::ClickOk:
            clickThroughWindow(box.Command1, box.Command1->rect().center());
            break;
        // Space goes to the focused widget, so this case also relies on OK having the focus.
        case Act::SpaceOnOk:
            keyThroughWindow(&box, Qt::Key_Space);
            break;
        case Act::AltO:
            keyThroughWindow(&box, Qt::Key_O, Qt::AltModifier);
            break;
        case Act::ClickTitle:
            clickThroughWindow(box.Label2, box.Label2->rect().center());
            break;
        case Act::Tab:
            keyThroughWindow(&box, Qt::Key_Tab);
            break;
        case Act::PlainO:
            keyThroughWindow(&box, Qt::Key_O);
            break;
        case Act::CloseRequest:
            // Closes through the native window, the way a request from the window system arrives,
            // not through a call on the widget.
            box.windowHandle()->close();
            break;
        case Act::Minimize:
            setState(box, Qt::WindowMinimized);
            break;
        case Act::Maximize:
            setState(box, Qt::WindowMaximized);
            break;
        case Act::FullScreen:
            setState(box, Qt::WindowFullScreen);
            break;
        }
        // Read while act still runs: afterwards showAbout may hide the box, and the focus goes
        // elsewhere.
        okClicks = int(clicked.count());
        focus = QApplication::focusWidget();
        state = box.windowState();
        after = box.winId();
    });
    QVERIFY(showing.box);
    QCOMPARE(showing.hiddenByAct, hides);
    QCOMPARE(okClicks, hides ? 1 : 0);
    // Where the box stays shown, OK must still have the focus, even after Tab or a click on the
    // title. Once hidden, the box has no focus to compare.
    if (!hides)
        QCOMPARE(focus, showing.box->Command1);
    QCOMPARE(state, Qt::WindowNoState);
    // Hidden, not destroyed, neither the box nor its window.
    QVERIFY(showing.box);
    QVERIFY(showing.box->isHidden());
    // winId() would create a new native window if the old one were gone, so an equal id proves
    // that the window was kept.
    QCOMPARE(after, before);
    QCOMPARE(showing.box->winId(), before);
}

void TestAbout::showsAgain()
{
    Window window;
    frmMain& w = *window.w;
    struct Seen {
        frmAbout* box = nullptr;
        QRect frame;
        QWidget* focus = nullptr;
        QString credit;
    };
    // Makes an act for showAbout that records the box into seen and ends the showing with Esc. It
    // keeps a reference, so seen must outlive the showing, as the locals below do.
    auto look = [](Seen& seen) {
        return [&seen](frmAbout& box) {
            seen = {&box, box.frameGeometry(), QApplication::focusWidget(), box.Label5->text()};
            keyThroughWindow(&box, Qt::Key_Escape);
        };
    };
    Seen first, second, third;
    QVERIFY(showAbout(w, look(first)).hiddenByAct);
    // frameGeometry is in screen coordinates, so its centre can be compared with the screen's
    // directly.
    QCOMPARE(first.frame.center(), w.screen()->geometry().center());
    QCOMPARE(first.focus, first.box->Command1);

    // The focus moves on in the main window meanwhile; the box keeps its own.
    QVERIFY(QTest::qWaitForWindowActive(&w));
    keyThroughWindow(&w, Qt::Key_Tab);
    QVERIFY(showAbout(w, look(second)).hiddenByAct);
    // The same pointer: the second showing reuses the first box.
    QCOMPARE(second.box, first.box);
    QCOMPARE(second.frame, first.frame);
    QCOMPARE(second.focus, first.box->Command1);
    QCOMPARE(second.credit, first.credit);

    // Wherever the box was left, it shows centred.
    first.box->move(3, 4);
    QVERIFY(showAbout(w, look(third)).hiddenByAct);
    QCOMPARE(third.frame, first.frame);

    // topLevelWidgets also lists hidden windows, so a box left over from an earlier showing would
    // be counted.
    int boxes = 0;
    for (QWidget* top : QApplication::topLevelWidgets())
        boxes += qobject_cast<frmAbout*>(top) != nullptr;
    QCOMPARE(boxes, 1);
}

void TestAbout::okThenAboutInOneBurst()
{
    // OK and About clicked in one burst: the About click arrives after the
    // box has hidden, but before its first showing has returned.
    Window window;
    frmMain& w = *window.w;
    // The boxes in the order they were shown; a repeated pointer means that a box was reused.
    QList<frmAbout*> shown;
    const Showing first = showAbout(w, [&](frmAbout& box) {
        shown << &box;
        clickThroughWindow(box.Command1, box.Command1->rect().center());
        // Goes to the main window, which takes input again because the box has just hidden,
        // although the first showing is still on the call stack.
        clickThroughWindow(w.cmdAbout, w.cmdAbout->rect().center());
        // The next showing, should there be one, records itself and ends by Esc.
        QTimer::singleShot(0, &w, [&] {
            // Null when the second About click opened nothing; shown then keeps one entry and the
            // size check below fails.
            auto* again = qobject_cast<frmAbout*>(QApplication::activeModalWidget());
            if (!again)
                return;
            shown << again;
            keyThroughWindow(again, Qt::Key_Escape);
            // Ends the showing even if Esc had no effect, so that the test fails instead of
            // hanging.
            again->hide();
        });
    });
    QVERIFY(first.hiddenByAct);
    // One entry from each showing: the second click was neither lost nor answered twice.
    QCOMPARE(shown.size(), 2);
    QCOMPARE(shown[1], shown[0]);
    QVERIFY(shown[0]->isHidden());
    QCOMPARE(QApplication::activeModalWidget(), nullptr);
}

void TestAbout::closingMainWindowEndsRun()
{
    // The run ends when the main window closes, although the box still
    // exists hidden.
    Window window;
    frmMain& w = *window.w;
    // The end of the run rests on this setting: exec() returns by itself only when the last
    // visible window closes.
    QVERIFY(QApplication::quitOnLastWindowClosed());
    bool shownAndHidden = false;
    // Queued before exec() starts and run inside it, so the modal showing is nested in the main
    // event loop as in the real program.
    QTimer::singleShot(0, &w, [&] {
        shownAndHidden = showAbout(w, [](frmAbout& box) { keyThroughWindow(&box, Qt::Key_Return); }).hiddenByAct;
        w.close();
    });
    // Only a guard against hanging, should the run never end.
    QTimer guard;
    guard.setSingleShot(true);
    // Exit code 2 sets a timeout apart from a normal end, which gives 0 and is what the comparison
    // below wants.
    connect(&guard, &QTimer::timeout, qApp, [] { QCoreApplication::exit(2); });
    guard.start(20000);
    const int code = QApplication::exec();
    QVERIFY(shownAndHidden);
    QCOMPARE(code, 0);
}

// Supplies main() with a QApplication and runs the slots. The moc output is included after it
// because the Q_OBJECT class is defined in a source file.
QTEST_MAIN(TestAbout)
#include "test_about.moc"
