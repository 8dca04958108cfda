// SPDX-License-Identifier: MIT
// The application style draws each look of a check box or option button
// indicator once and copies it after; every copy must be exactly what
// Fusion itself draws there, in every state and colour scheme, and a
// control whose background is not flat must be drawn by Fusion directly.
// Where a neighbour in front covers part of an indicator, the neighbour
// draws it whole, as its panel finds after any child moves, is restacked,
// shown, hidden or goes.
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

enum class Change { None, Lowered, Shown, MovedIn, Hidden, Deleted, MovedAway };

QAbstractButton* makeControl(bool option, ui::Panel* panel)
{
    QAbstractButton* control = option ? static_cast<QAbstractButton*>(new ui::OptionButton(u"Option"_s, panel))
                                      : new ui::CheckBox(u"Box"_s, panel);
    control->setAutoFillBackground(true);
    control->setBackgroundRole(QPalette::Window);
    return control;
}

} // namespace

Q_DECLARE_METATYPE(Change)

class TestIndicators : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { fixture::ensureApplicationLook(); }
    void sameAsFusion_data();
    void sameAsFusion();
    void textureBehindIsDrawnDirectly();
    void coveredIndicatorFollowsItsNeighbours_data();
    void coveredIndicatorFollowsItsNeighbours();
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

void TestIndicators::coveredIndicatorFollowsItsNeighbours_data()
{
    QTest::addColumn<bool>("optionBehind");
    QTest::addColumn<bool>("optionInFront");
    QTest::addColumn<Change>("change");
    QTest::addColumn<bool>("whole"); // else none of it shows

    const QList<std::tuple<const char*, Change, bool>> changes{
        {"in front from the start", Change::None, true},
        {"lowered behind it", Change::Lowered, true},
        {"shown over it", Change::Shown, true},
        {"moved over it", Change::MovedIn, true},
        {"hidden", Change::Hidden, false},
        {"deleted", Change::Deleted, false},
        {"moved away", Change::MovedAway, false},
    };
    const QList<std::tuple<const char*, bool, bool>> kinds{
        {"box behind box", false, false},
        {"option behind box", true, false},
        {"box behind option", false, true},
    };
    for (const auto& [kindName, optionBehind, optionInFront] : kinds) {
        for (const auto& [changeName, change, whole] : changes)
            QTest::addRow("%s, %s", kindName, changeName) << optionBehind << optionInFront << change << whole;
    }
}

void TestIndicators::coveredIndicatorFollowsItsNeighbours()
{
    QFETCH(bool, optionBehind);
    QFETCH(bool, optionInFront);
    QFETCH(Change, change);
    QFETCH(bool, whole);

    const QColor background(0x004000);
    ui::Panel panel;
    panel.resize(200, 100);
    panel.setAutoFillBackground(true);
    QPalette palette = panel.palette();
    palette.setColor(QPalette::Window, background);
    panel.setPalette(palette);

    // The one that is watched, and its neighbour, whose bottom rows cover
    // the top two of its indicator; made in front of it, or behind it where
    // it is to be lowered.
    const QRect place(10, 40, 80, 17);
    QAbstractButton* inFront = change == Change::Lowered ? makeControl(optionInFront, &panel) : nullptr;
    QAbstractButton* watched = makeControl(optionBehind, &panel);
    watched->setGeometry(place);
    const QRect indicator = dynamic_cast<const ui::detail::Indicator&>(*watched).indicatorRect().translated(
        place.topLeft());
    if (!inFront)
        inFront = makeControl(optionInFront, &panel);
    const QPoint covering(place.left(), indicator.top() + 2 - place.height());
    inFront->setGeometry(QRect(change == Change::MovedIn ? QPoint(100, 0) : covering, place.size()));
    if (change == Change::Shown)
        inFront->hide();
    panel.show();
    QVERIFY(QTest::qWaitForWindowExposed(&panel));
    const QImage wholeIndicator = watched->grab(indicator.translated(-place.topLeft())).toImage();
    (void)panel.grab(); // the neighbours as they stand before the change

    switch (change) {
    case Change::None:
        break;
    case Change::Lowered:
        watched->lower();
        break;
    case Change::Shown:
        inFront->show();
        break;
    case Change::MovedIn:
        inFront->move(covering);
        break;
    case Change::Hidden:
        watched->hide();
        break;
    case Change::Deleted:
        delete watched;
        break;
    case Change::MovedAway:
        watched->move(100, 60);
        break;
    }
    const QImage shown = panel.grab(indicator).toImage();
    if (whole) {
        QCOMPARE(shown.convertToFormat(QImage::Format_RGB32), wholeIndicator.convertToFormat(QImage::Format_RGB32));
        return;
    }
    for (int y = 0; y < shown.height(); ++y) {
        for (int x = 0; x < shown.width(); ++x)
            QCOMPARE(QColor(shown.pixel(x, y)), background);
    }
}

QTEST_MAIN(TestIndicators)
#include "test_indicators.moc"
