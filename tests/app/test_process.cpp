// SPDX-License-Identifier: MIT
// Which platform the program asks Qt for, from what the desktop offers.
#include "process.h"

#include <QTest>

class TestProcess : public QObject {
    Q_OBJECT

private slots:
    void platform_data();
    void platform();
};

void TestProcess::platform_data()
{
    // Empty: unset. The result is QT_QPA_PLATFORM afterwards.
    QTest::addColumn<QByteArray>("display");
    QTest::addColumn<QByteArray>("waylandDisplay");
    QTest::addColumn<QByteArray>("asked");
    QTest::addColumn<QByteArray>("platform");
    // Qt tries the platforms in the order listed, so Wayland is the fallback when xcb can't start.
    QTest::newRow("X11 and Wayland: XWayland")
        << QByteArray(":0") << QByteArray("wayland-0") << QByteArray() << QByteArray("xcb;wayland");
    QTest::newRow("X11 alone") << QByteArray(":0") << QByteArray() << QByteArray() << QByteArray("xcb;wayland");
    // qgetenv gives an empty array for an unset variable, so empty here means that nothing was
    // asked for.
    QTest::newRow("Wayland alone: left to Qt")
        << QByteArray() << QByteArray("wayland-0") << QByteArray() << QByteArray();
    QTest::newRow("the user's choice wins")
        << QByteArray(":0") << QByteArray("wayland-0") << QByteArray("wayland") << QByteArray("wayland");
}

void TestProcess::platform()
{
    QFETCH(QByteArray, display);
    QFETCH(QByteArray, waylandDisplay);
    QFETCH(QByteArray, asked);
    QFETCH(QByteArray, platform);
    // Unsets for an empty value, so that a row never inherits a variable from the session running
    // the test.
    auto set = [](const char* name, const QByteArray& value) {
        if (value.isEmpty())
            qunsetenv(name);
        else
            qputenv(name, value);
    };
    set("DISPLAY", display);
    set("WAYLAND_DISPLAY", waylandDisplay);
    set("QT_QPA_PLATFORM", asked);
    process::choosePlatform();
    QCOMPARE(qgetenv("QT_QPA_PLATFORM"), platform);
}

// No application object: Qt reads the variable when one is created, so the choice must come
// earlier, and the test needs no display.
QTEST_APPLESS_MAIN(TestProcess)
#include "test_process.moc"
