// SPDX-License-Identifier: MIT
#include "look/colours.h"

#include <QWidget>

#include <algorithm>
#include <cmath>

namespace look {

// Sets palette colours on widgets and keeps a scheme colour only where it stands out: luminance
// feeds contrast, contrast decides readableOver, and setReadableOver applies that to a palette.
void setColour(QWidget* widget, QPalette::ColorRole role, QColor colour)
{
    QPalette palette = widget->palette();
    palette.setColor(role, colour);
    widget->setPalette(palette);
}

namespace {

// The relative luminance of an sRGB colour.
qreal luminance(QColor c)
{
    const auto linear = [](qreal v) { return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
    return 0.2126 * linear(c.redF()) + 0.7152 * linear(c.greenF()) + 0.0722 * linear(c.blueF());
}

} // namespace

qreal contrast(QColor a, QColor b)
{
    const qreal la = luminance(a), lb = luminance(b);
    // Taking the larger over the smaller makes argument order irrelevant; 0.05 keeps the divisor
    // above zero for black.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QColor readableOver(QColor scheme, std::initializer_list<QColor> fixed)
{
    // One failing colour is enough: grey 0x808080 over white gives 1.05 / 0.266, about 3.9, so
    // black is returned. An empty list keeps the scheme's colour.
    const bool readable = std::all_of(fixed.begin(), fixed.end(),
                                      [&](QColor c) { return contrast(scheme, c) >= ReadableContrast; });
    return readable ? scheme : ReadableBlack;
}

void setReadableOver(QPalette& palette, QPalette::ColorRole role, const QPalette& scheme,
                     std::initializer_list<QColor> fixed)
{
    // Each group is judged apart, so a pale disabled colour can turn black while the active one
    // stays.
    for (int group = 0; group < QPalette::NColorGroups; ++group) {
        const auto g = QPalette::ColorGroup(group);
        palette.setColor(g, role, readableOver(scheme.color(g, role), fixed));
    }
}

} // namespace look
