// SPDX-License-Identifier: MIT
// A private X server, Xvfb, and one connection to it: its windows as the
// tests ask after them, those it has mapped, its pixels, and the X tools
// run on it.
#pragma once

#include "harness.h"
#include "process.h"

#include <QHash>
#include <QImage>
#include <QList>
#include <QProcess>
#include <QRect>
#include <QString>
#include <QStringList>

#include <optional>

struct xcb_connection_t;

namespace e2e {

// WM_NORMAL_HINTS; an empty size where the program sets none.
struct SizeHints {
    QSize minimum;
    QSize maximum;
};

class XServer {
public:
    explicit XServer(Failure& fail) : m_fail(fail) { }
    // Kills it, and the connection with it.
    ~XServer();
    XServer(const XServer&) = delete;
    XServer& operator=(const XServer&) = delete;

    // Starts Xvfb on a free display with one screen of this size, 24 bits,
    // 96 dpi, its log in logDir, and connects to it.
    bool start(QSize screen, const QString& logDir);
    bool isReady() const { return m_xcb != nullptr; }
    QString display() const { return m_display; }
    QSize screenSize() const { return m_screen; }
    WindowId rootWindow() const;
    // For the other parts of the harness, which speak xcb themselves.
    xcb_connection_t* connection() const { return m_xcb; }
    // Takes in every event the server has sent so far, by a round trip.
    void readEvents();

    // Runs an X tool on this display; nullopt when it cannot run or hangs.
    std::optional<ToolRun> run(const QString& program, const QStringList& args);
    // The same for a tool that must succeed: what it printed.
    std::optional<QByteArray> tool(const QString& program, const QStringList& args);

    // The viewable windows named so, in any case.
    QList<WindowId> search(const QString& name);
    QString windowName(WindowId window);
    // The client area in screen pixels; empty if the window is gone.
    QRect geometry(WindowId window);
    std::optional<SizeHints> sizeHints(WindowId window);
    // A property's value as xprop prints it ("\"Velmora Civs\"", "_NET_WM_STATE_MODAL,
    // ..."); empty when the window does not have it.
    std::optional<QString> property(WindowId window, const QString& name);
    // The atoms of a property such as _NET_WM_STATE; empty when it is not set.
    std::optional<QStringList> atoms(WindowId window, const QString& name);
    // The window that has the keyboard.
    WindowId focusWindow();
    // Waits until the window is viewable, or until it is not.
    bool waitForViewable(WindowId window, bool viewable, int ms = Patience);

    // Every top-level window that was mapped since the server started, in
    // order, whether or not it is still there.
    QList<WindowId> mappedWindows();
    // How often the window has mapped since watchMaps(window) was called.
    void watchMaps(WindowId window);
    int timesMapped(WindowId window);
    // How many property and configure events have come for a window that
    // asked for them.
    int changes(WindowId window);

    // The pixels of a part of the screen, straight from the server; null
    // where they cannot be read.
    QImage image(QRect area);

    // Kills the server at once, as a crash would, and removes the socket
    // and lock it leaves; nothing works on the display afterwards.
    bool kill();

private:
    Failure& m_fail;
    QSize m_screen;
    QString m_display;
    QProcess m_xvfb;
    xcb_connection_t* m_xcb = nullptr;
    QList<WindowId> m_mapped;
    QHash<WindowId, int> m_maps;
    QHash<WindowId, int> m_changes;
};

} // namespace e2e
