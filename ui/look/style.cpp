// SPDX-License-Identifier: MIT
#include "look/style.h"

#include "look/pictures.h"

#include <QApplication>
#include <QPainter>
#include <QProxyStyle>
#include <QStyleFactory>
#include <QStyleOption>
#include <QWidget>

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>
#include <vector>

using namespace Qt::StringLiterals;

namespace look {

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
    // the window shows the same few looks dozens of times, all of them in its
    // first paint: each is drawn once, onto the control's own flat background
    // as it would be on screen, and copied from then on. Only where that background is known to be flat,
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

} // namespace look
