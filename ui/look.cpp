#include "look.h"

#include <QApplication>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QImageReader>
#include <QPainter>
#include <QProxyStyle>
#include <QStyleOption>
#include <QStyle>
#include <QStyleFactory>
#include <QWidget>

#include <algorithm>

void setColour(QWidget* widget, QPalette::ColorRole role, QColor colour)
{
    QPalette palette = widget->palette();
    palette.setColor(role, colour);
    widget->setPalette(palette);
}

namespace look {
namespace {

// Fusion, with a dotted focus outline: Fusion's own tinted fill would change
// the colour of the focused box's caption.
class Style : public QProxyStyle {
public:
    Style() : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))) {}

    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget) const override
    {
        if (element != PE_FrameFocusRect) {
            QProxyStyle::drawPrimitive(element, option, painter, widget);
            return;
        }
        if (!(option->state & State_KeyboardFocusChange))
            return;  // as Fusion: only once the keyboard has been used
        painter->save();
        painter->setPen(QPen(option->palette.windowText().color(), 1, Qt::DotLine));
        painter->setBrush(Qt::NoBrush);
        painter->drawRect(option->rect.adjusted(0, 0, -1, -1));
        painter->restore();
    }
};

} // namespace

void applyApplicationLook(QApplication& app)
{
    // Fusion draws every palette role as set; the colours by role stay the
    // desktop's own, so the scheme's button face and text carry through.
    app.setStyle(new Style);
    app.setWindowIcon(windowIcon());
}

namespace {

// The first of these faces that is installed, looked up once. A font that
// names only a face that exists spares the font system a search for each
// missing one, with its fallback lists, for every size and weight.
QStringList installedFirst(std::initializer_list<const char*> faces)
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

} // namespace

QFont sansFont(qreal points, bool bold)
{
    // The classic 8-bit dialog face where it exists, else its closest kin.
    static const QStringList families =
        installedFirst({"MS Sans Serif", "Liberation Sans", "Arial", "DejaVu Sans"});
    return classicFont(families, points, bold);
}

QFont arialFont(qreal points)
{
    static const QStringList families = installedFirst({"Arial", "Liberation Sans", "DejaVu Sans"});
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

QFont windowFont() { return sansFont(8.25, false); }
QFont civFont() { return sansFont(8.25, true); }
QFont headingFont() { return sansFont(9.75, true); }

QIcon windowIcon()
{
    static const QIcon icon(QStringLiteral(":/images/helmet.ico"));
    return icon;
}

QPixmap texture(QSize shown)
{
    // Drawn unscaled from its top-left corner, so the rest is never decoded.
    QImageReader reader(QStringLiteral(":/images/texture.jpg"));
    reader.setClipRect(QRect(QPoint(), shown) & QRect(QPoint(), reader.size()));
    return QPixmap::fromImage(reader.read());
}

QPixmap logo()
{
    return QPixmap(QStringLiteral(":/images/logo.jpg"));
}

} // namespace look
