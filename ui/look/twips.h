// SPDX-License-Identifier: MIT
// Places in the windows' own unit: 15 twips make one logical pixel.
#pragma once

#include <QRect>

namespace look {

// A place in twips, from the top-left corner of the control's container.
struct Twips {
    int left, top, width, height;
};
constexpr int TwipsPerPixel = 15;

constexpr QRect toPixels(Twips t)
{
    return {t.left / TwipsPerPixel, t.top / TwipsPerPixel, t.width / TwipsPerPixel, t.height / TwipsPerPixel};
}

} // namespace look
