// SPDX-License-Identifier: MIT
// The fixed colours of both windows, and how a colour of the desktop's
// scheme stays readable over them.
#pragma once

#include <QColor>
#include <QPalette>

#include <initializer_list>

class QWidget;

namespace look {

// Sets one role in every colour group of the widget's palette.
void setColour(QWidget* widget, QPalette::ColorRole role, QColor colour);

// The main window.

inline const QColor TopPanel{0xFF, 0xFF, 0xCC};
inline const QColor PlainCiv{0xFF, 0xFF, 0xCC};
inline const QColor MatchedCiv{0xFF, 0xFF, 0x80};
inline const QColor BottomPanel{0x00, 0x40, 0x00};
inline const QColor UncheckedText{0x80, 0x80, 0x00};
inline const QColor CheckedText{0xFF, 0xFF, 0x00};
inline const QColor HeadingText{0xFF, 0xFF, 0xFF};
inline const QColor CivText{0x00, 0x00, 0x00};
inline const QColor AbilitiesHeadingText{0x00, 0x00, 0x00};
// The check squares and option circles on the fixed-colour panels: a light
// face with a dark mark whatever the desktop's scheme, so that ticked items
// and the selected civilization always show.
inline const QColor MarkFace{0xFF, 0xFF, 0xFF};
inline const QColor Mark{0x00, 0x00, 0x00};

// The About box.
inline const QColor AboutBackground{0x80, 0x40, 0x40};
inline const QColor AboutText{0xFF, 0xFF, 0xFF};
inline const QColor WrittenByText{0x00, 0x80, 0x80};
inline const QColor AboutSeparator{0xFF, 0xC0, 0x80};

// WCAG's contrast ratio of two colours by their relative luminance: from 1,
// the same, to 21, black on white.
qreal contrast(QColor a, QColor b);
// A colour of the desktop's scheme drawn over fixed colours (a caption or a
// mark over a panel): the scheme's own where it keeps the contrast that text
// needs, 4.5:1, on each of them, else the fixed palette's black.
inline constexpr qreal ReadableContrast = 4.5;
inline const QColor ReadableBlack{0x00, 0x00, 0x00};
QColor readableOver(QColor scheme, std::initializer_list<QColor> fixed);
// Sets one role of a palette, in each colour group, to the scheme's colour
// for it, as readableOver gives it.
void setReadableOver(QPalette& palette, QPalette::ColorRole role, const QPalette& scheme,
                     std::initializer_list<QColor> fixed);

} // namespace look
