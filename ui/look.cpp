#include "look.h"

#include <QApplication>
#include <QStyle>
#include <QStyleFactory>
#include <QWidget>

void setColour(QWidget* widget, QPalette::ColorRole role, QColor colour)
{
    QPalette palette = widget->palette();
    palette.setColor(role, colour);
    widget->setPalette(palette);
}

namespace look {

void applyApplicationLook(QApplication& app)
{
    QStyle* fusion = QStyleFactory::create(QStringLiteral("Fusion"));
    app.setStyle(fusion);
    app.setPalette(fusion->standardPalette());
    app.setWindowIcon(windowIcon());
}

QFont sansFont(qreal points, bool bold)
{
    // The classic 8-bit dialog face where it exists, else its closest kin.
    QFont font;
    font.setFamilies({QStringLiteral("MS Sans Serif"), QStringLiteral("Microsoft Sans Serif"),
                      QStringLiteral("Liberation Sans"), QStringLiteral("Arial"),
                      QStringLiteral("DejaVu Sans")});
    font.setStyleHint(QFont::SansSerif);
    // Solid glyphs in the exact palette colour, as the classic face draws them.
    font.setStyleStrategy(QFont::NoAntialias);
    font.setPointSizeF(points);
    font.setBold(bold);
    return font;
}

QFont arialFont(qreal points)
{
    QFont font;
    font.setFamilies({QStringLiteral("Arial"), QStringLiteral("Liberation Sans"),
                      QStringLiteral("DejaVu Sans")});
    font.setStyleHint(QFont::SansSerif);
    font.setStyleStrategy(QFont::NoAntialias);
    font.setPointSizeF(points);
    return font;
}

QFont windowFont() { return sansFont(8.25, false); }
QFont civFont() { return sansFont(8.25, true); }
QFont headingFont() { return sansFont(9.75, true); }

QIcon windowIcon()
{
    static const QIcon icon(QStringLiteral(":/images/helmet.ico"));
    return icon;
}

QPixmap texture()
{
    return QPixmap(QStringLiteral(":/images/texture.jpg"));
}

QPixmap logo()
{
    return QPixmap(QStringLiteral(":/images/logo.jpg"));
}

} // namespace look
