// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArray>
#include <QImage>

// The helmet of the window icon and the desktop icons, drawn afresh for
// each size so that small sizes stay crisp. Transparent around the helmet.
QImage drawHelmet(int size);

// The same helmet as an SVG document, with the detail of the large sizes.
QByteArray helmetSvg();

// The pale parchment behind the top panel, 753 x 258.
QImage drawTexture();

// Where the logo sits on the texture: the logo's background is that
// part of the texture, so the two meet without a seam.
constexpr int logoLeft = 136;

// The title logo, 143 x 79, drawn on the texture at logoLeft.
QImage drawLogo(const QImage& texture);
