// SPDX-License-Identifier: MIT
#include "drawing.h"

#include <QGradient>
#include <QPainter>
#include <QStringList>
#include <QXmlStreamWriter>

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

// Shapes are drawn in list order, so later ones cover earlier ones. encodeSvg() writes its paths
// in the same order to give the same picture.
void paint(QPainter& p, const Drawing& drawing)
{
    for (const Shape& shape : drawing) {
        // Saving and restoring around each shape keeps its clip from reaching the next one, which
        // sets none of its own if its clip is empty.
        p.save();
        // An empty clip means unclipped, not that nothing shows; encodeSvg() reads it the same
        // way.
        if (!shape.clip.isEmpty())
            p.setClipPath(shape.clip);
        p.setPen(shape.pen);
        p.setBrush(shape.fill);
        p.drawPath(shape.path);
        p.restore();
    }
}

namespace {

// Six significant digits are far finer than any size an icon is shown at.
QString number(qreal v)
{
    // Anything nearer to zero than 1e-9 is written as 0, which removes rounding residue such as
    // 1e-17 as well as a negative zero. 12.3456789 becomes 12.3457.
    return QString::number(std::abs(v) < 1e-9 ? 0.0 : v, 'g', 6);
}

QString point(QPointF p)
{
    return number(p.x()) + u',' + number(p.y());
}

// A figure that ends where it began is closed with Z: Qt's stroker joins
// such a figure's ends instead of capping them, and so does SVG after Z.
QString pathData(const QPainterPath& path)
{
    QStringList out, figure;
    QPointF start, end;
    bool endsInLine = false;
    const auto flush = [&] {
        // The size test passes over the empty figure at the first flush and a move with nothing
        // after it, whose end equals its start without being closed.
        if (figure.size() > 1 && end == start) {
            // Z draws the closing line itself, so a last line back to the start is dropped: M0,0
            // L10,0 L10,10 L0,0 becomes M0,0 L10,0 L10,10 Z. A closing curve must stay, as Z could
            // only replace it with a straight line.
            if (endsInLine)
                figure.removeLast();
            figure.append(u"Z"_s);
        }
        out += figure;
        figure.clear();
    };
    for (int i = 0; i < path.elementCount(); ++i) {
        const QPainterPath::Element e = path.elementAt(i);
        if (e.isMoveTo()) {
            flush();
            start = e;
            figure.append(u'M' + point(e));
        } else if (e.isLineTo()) {
            figure.append(u'L' + point(e));
        } else { // a curve: its two control points, then its end
            figure.append(u'C' + point(e) + u' ' + point(path.elementAt(i + 1)) + u' ' + point(path.elementAt(i + 2)));
            i += 2;
        }
        // Read after i has moved past a curve's extra elements, so this is the curve's end and not
        // its first control point.
        end = path.elementAt(i);
        endsInLine = e.isLineTo();
    }
    // No move follows the last figure to flush it.
    flush();
    return out.join(u' ');
}

bool opaque(const QColor& c)
{
    return c.alpha() == 255;
}

// What this writer can say in SVG: opaque solid and gradient fills in the
// drawing's own coordinates, and solid opaque pens of a real width.
bool expressible(const Shape& shape)
{
    const QBrush& fill = shape.fill;
    const QGradient* g = fill.gradient();
    const QGradientStops stops = g ? g->stops() : QGradientStops();
    // Each condition matches something writeGradient() leaves out: it writes no opacity, no spread
    // method and no gradient transform, and SVG has no conical gradient. Loosening one here means
    // writing it there.
    const bool fillOk = fill.style() == Qt::NoBrush || (fill.style() == Qt::SolidPattern && opaque(fill.color()))
        || (g && g->type() != QGradient::ConicalGradient && g->coordinateMode() == QGradient::LogicalMode
            && g->spread() == QGradient::PadSpread && fill.transform().isIdentity()
            && std::all_of(stops.begin(), stops.end(), [](const QGradientStop& s) { return opaque(s.second); }));
    const QPen& pen = shape.pen;
    // A pen of width 0 counts as cosmetic and is refused: Qt draws it one pixel wide, while SVG
    // draws no stroke of width 0.
    const bool penOk = pen.style() == Qt::NoPen
        || (pen.style() == Qt::SolidLine && !pen.isCosmetic() && pen.brush().style() == Qt::SolidPattern
            && opaque(pen.color()));
    return fillOk && penOk;
}

// Relies on expressible() having refused conical gradients: whatever is not linear is cast to
// radial.
void writeGradient(QXmlStreamWriter& xml, const QGradient& g, const QString& id)
{
    if (g.type() == QGradient::LinearGradient) {
        const auto& linear = static_cast<const QLinearGradient&>(g);
        xml.writeStartElement(u"linearGradient"_s);
        xml.writeAttribute(u"id"_s, id);
        xml.writeAttribute(u"x1"_s, number(linear.start().x()));
        xml.writeAttribute(u"y1"_s, number(linear.start().y()));
        xml.writeAttribute(u"x2"_s, number(linear.finalStop().x()));
        xml.writeAttribute(u"y2"_s, number(linear.finalStop().y()));
    } else {
        const auto& radial = static_cast<const QRadialGradient&>(g);
        xml.writeStartElement(u"radialGradient"_s);
        xml.writeAttribute(u"id"_s, id);
        xml.writeAttribute(u"cx"_s, number(radial.center().x()));
        xml.writeAttribute(u"cy"_s, number(radial.center().y()));
        xml.writeAttribute(u"r"_s, number(radial.radius()));
        // SVG puts a missing focal point at the centre and takes a missing focal radius as 0, so
        // both are written only where they differ.
        if (radial.focalPoint() != radial.center()) {
            xml.writeAttribute(u"fx"_s, number(radial.focalPoint().x()));
            xml.writeAttribute(u"fy"_s, number(radial.focalPoint().y()));
        }
        if (radial.focalRadius() > 0)
            xml.writeAttribute(u"fr"_s, number(radial.focalRadius()));
    }
    // Without this SVG would read the coordinates as fractions of the shape's bounding box.
    xml.writeAttribute(u"gradientUnits"_s, u"userSpaceOnUse"_s);
    for (const QGradientStop& stop : g.stops()) {
        xml.writeEmptyElement(u"stop"_s);
        xml.writeAttribute(u"offset"_s, number(stop.first));
        xml.writeAttribute(u"stop-color"_s, stop.second.name());
    }
    xml.writeEndElement();
}

// Adds attributes to the element started last, so it must be called before another element or any
// text is written.
void writePen(QXmlStreamWriter& xml, const QPen& pen)
{
    if (pen.style() == Qt::NoPen) {
        xml.writeAttribute(u"stroke"_s, u"none"_s);
        return;
    }
    xml.writeAttribute(u"stroke"_s, pen.color().name());
    xml.writeAttribute(u"stroke-width"_s, number(pen.widthF()));
    switch (pen.capStyle()) {
    case Qt::FlatCap:
        break; // SVG's own default
    case Qt::SquareCap:
        xml.writeAttribute(u"stroke-linecap"_s, u"square"_s);
        break;
    default:
        xml.writeAttribute(u"stroke-linecap"_s, u"round"_s);
        break;
    }
    switch (pen.joinStyle()) {
    case Qt::RoundJoin:
        xml.writeAttribute(u"stroke-linejoin"_s, u"round"_s);
        break;
    case Qt::BevelJoin:
        xml.writeAttribute(u"stroke-linejoin"_s, u"bevel"_s);
        break;
    // Miter is SVG's default join, so only the limit is written; a limit of 2 goes out as 4.
    default:
        // Qt measures the limit from the corner point, SVG across the line.
        xml.writeAttribute(u"stroke-miterlimit"_s, number(2 * pen.miterLimit()));
        break;
    }
}

} // namespace

QByteArray encodeSvg(const Drawing& drawing, QSizeF canvas)
{
    // Checked before anything is written, so one shape beyond SVG's reach gives an empty result
    // and never half a picture. A drawing without shapes passes and still gives a document.
    if (!std::all_of(drawing.begin(), drawing.end(), expressible))
        return {};

    QByteArray bytes;
    QXmlStreamWriter xml(&bytes);
    xml.setAutoFormatting(true);
    xml.setAutoFormattingIndent(1);
    xml.writeStartDocument();
    xml.writeStartElement(u"svg"_s);
    xml.writeDefaultNamespace(u"http://www.w3.org/2000/svg"_s);
    xml.writeAttribute(u"width"_s, number(canvas.width()));
    xml.writeAttribute(u"height"_s, number(canvas.height()));
    xml.writeAttribute(u"viewBox"_s, u"0 0 %1 %2"_s.arg(number(canvas.width()), number(canvas.height())));
    // A QPainterPath fills by the odd-even rule unless told otherwise.
    xml.writeAttribute(u"fill-rule"_s, u"evenodd"_s);
    // Paths inside a clipPath follow clip-rule and not fill-rule, so both are set on the root, and
    // a winding path overrides the one that applies to it.
    xml.writeAttribute(u"clip-rule"_s, u"evenodd"_s);

    // Gradients and clips first, each clip once however many shapes share it.
    QList<QPainterPath> clips;
    for (const Shape& shape : drawing) {
        if (!shape.clip.isEmpty() && !clips.contains(shape.clip))
            clips.append(shape.clip);
    }
    xml.writeStartElement(u"defs"_s);
    // Gradients are numbered by their shape's place in the drawing, so numbers may be skipped: if
    // only shape 2 has one, its id is fill2. The path loop below builds the same id from the same
    // index.
    for (int i = 0; i < drawing.size(); ++i) {
        if (const QGradient* g = drawing[i].fill.gradient())
            writeGradient(xml, *g, u"fill%1"_s.arg(i));
    }
    // Clips are numbered by their place in the list without repeats. If shapes 0 and 1 share a
    // clip and shape 2 has another, the paths refer to clip0, clip0 and clip1.
    for (int i = 0; i < clips.size(); ++i) {
        xml.writeStartElement(u"clipPath"_s);
        xml.writeAttribute(u"id"_s, u"clip%1"_s.arg(i));
        xml.writeEmptyElement(u"path"_s);
        xml.writeAttribute(u"d"_s, pathData(clips[i]));
        if (clips[i].fillRule() == Qt::WindingFill)
            xml.writeAttribute(u"clip-rule"_s, u"nonzero"_s);
        xml.writeEndElement();
    }
    xml.writeEndElement();

    for (int i = 0; i < drawing.size(); ++i) {
        const Shape& shape = drawing[i];
        // The writer keeps an empty element open for attributes until the next one starts, so
        // everything up to the clip reference belongs to this path.
        xml.writeEmptyElement(u"path"_s);
        xml.writeAttribute(u"d"_s, pathData(shape.path));
        if (shape.path.fillRule() == Qt::WindingFill)
            xml.writeAttribute(u"fill-rule"_s, u"nonzero"_s);
        if (shape.fill.gradient())
            xml.writeAttribute(u"fill"_s, u"url(#fill%1)"_s.arg(i));
        else
            xml.writeAttribute(u"fill"_s, shape.fill.style() == Qt::NoBrush ? u"none"_s : shape.fill.color().name());
        writePen(xml, shape.pen);
        if (!shape.clip.isEmpty())
            xml.writeAttribute(u"clip-path"_s, u"url(#clip%1)"_s.arg(clips.indexOf(shape.clip)));
    }
    // Also closes the svg element, which is still open here.
    xml.writeEndDocument();
    return bytes;
}
