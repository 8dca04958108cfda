// SPDX-License-Identifier: MIT
// Pictures of the screen, and what the tests read from them: when a part
// has settled, whether it looks as a check wants, where a colour lies.
#pragma once

#include "harness.h"

#include <QImage>
#include <QRect>
#include <QString>

#include <functional>
#include <optional>

namespace e2e {

class XServer;

class Pictures {
public:
    Pictures(XServer& server, Failure& fail) : m_server(server), m_fail(fail) { }

    QImage screenshot();
    // A screenshot taken once the area looks the same in two shots in a row.
    QImage settledScreenshot(QRect area, int ms = Patience);
    // Takes screenshots until check finds nothing wrong with one in which the
    // area has settled. Gives what check found wrong with the last one, and
    // so the empty text once all is well.
    using Check = std::function<QString(const QImage& screenshot)>;
    QString waitForLook(QRect area, const Check& check, int ms = Patience);

private:
    XServer& m_server;
    Failure& m_fail;
};

// "#RRGGBB", for failure messages.
QString hex(QRgb rgb);

// Where two pictures differ, for failure messages; empty where they are the
// same, or where no channel of a pixel differs by more than tolerance.
QString difference(const QImage& a, const QImage& b, int tolerance = 0);

// The main window's client area on a screenshot: the only place with rows of
// exactly its width of the bottom panel's green. For Wayland clients, whose
// windows the tests cannot ask for.
std::optional<QRect> findMainWindow(const QImage& shot);

// The smallest rectangle that holds every pixel of this colour.
QRect colourArea(const QImage& shot, QRgb colour);

} // namespace e2e
