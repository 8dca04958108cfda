// SPDX-License-Identifier: MIT
#pragma once

#include <QBrush>
#include <QByteArray>
#include <QList>
#include <QPainterPath>
#include <QPen>
#include <QSizeF>

class QPainter;

// One shape of a drawing: filled, then outlined, inside its clip.
struct Shape {
    Shape(QPainterPath path, QBrush fill, QPen pen, QPainterPath clip = {})
        : path(std::move(path)), fill(std::move(fill)), pen(std::move(pen)), clip(std::move(clip))
    { }

    QPainterPath path;
    QBrush fill;       // Qt::NoBrush: not filled
    QPen pen;          // Qt::NoPen: not outlined
    QPainterPath clip; // empty: not clipped
};

// Shapes from back to front, so that one description gives both the
// painted sizes and the scalable file.
using Drawing = QList<Shape>;

void paint(QPainter& p, const Drawing& drawing);

// An SVG document of the drawing on a canvas of the given size, in the
// drawing's own units. Knows the solid, linear and radial brushes.
QByteArray encodeSvg(const Drawing& drawing, QSizeF canvas);
