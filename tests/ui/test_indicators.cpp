// SPDX-License-Identifier: MIT
// The application style draws each look of a check box or option button
// indicator once and copies it after; every copy must be exactly what
// Fusion itself draws there, in every state and colour scheme, and a
// control whose background is not flat must be drawn by Fusion directly.
#include "controls.h"
#include "fixture.h"

#include <QApplication>
#include <QPainter>
#include <QStyleFactory>
#include <QStyleOptionButton>
#include <QTest>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

constexpr QSize Area{40, 30};

// Paints the indicator for widget at `at` onto its flat background, at a scale.
QImage paint(const QStyle& style, QStyle::PrimitiveElement element, QStyle::State state, QWidget& widget, QPoint at,
             qreal scale)
{
    QImage image((QSizeF(Area) * scale).toSize(), QImage::Format_RGB32);
    image.setDevicePixelRatio(scale);
    image.fill(widget.palette().color(widget.backgroundRole()));
    QStyleOptionButton option;
    option.initFrom(&widget);
    option.state = state;
    option.rect = QRect(at, QSize(13, 13));
    QPainter painter(&image);
    style.drawPrimitive(element, &option, &painter, &widget);
    return image;
}

} // namespace

class TestIndicators : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { fixture::ensureApplicationLook(); }
    void sameAsFusion_data();
    void sameAsFusion();
    void textureBehindIsDrawnDirectly();
};

void TestIndicators::sameAsFusion_data()
{
    QTest::addColumn<QStyle::PrimitiveElement>("element");
    QTest::addColumn<int>("state");
    QTest::addColumn<QColor>("background");
    QTest::addColumn<QColor>("text");
    QTest::addColumn<qreal>("scale");

    using S = QStyle;
    const QList<std::pair<const char*, QStyle::PrimitiveElement>> elements{{"box", QStyle::PE_IndicatorCheckBox},
                                                                           {"option", QStyle::PE_IndicatorRadioButton}};
    const QList<std::pair<const char*, int>> states{
        {"off", S::State_Enabled | S::State_Off},
        {"on", S::State_Enabled | S::State_On},
        {"pressed", S::State_Enabled | S::State_On | S::State_Sunken},
        {"hovered", S::State_Enabled | S::State_Off | S::State_MouseOver},
        {"focused", S::State_Enabled | S::State_On | S::State_HasFocus | S::State_KeyboardFocusChange},
        {"disabled", S::State_Off},
    };
    for (const auto& [elementName, element] : elements) {
        for (const auto& [stateName, state] : states) {
            // Copies at whole scales; where an indicator starts inside a device pixel, Fusion itself.
            for (qreal scale : {1.0, 1.25, 1.5, 2.0}) {
                QTest::addRow("%s %s, item box, scale %g", elementName, stateName, scale)
                    << element << state << QColor(0x004000) << QColor(0x808000) << scale;
                QTest::addRow("%s %s, civilization button, scale %g", elementName, stateName, scale)
                    << element << state << QColor(0xFFFFCC) << QColor(Qt::black) << scale;
                QTest::addRow("%s %s, dark scheme, scale %g", elementName, stateName, scale)
                    << element << state << QColor(0x202020) << QColor(0xE0E0E0) << scale;
            }
        }
    }
}

void TestIndicators::sameAsFusion()
{
    QFETCH(QStyle::PrimitiveElement, element);
    QFETCH(int, state);
    QFETCH(QColor, background);
    QFETCH(QColor, text);
    QFETCH(qreal, scale);

    ui::CheckBox widget;
    widget.resize(Area);
    widget.setAutoFillBackground(true);
    widget.setBackgroundRole(QPalette::Window);
    QPalette palette = widget.palette();
    palette.setColor(QPalette::Window, background);
    palette.setColor(QPalette::WindowText, text);
    palette.setColor(QPalette::Base, background.lighter(150));
    widget.setPalette(palette);

    const std::unique_ptr<QStyle> fusion(QStyleFactory::create(u"Fusion"_s));
    const auto s = QStyle::State(state);
    for (QPoint at : {QPoint(0, 0), QPoint(7, 9), QPoint(7, 9)}) { // the last one from the copy
        const QImage want = paint(*fusion, element, s, widget, at, scale);
        QCOMPARE(paint(*QApplication::style(), element, s, widget, at, scale), want);
    }
}

void TestIndicators::textureBehindIsDrawnDirectly()
{
    // Without a flat fill of its own the indicator lies on whatever is
    // behind it; drawn through Fusion straight onto a pattern, as without a copy.
    QCheckBox widget;
    widget.resize(Area);
    widget.setAutoFillBackground(false);
    const std::unique_ptr<QStyle> fusion(QStyleFactory::create(u"Fusion"_s));
    const auto paintOnPattern = [&](const QStyle& style) {
        QImage image(Area, QImage::Format_RGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        painter.fillRect(image.rect(), QBrush(Qt::darkRed, Qt::DiagCrossPattern));
        QStyleOptionButton option;
        option.initFrom(&widget);
        option.state = QStyle::State_Enabled | QStyle::State_On;
        option.rect = QRect(5, 5, 13, 13);
        style.drawPrimitive(QStyle::PE_IndicatorCheckBox, &option, &painter, &widget);
        return image;
    };
    QCOMPARE(paintOnPattern(*QApplication::style()), paintOnPattern(*fusion));
}

QTEST_MAIN(TestIndicators)
#include "test_indicators.moc"
