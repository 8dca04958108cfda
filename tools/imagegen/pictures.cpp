// SPDX-License-Identifier: MIT
#include "pictures.h"

#include "drawing.h"

#include <QFont>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

const QColor outline(0x20, 0x18, 0x18);

// The helmet seen from the front, on a 64 x 64 grid: a rounded shell
// with cheek guards and a T-shaped face opening, under a crest that
// fans out from side to side. Every icon, painted or scalable, is drawn
// from this one description, so they all show the same picture.
Drawing helmet(qreal penWidth, bool detailed)
{
    QPen pen(outline, penWidth);
    pen.setJoinStyle(Qt::RoundJoin);
    Drawing shapes;

    QPainterPath crest;
    crest.moveTo(6, 32);
    crest.cubicTo(4, -4, 60, -4, 58, 32);
    crest.cubicTo(50, 22, 14, 22, 6, 32);
    QRadialGradient crestFill(32, 30, 26);
    crestFill.setColorAt(0, QColor(0xe8, 0x30, 0x20));
    crestFill.setColorAt(1, QColor(0xa0, 0x10, 0x10));
    shapes.append({crest, crestFill, pen});
    if (detailed) {
        // Bristles fanning out from the crest's root.
        QPainterPath bristles;
        for (int i = 1; i < 12; ++i) {
            const qreal a = M_PI * (0.08 + 0.84 * i / 12.0);
            bristles.moveTo(32, 34);
            bristles.lineTo(32 - 30 * std::cos(a), 34 - 30 * std::sin(a));
        }
        shapes.append({bristles, Qt::NoBrush, QPen(QColor(0x78, 0x08, 0x08), penWidth * 0.6), crest});
    }

    QPainterPath shell;
    shell.moveTo(14, 38);
    shell.cubicTo(14, 24, 22, 16, 32, 16);
    shell.cubicTo(42, 16, 50, 24, 50, 38);
    shell.cubicTo(50, 48, 49, 56, 44, 60);
    shell.lineTo(20, 60);
    shell.cubicTo(15, 56, 14, 48, 14, 38);
    shell.closeSubpath();
    QLinearGradient steel(14, 20, 50, 44);
    steel.setColorAt(0, QColor(0xf4, 0xf4, 0xf4));
    steel.setColorAt(0.45, QColor(0xc4, 0xc4, 0xc8));
    steel.setColorAt(1, QColor(0x70, 0x70, 0x78));
    shapes.append({shell, steel, pen});

    // The bronze brow band and the ridge that holds the crest, each a
    // shape of its own: as one path their overlap would fill as a hole.
    const QColor bronze(0xc8, 0x98, 0x38);
    const auto rect = [](QRectF r) {
        QPainterPath path;
        path.addRect(r);
        return path;
    };
    shapes.append({rect({10, 29, 44, 4}), bronze, Qt::NoPen, shell});
    shapes.append({rect({30.5, 14, 3, 16}), bronze, Qt::NoPen, shell});
    if (detailed) {
        QPainterPath rivets;
        for (int x : {17, 24, 40, 47})
            rivets.addEllipse(QPointF(x, 31), 0.9, 0.9);
        shapes.append({rivets, QColor(0x70, 0x50, 0x10), Qt::NoPen, shell});
    }

    // The face opening: a slit for the eyes, and a gap between the cheek
    // guards down to the bottom edge.
    QPainterPath opening;
    opening.moveTo(19, 36);
    opening.quadTo(32, 34, 45, 36);
    opening.lineTo(45, 40);
    opening.quadTo(39, 40, 36, 41);
    opening.lineTo(37.5, 60);
    opening.lineTo(26.5, 60);
    opening.lineTo(28, 41);
    opening.quadTo(25, 40, 19, 40);
    opening.closeSubpath();
    // Small sizes leave out its outline, which would swallow the cheeks.
    shapes.append({opening, QColor(0x30, 0x24, 0x24), detailed ? pen : QPen(Qt::NoPen)});

    // The nose guard, in front of the opening.
    shapes.append({rect({30.5, 32, 3, 15}), QColor(0xb0, 0xb0, 0xb4), pen});

    // The shell's edge once more, over the bottom of the opening.
    shapes.append({shell, Qt::NoBrush, pen});
    return shapes;
}

// The outline of the sizes above 16 px, in grid units: two pixels at 48.
constexpr qreal largeOutline = 64 / 24.0;

// Reproducible noise: the output of mt19937 is fixed by the standard,
// unlike the library's distributions.
class Noise {
public:
    explicit Noise(unsigned seed) : m_rng(seed) { }
    double uniform() { return m_rng() / 4294967296.0; }
    double between(double lo, double hi) { return lo + (hi - lo) * uniform(); }

private:
    std::mt19937 m_rng;
};

// Smooth value noise on a lattice of the given cell size, in 0..1.
std::vector<double> valueNoise(int w, int h, int cell, Noise& noise)
{
    const int gw = w / cell + 2, gh = h / cell + 2;
    std::vector<double> lattice(gw * gh);
    for (double& v : lattice)
        v = noise.uniform();
    const auto smooth = [](double t) { return t * t * (3 - 2 * t); };
    std::vector<double> out(w * h);
    for (int y = 0; y < h; ++y) {
        const int gy = y / cell;
        const double ty = smooth(double(y % cell) / cell);
        for (int x = 0; x < w; ++x) {
            const int gx = x / cell;
            const double tx = smooth(double(x % cell) / cell);
            const auto at = [&](int i, int j) { return lattice[j * gw + i]; };
            const double top = at(gx, gy) + (at(gx + 1, gy) - at(gx, gy)) * tx;
            const double bottom = at(gx, gy + 1) + (at(gx + 1, gy + 1) - at(gx, gy + 1)) * tx;
            out[y * w + x] = top + (bottom - top) * ty;
        }
    }
    return out;
}

} // namespace

QImage drawHelmet(int size)
{
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    // The smallest size is drawn without smoothing, for hard pixel edges.
    p.setRenderHint(QPainter::Antialiasing, size > 16);
    const qreal scale = size / 64.0;
    p.scale(scale, scale);
    // One pixel of outline at 16 px; larger sizes keep the proportion.
    paint(p, helmet(size <= 16 ? 1 / scale : largeOutline, size >= 32));
    p.end();
    return image;
}

QByteArray helmetSvg()
{
    return encodeSvg(helmet(largeOutline, true), QSizeF(64, 64));
}

QImage drawTexture()
{
    const int w = 753, h = 258;
    Noise noise(0x7e1a0a);

    // Cloudy shading from a few octaves of noise.
    std::vector<double> shade(w * h, 0.0);
    const std::pair<int, double> octaves[] = {{96, 0.45}, {40, 0.3}, {16, 0.17}, {6, 0.08}};
    for (const auto& [cell, weight] : octaves) {
        const std::vector<double> layer = valueNoise(w, h, cell, noise);
        for (int i = 0; i < w * h; ++i)
            shade[i] += weight * layer[i];
    }

    // From the panel's own #FFFFCC down to a slightly deeper straw.
    const QColor light(0xff, 0xff, 0xcc), deep(0xf4, 0xec, 0xb4);
    QImage image(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y) {
        QRgb* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < w; ++x) {
            // Weight the darker clouds, so most of the sheet stays light.
            const double t = std::clamp((shade[y * w + x] - 0.35) / 0.4, 0.0, 1.0);
            const double u = t * t;
            line[x] = qRgb(int(std::lround(light.red() + (deep.red() - light.red()) * u)),
                           int(std::lround(light.green() + (deep.green() - light.green()) * u)),
                           int(std::lround(light.blue() + (deep.blue() - light.blue()) * u)));
        }
    }

    // Fibres: short, faint, mostly level strokes, as in laid paper.
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    for (int i = 0; i < 700; ++i) {
        const QPointF start(noise.between(-20, w), noise.between(0, h));
        const double angle = noise.between(-0.35, 0.35);
        const double length = noise.between(8, 36);
        const QPointF end = start + QPointF(length * std::cos(angle), length * std::sin(angle));
        const QPointF bend = (start + end) / 2 + QPointF(0, noise.between(-3, 3));
        QPainterPath fibre(start);
        fibre.quadTo(bend, end);
        const bool dark = noise.uniform() < 0.7;
        QColor colour = dark ? QColor(0xd8, 0xc8, 0x88) : QColor(0xff, 0xff, 0xf0);
        colour.setAlphaF(noise.between(0.08, 0.24));
        p.setPen(QPen(colour, noise.between(0.5, 1.1), Qt::SolidLine, Qt::RoundCap));
        p.drawPath(fibre);
    }
    p.end();
    return image;
}

QImage drawLogo(const QImage& texture)
{
    const int w = 143, h = 79;
    QImage image = texture.copy(logoLeft, 0, w, h);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);

    const QColor ink(0x6b, 0x24, 0x18), gold(0xb8, 0x88, 0x28), steelDark(0x40, 0x40, 0x48);

    // Crossed swords behind the shield, hilts down.
    const auto sword = [&](QPointF hilt, QPointF tip) {
        const QLineF blade(hilt, tip);
        const QPointF unit = (tip - hilt) / blade.length();
        const QPointF across(-unit.y(), unit.x());
        p.setPen(QPen(steelDark, 3.2, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(hilt + unit * 6, tip);
        p.setPen(QPen(QColor(0xe4, 0xe4, 0xe8), 1.4, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(hilt + unit * 6.5, tip - unit * 1.2);
        p.setPen(QPen(ink, 2.4, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(hilt, hilt + unit * 6);
        p.setPen(QPen(gold, 2.4, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(hilt + unit * 6 - across * 4.5, hilt + unit * 6 + across * 4.5);
        p.setPen(QPen(steelDark, 0.8));
        p.setBrush(gold);
        p.drawEllipse(hilt, 1.8, 1.8);
    };
    sword(QPointF(50, 75), QPointF(90, 37));
    sword(QPointF(93, 75), QPointF(53, 37));

    // The shield: gold rim, red field, a gold chevron.
    QPainterPath shield;
    shield.moveTo(60, 39);
    shield.lineTo(83, 39);
    shield.cubicTo(83, 58, 78, 67, 71.5, 72);
    shield.cubicTo(65, 67, 60, 58, 60, 39);
    shield.closeSubpath();
    p.setPen(QPen(ink, 1.2));
    p.setBrush(gold);
    p.drawPath(shield);
    QPainterPath field;
    field.moveTo(62.5, 41.5);
    field.lineTo(80.5, 41.5);
    field.cubicTo(80.5, 57, 76.5, 64.5, 71.5, 68.8);
    field.cubicTo(66.5, 64.5, 62.5, 57, 62.5, 41.5);
    field.closeSubpath();
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x9c, 0x22, 0x18));
    p.drawPath(field);
    p.save();
    p.setClipPath(field);
    QPainterPath chevron;
    chevron.moveTo(60, 60);
    chevron.lineTo(71.5, 47);
    chevron.lineTo(83, 60);
    p.setPen(QPen(gold, 3.4));
    p.setBrush(Qt::NoBrush);
    p.drawPath(chevron);
    p.restore();

    // The name above, with a pale edge below it so it reads as pressed in.
    QFont font;
    font.setFamilies({u"Liberation Serif"_s, u"DejaVu Serif"_s});
    font.setStyleHint(QFont::Serif);
    font.setPixelSize(30);
    font.setBold(true);
    p.setFont(font);
    const QRect title(0, 2, w, 32);
    p.setPen(QColor(0xff, 0xff, 0xf4));
    p.drawText(title.translated(0, 1), Qt::AlignCenter, u"Velmora"_s);
    p.setPen(ink);
    p.drawText(title, Qt::AlignCenter, u"Velmora"_s);

    // A thin rule on either side of the emblem.
    p.setPen(QPen(gold, 1.0));
    p.drawLine(QPointF(14, 56.5), QPointF(46, 56.5));
    p.drawLine(QPointF(97, 56.5), QPointF(129, 56.5));
    p.setPen(Qt::NoPen);
    p.setBrush(gold);
    for (const qreal x : {12.0, 131.0}) {
        QPolygonF diamond{{x - 2.5, 56.5}, {x, 54}, {x + 2.5, 56.5}, {x, 59}};
        p.drawPolygon(diamond);
    }
    p.end();
    return image;
}
