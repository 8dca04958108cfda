// SPDX-License-Identifier: MIT
#pragma once

#include <QBitArray>
#include <QByteArray>
#include <QImage>
#include <QList>

// One picture of an icon file: palette indices plus a transparency mask.
struct IconImage {
    int bits = 0;    // 4 or 8
    QImage indexed;  // Format_Indexed8, colour table of 1 << bits entries
    QBitArray clear; // row-major, true where the pixel is transparent

    QImage toArgb() const;
};

// The sixteen colours every display could show.
QList<QRgb> vgaPalette();

// A palette for the opaque pixels of image: black first, then up to
// colours - 1 entries chosen by median cut.
QList<QRgb> adaptivePalette(const QImage& image, int colours);

// Maps each pixel to its nearest palette entry among those in usable
// (all of them when it is empty); alpha below one half becomes transparent.
IconImage quantize(const QImage& image, const QList<QRgb>& palette, int bits, const QList<int>& usable = {});

QByteArray encodeIco(const QList<IconImage>& images);
