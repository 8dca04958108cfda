// The look both windows share: twips, colours, fonts and pictures.
#pragma once

#include <QColor>
#include <QFont>
#include <QIcon>
#include <QList>
#include <QPalette>
#include <QPixmap>
#include <QRect>
#include <QString>

#include <array>
#include <initializer_list>

class QApplication;
class QWidget;

namespace look {

// A place in twips; 15 twips make one logical pixel.
struct Twips {
    int left, top, width, height;
};
constexpr int TwipsPerPixel = 15;

constexpr QRect toPixels(Twips t)
{
    return {t.left / TwipsPerPixel, t.top / TwipsPerPixel, t.width / TwipsPerPixel, t.height / TwipsPerPixel};
}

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

// The About box.
inline const QColor AboutBackground{0x80, 0x40, 0x40};
inline const QColor AboutText{0xFF, 0xFF, 0xFF};
inline const QColor WrittenByText{0x00, 0x80, 0x80};
inline const QColor AboutSeparator{0xFF, 0xC0, 0x80};

// The faces the windows ask for, each list in order of preference: the
// classic 8-bit dialog face where it exists, else its closest kin.
inline constexpr std::array<const char*, 4> SansFaces{"MS Sans Serif", "Liberation Sans", "Arial", "DejaVu Sans"};
inline constexpr std::array<const char*, 3> ArialFaces{"Arial", "Liberation Sans", "DejaVu Sans"};

// Fusion everywhere, so the colours set by palette look the same on every desktop.
void applyApplicationLook(QApplication& app);

QFont windowFont();  // 8.25 pt regular
QFont civFont();     // 8.25 pt bold
QFont headingFont(); // 9.75 pt bold
QFont sansFont(qreal points, bool bold);
QFont arialFont(qreal points);

// A built-in text and the label it has to fit, on one line.
struct FixedText {
    QString text;
    QSize label;
};
// The font at its own size where each text fits its label, as in the faces
// the window is drawn in; for a wider or taller face, the largest smaller
// size at which they all do. The face and weight stay.
QFont fitted(QFont font, const QList<FixedText>& texts);

QIcon windowIcon();
QPixmap texture(QSize shown); // the part a panel of that size shows
QPixmap logo();

} // namespace look
