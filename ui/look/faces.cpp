// SPDX-License-Identifier: MIT
#include "look/faces.h"

#include <QApplication>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QRect>

#include <algorithm>
#include <span>
#include <utility>

namespace look {

namespace {

// The first of these faces that is installed, looked up once. A font that
// names only a face that exists spares the font system a search for each
// missing one, with its fallback lists, for every size and weight.
QStringList installedFirst(std::span<const char* const> faces)
{
    QStringList names;
    for (const char* face : faces)
        names << QString::fromLatin1(face);
    const QStringList installed = QFontDatabase::families();
    for (const QString& name : names) {
        if (installed.contains(name))
            return {name};
    }
    return names;
}

// Full hinting puts every glyph on whole pixels, so each letter keeps one
// pitch as in the classic faces. At scale 1 the glyphs are solid, in the
// exact palette colour; on a denser screen smoothing reads better.
QFont classicFont(const QStringList& families, qreal points, bool bold)
{
    QFont font;
    font.setFamilies(families);
    font.setStyleHint(QFont::SansSerif);
    font.setHintingPreference(QFont::PreferFullHinting);
    font.setStyleStrategy(qApp->devicePixelRatio() > 1 ? QFont::PreferAntialias : QFont::NoAntialias);
    font.setPointSizeF(points);
    font.setBold(bold);
    return font;
}

TextCoverage& textCoverage()
{
    static TextCoverage cover;
    return cover;
}

} // namespace

QFont sansFont(qreal points, bool bold)
{
    // The classic 8-bit dialog face where it exists, else its closest kin.
    static const QStringList families = installedFirst(SansFaces);
    return classicFont(families, points, bold);
}

QFont arialFont(qreal points)
{
    static const QStringList families = installedFirst(ArialFaces);
    return classicFont(families, points, false);
}

QFont fitted(QFont font, const QList<FixedText>& texts)
{
    // One pixel a step at 96 dpi, down to half the size at most.
    constexpr qreal Step = 0.75;
    const qreal smallest = font.pointSizeF() / 2;
    for (;;) {
        const QFontMetrics metrics(font);
        const bool all = std::all_of(texts.begin(), texts.end(), [&](const FixedText& t) {
            // The glyphs' ink, from the top of the line, stays inside the label.
            const QRect ink = metrics.tightBoundingRect(t.text).translated(0, metrics.ascent());
            return metrics.horizontalAdvance(t.text) <= t.label.width() && ink.bottom() < t.label.height()
                && ink.right() < t.label.width();
        });
        if (all || font.pointSizeF() - Step < smallest)
            return font;
        font.setPointSizeF(font.pointSizeF() - Step);
    }
}

QFont windowFont()
{
    return sansFont(8.25, false);
}
QFont civFont()
{
    return sansFont(8.25, true);
}
QFont headingFont()
{
    return sansFont(9.75, true);
}

void setTextCoverage(TextCoverage cover)
{
    textCoverage() = std::move(cover);
}

void coverText(QStringView text)
{
    if (const TextCoverage& cover = textCoverage())
        cover(text, {windowFont(), civFont()});
}

} // namespace look
