// SPDX-License-Identifier: MIT
// The title bar the main window draws itself where Qt's own would offer to
// maximize it: the client area keeps its layout under it, its icon menu and
// buttons do what they say, and a press that leaves its button does nothing.
#include "controls.h"
#include "fixture.h"
#include "titlebar.h"

#include <QApplication>
#include <QMenu>
#include <QStyleOptionTitleBar>
#include <QTest>
#include <QTimer>

using namespace Qt::StringLiterals;

using namespace fixture;

class TestTitleBar : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void clientAreaUnderTheBar();
    void actions_data();
    void actions();
    void pressLeavingItsButtonDoesNothing();

private:
    // The middle of one part of the bar, as the style lays it out for the
    // main window's buttons.
    QPoint centreOf(QStyle::SubControl part) const;

    std::unique_ptr<DataDir> m_data;
    std::unique_ptr<frmMain> m_window;
    ui::TitleBar* m_bar = nullptr;
};

void TestTitleBar::init()
{
    ensureApplicationLook();
    m_data = std::make_unique<DataDir>(testdata::allCivs().text());
    m_window = std::make_unique<frmMain>(m_data->path());
    m_bar = ui::TitleBar::addTo(m_window.get());
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
}

void TestTitleBar::cleanup()
{
    m_window.reset();
    m_data.reset();
}

QPoint TestTitleBar::centreOf(QStyle::SubControl part) const
{
    QStyleOptionTitleBar bar;
    bar.initFrom(m_bar);
    bar.titleBarFlags = Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint
        | Qt::WindowCloseButtonHint;
    return m_bar->style()->subControlRect(QStyle::CC_TitleBar, &bar, part, m_bar).center();
}

void TestTitleBar::clientAreaUnderTheBar()
{
    // The panels keep their places below the bar; the window grows by it alone.
    const int bar = m_bar->height();
    QVERIFY2(bar >= 16, qPrintable(QString::number(bar)));
    QCOMPARE(m_bar->geometry(), QRect(0, 0, 589, bar));
    QCOMPARE(m_window->size(), pixels(places::ClientArea).size() + QSize(0, bar));
    QCOMPARE(m_window->minimumSize(), m_window->maximumSize());
    QCOMPARE(m_window->Picture1->geometry(), QRect(0, bar, 589, 146));
    QCOMPARE(m_window->Frame2->geometry(), QRect(0, bar + 146, 589, 253));
    QVERIFY(m_window->windowFlags().testFlag(Qt::FramelessWindowHint));
    // Not a stop of the tab order.
    QCOMPARE(m_bar->focusPolicy(), Qt::NoFocus);
}

void TestTitleBar::actions_data()
{
    // The menu entry to choose after a click on the part; none for a button.
    QTest::addColumn<int>("part");
    QTest::addColumn<Qt::MouseButton>("button");
    QTest::addColumn<QString>("entry");
    QTest::addColumn<bool>("minimized");
    const QString minimize = u"Mi&nimize"_s, close = u"&Close"_s;
    QTest::newRow("minimize button") << int(QStyle::SC_TitleBarMinButton) << Qt::LeftButton << QString() << true;
    QTest::newRow("close button") << int(QStyle::SC_TitleBarCloseButton) << Qt::LeftButton << QString() << false;
    QTest::newRow("icon menu: Minimize") << int(QStyle::SC_TitleBarSysMenu) << Qt::LeftButton << minimize << true;
    QTest::newRow("icon menu: Close") << int(QStyle::SC_TitleBarSysMenu) << Qt::LeftButton << close << false;
    QTest::newRow("menu on the title: Close") << int(QStyle::SC_TitleBarLabel) << Qt::RightButton << close << false;
}

void TestTitleBar::actions()
{
    QFETCH(int, part);
    QFETCH(Qt::MouseButton, button);
    QFETCH(QString, entry);
    QFETCH(bool, minimized);
    QStringList entries;
    if (!entry.isEmpty()) {
        // The menu runs its own loop: choose once it is up.
        QTimer::singleShot(0, this, [&] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            if (!menu)
                return;
            for (QAction* action : menu->actions()) {
                if (!action->isSeparator())
                    entries << action->text() + (action->isEnabled() ? QString() : u" (off)"_s);
                if (action->text() == entry)
                    menu->setActiveAction(action);
            }
            QTest::keyClick(menu, Qt::Key_Return);
        });
    }
    QTest::mouseClick(m_bar, button, {}, centreOf(QStyle::SubControl(part)));
    if (!entry.isEmpty())
        QCOMPARE(entries, QStringList({u"Mi&nimize"_s, u"&Close"_s}));
    if (minimized) {
        QTRY_VERIFY(m_window->isMinimized());
        QVERIFY(m_window->isVisible());
    } else {
        QTRY_VERIFY(!m_window->isVisible());
    }
}

void TestTitleBar::pressLeavingItsButtonDoesNothing()
{
    // Pressed on minimize, released on close or on the title: neither acts.
    for (QStyle::SubControl release : {QStyle::SC_TitleBarCloseButton, QStyle::SC_TitleBarLabel}) {
        QTest::mousePress(m_bar, Qt::LeftButton, {}, centreOf(QStyle::SC_TitleBarMinButton));
        QTest::mouseRelease(m_bar, Qt::LeftButton, {}, centreOf(release));
        QTest::qWait(50);
        QVERIFY(m_window->isVisible());
        QVERIFY(!m_window->isMinimized());
    }
}

QTEST_MAIN(TestTitleBar)
#include "test_titlebar.moc"
