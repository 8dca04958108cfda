#include "look.h"

#include <QApplication>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QProxyStyle>
#include <QResource>
#include <QStyle>
#include <QStyleFactory>
#include <QStyleOption>
#include <QWidget>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

using namespace Qt::StringLiterals;

namespace look {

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
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QColor readableOver(QColor scheme, std::initializer_list<QColor> fixed)
{
    const bool readable = std::all_of(fixed.begin(), fixed.end(),
                                      [&](QColor c) { return contrast(scheme, c) >= ReadableContrast; });
    return readable ? scheme : ReadableBlack;
}

void setReadableOver(QPalette& palette, QPalette::ColorRole role, const QPalette& scheme,
                     std::initializer_list<QColor> fixed)
{
    for (int group = 0; group < QPalette::NColorGroups; ++group) {
        const auto g = QPalette::ColorGroup(group);
        palette.setColor(g, role, readableOver(scheme.color(g, role), fixed));
    }
}

namespace {

// Fusion, with a dotted focus outline: Fusion's own tinted fill would change
// the colour of the focused box's caption.
class Style : public QProxyStyle {
public:
    Style() : QProxyStyle(QStyleFactory::create(u"Fusion"_s)) { }

    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget) const override
    {
        if ((element == PE_IndicatorCheckBox || element == PE_IndicatorRadioButton)
            && drawCachedIndicator(element, option, painter, widget))
            return;
        if (element != PE_FrameFocusRect) {
            QProxyStyle::drawPrimitive(element, option, painter, widget);
            return;
        }
        if (!(option->state & State_KeyboardFocusChange))
            return; // as Fusion: only once the keyboard has been used
        painter->save();
        painter->setPen(QPen(option->palette.windowText().color(), 1, Qt::DotLine));
        painter->setBrush(Qt::NoBrush);
        painter->drawRect(option->rect.adjusted(0, 0, -1, -1));
        painter->restore();
    }

private:
    // Everything Fusion draws an indicator from.
    struct IndicatorLook {
        PrimitiveElement element;
        State state;
        QSize size;
        qreal dpr;
        QRgb background;
        std::array<QRgb, QPalette::NColorRoles> colours;
        bool operator==(const IndicatorLook&) const = default;
    };

    // Fusion draws each indicator from gradients and antialiased curves, and
    // the window shows the same few looks dozens of times: each is drawn once,
    // onto the control's own flat background as it would be on screen, and
    // copied from then on. Only where that background is known to be flat,
    // and at a whole scale: at 1.25 or 1.5 an indicator starts inside a
    // device pixel, and its antialiased edges differ with where it starts.
    bool drawCachedIndicator(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                             const QWidget* widget) const
    {
        const QBrush background = widget ? widget->palette().brush(widget->backgroundRole()) : QBrush();
        const qreal dpr = painter->device()->devicePixelRatio();
        if (!widget || !widget->autoFillBackground() || background.style() != Qt::SolidPattern
            || painter->transform().type() > QTransform::TxTranslate || painter->opacity() != 1.0
            || !widget->rect().contains(option->rect) || dpr != std::floor(dpr))
            return false;
        IndicatorLook look{element, option->state, option->rect.size(), dpr, background.color().rgba(), {}};
        for (int role = 0; role < QPalette::NColorRoles; ++role)
            look.colours[role] = option->palette.color(QPalette::ColorRole(role)).rgba();

        auto known = std::find_if(m_indicators.begin(), m_indicators.end(),
                                  [&](const auto& entry) { return entry.first == look; });
        if (known == m_indicators.end()) {
            if (m_indicators.size() == MaxIndicators)
                m_indicators.erase(m_indicators.begin());
            QPixmap indicator((QSizeF(look.size) * look.dpr).toSize());
            indicator.setDevicePixelRatio(look.dpr);
            indicator.fill(background.color());
            QPainter p(&indicator);
            QStyleOptionButton atOrigin;
            static_cast<QStyleOption&>(atOrigin) = *option;
            atOrigin.rect.moveTopLeft(QPoint());
            QProxyStyle::drawPrimitive(element, &atOrigin, &p, widget);
            p.end();
            known = m_indicators.insert(m_indicators.end(), {look, indicator});
        }
        painter->drawPixmap(option->rect.topLeft(), known->second);
        return true;
    }

    static constexpr std::size_t MaxIndicators = 32;
    mutable std::vector<std::pair<IndicatorLook, QPixmap>> m_indicators;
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

namespace {

// A picture as raw pixels behind a PAM header (tools/imagegen writes them
// from the JPEG and ICO files), so that showing it decodes nothing. Takes
// the top-left part that fits in `shown`, or the whole picture, and reads
// the pixels where they lie: the pixmap converts them to the screen's
// format in its one pass over them.
QPixmap rawPicture(const QString& resource, QSize shown = {})
{
    const QByteArray file = QResource(resource).uncompressedData(); // stored uncompressed: no copy
    const std::string_view bytes(file.constData(), std::size_t(file.size()));
    constexpr std::string_view End = "\nENDHDR\n";
    const std::size_t headerEnd = bytes.find(End);
    if (!bytes.starts_with("P7\n") || headerEnd == std::string_view::npos)
        return {};
    int width = 0, height = 0, depth = 0;
    for (std::string_view rest = bytes.substr(3, headerEnd - 3); !rest.empty();) {
        const std::string_view line = rest.substr(0, rest.find('\n'));
        rest.remove_prefix(std::min(rest.size(), line.size() + 1));
        const std::size_t space = line.find(' ');
        const std::string_view key = line.substr(0, space);
        int* field = key == "WIDTH" ? &width : key == "HEIGHT" ? &height : key == "DEPTH" ? &depth : nullptr;
        if (field && space != std::string_view::npos)
            std::from_chars(line.data() + space + 1, line.data() + line.size(), *field);
    }
    const std::string_view pixels = bytes.substr(headerEnd + End.size());
    if ((depth != 3 && depth != 4) || width <= 0 || height <= 0
        || pixels.size() != std::size_t(width) * std::size_t(height) * std::size_t(depth))
        return {};

    const QSize size = shown.isValid() ? shown.boundedTo({width, height}) : QSize(width, height);
    const QImage image(reinterpret_cast<const uchar*>(pixels.data()), size.width(), size.height(),
                       qsizetype(width) * depth, depth == 4 ? QImage::Format_RGBA8888 : QImage::Format_RGB888);
    return QPixmap::fromImage(image);
}

} // namespace

QIcon windowIcon()
{
    static const QIcon icon = [] {
        QIcon helmet;
        for (int size : {16, 32, 48})
            helmet.addPixmap(rawPicture(u":/images/helmet-%1.pam"_s.arg(size)));
        return helmet;
    }();
    return icon;
}

QPixmap texture(QSize shown)
{
    // Drawn unscaled from its top-left corner, so only that part is copied.
    return rawPicture(u":/images/texture.pam"_s, shown);
}

QPixmap logo()
{
    return rawPicture(u":/images/logo.pam"_s);
}

} // namespace look
