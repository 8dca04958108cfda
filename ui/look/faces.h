// SPDX-License-Identifier: MIT
// The faces and sizes both windows draw their text in, and the one thing
// they need of the process's font set-up: fallback faces for text their
// faces lack.
#pragma once

#include <QFont>
#include <QList>
#include <QSize>
#include <QString>
#include <QStringView>

#include <array>
#include <functional>

namespace look {

// The faces the windows ask for, each list in order of preference: the
// classic 8-bit dialog face where it exists, else its closest kin.
inline constexpr std::array<const char*, 4> SansFaces{"MS Sans Serif", "Liberation Sans", "Arial", "DejaVu Sans"};
inline constexpr std::array<const char*, 3> ArialFaces{"Arial", "Liberation Sans", "DejaVu Sans"};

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

// Makes sure text that these fonts cannot draw whole finds fallback faces
// before it is first drawn. How is the process's matter: it installs the
// way once, before the windows are made; without one, nothing is done.
using TextCoverage = std::function<void(QStringView text, const QList<QFont>& fonts)>;
void setTextCoverage(TextCoverage cover);
// Text that the data file brings, in the fonts its controls show it in.
void coverText(QStringView text);

} // namespace look
