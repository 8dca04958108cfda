// SPDX-License-Identifier: MIT
#include "pictures.h"

#include "colours.h"
#include "places.h"
#include "xserver.h"

#include <QColor>
#include <QDeadlineTimer>
#include <QThread>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace e2e {

namespace {

// Needs at least one pixel, since the first one is the measure for the rest.
bool isUniform(const QImage& image)
{
    const QRgb first = image.pixel(0, 0);
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (image.pixel(x, y) != first)
                return false;
        }
    }
    return true;
}

} // namespace

QImage Pictures::screenshot()
{
    return m_server.image(QRect(QPoint(), m_server.screenSize()));
}

QImage Pictures::settledScreenshot(QRect area, int ms)
{
    // An area not yet painted is plain black (-br); a painted one holds more
    // than one colour and no longer changes.
    QDeadlineTimer deadline(ms);
    // Starts null, so the first shot never matches and a result takes at least two shots.
    QImage previous;
    for (;;) {
        QImage shot = screenshot();
        if (shot.isNull())
            return {};
        // A null rectangle makes copy() take the whole picture, so a default QRect waits for the
        // entire screen.
        const QImage part = shot.copy(area);
        // Equality alone would accept an area that stays black because nothing is painted yet. The
        // whole screenshot is returned, not just the part compared.
        if (!isUniform(part) && part == previous)
            return shot;
        // Tested after the comparison, so a shot that settles just as the time runs out still
        // counts.
        if (deadline.hasExpired()) {
            m_fail(u"the area %1,%2 %3x%4 did not settle within %5 ms"_s.arg(area.x())
                       .arg(area.y())
                       .arg(area.width())
                       .arg(area.height())
                       .arg(ms));
            return {};
        }
        previous = part;
        QThread::msleep(100);
    }
}

// Unlike settledScreenshot, this accepts an area of one colour if check does, and it hands a
// time-out back as text without storing it in m_fail.
QString Pictures::waitForLook(QRect area, const Check& check, int ms)
{
    QDeadlineTimer deadline(ms);
    QImage previous;
    for (;;) {
        const QImage shot = screenshot();
        if (shot.isNull())
            return m_fail.why();
        const QImage part = shot.copy(area);
        const bool settled = part == previous;
        // Runs on unsettled shots too, so that a time-out can report what was wrong with the last
        // one.
        const QString wrong = check(shot);
        if (settled && wrong.isEmpty())
            return {};
        if (deadline.hasExpired())
            return wrong.isEmpty() ? u"the area did not settle within %1 ms"_s.arg(ms) : wrong;
        previous = part;
        QThread::msleep(PollInterval);
    }
}

QString hex(QRgb rgb)
{
    // QColor drops the alpha here, and its name is in lower case: "#1a2b3c" becomes "#1A2B3C".
    return QColor(rgb).name(QColor::HexRgb).toUpper();
}

QString difference(const QImage& a, const QImage& b, int tolerance)
{
    // Equal sizes are also what lets the loop read both pictures at the same coordinates.
    if (a.size() != b.size())
        return u"%1x%2 against %3x%4"_s.arg(a.width()).arg(a.height()).arg(b.width()).arg(b.height());
    // The largest of the three channel differences decides, and alpha is ignored. With a tolerance
    // of 2, red 100 against 102 is the same and 100 against 103 differs.
    const auto differs = [tolerance](QRgb p, QRgb q) {
        return std::max({std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)), std::abs(qBlue(p) - qBlue(q))})
            > tolerance;
    };
    // Grows to the bounding box of the differing pixels. Pixels at 3,4 and 10,6 give "2 pixels
    // differ within 3,4 8x3".
    QRect changed;
    int n = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            if (differs(a.pixel(x, y), b.pixel(x, y))) {
                changed |= QRect(x, y, 1, 1);
                ++n;
            }
        }
    }
    return n == 0 ? QString()
                  : u"%1 pixels differ within %2,%3 %4x%5"_s.arg(n)
                        .arg(changed.x())
                        .arg(changed.y())
                        .arg(changed.width())
                        .arg(changed.height());
}

std::optional<QRect> findMainWindow(const QImage& shot)
{
    const int width = places::pixels(places::ClientArea).width();
    for (int y = 0; y < shot.height(); ++y) {
        int run = 0;
        // Goes one step past the last column, so that a run touching the right edge is ended and
        // measured as well. The bounds test comes before pixel() for that step.
        for (int x = 0; x <= shot.width(); ++x) {
            if (x < shot.width() && shot.pixel(x, y) == colours::BottomPanel) {
                ++run;
                continue;
            }
            // x is one past the run, so x - width is its left end: a run of 600 that ends at x =
            // 700 starts at 100. The first such row from the top is taken as the top of Frame2,
            // and subtracting that offset gives the client area's top.
            if (run == width)
                return QRect(QPoint(x - width, y - places::pixels(places::Frame2).top()),
                             places::pixels(places::ClientArea).size());
            run = 0;
        }
    }
    return std::nullopt;
}

QRect colourArea(const QImage& shot, QRgb colour)
{
    QRect area;
    for (int y = 0; y < shot.height(); ++y) {
        for (int x = 0; x < shot.width(); ++x) {
            // Compares all four bytes, so the colour must carry the alpha that pixel() returns,
            // 0xff for an opaque picture. Without a match the rectangle stays empty.
            if (shot.pixel(x, y) == colour)
                area |= QRect(x, y, 1, 1);
        }
    }
    return area;
}

} // namespace e2e
