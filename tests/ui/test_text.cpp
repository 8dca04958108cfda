// SPDX-License-Identifier: MIT
// How the texts of both windows reach the screen: one pitch per letter,
// solid glyphs in the exact colour, and fixed texts that fit their labels.
// Run once with the faces the package brings and once with another sans
// face alone, as ctest sets up.
#include "controls.h"
#include "fixture.h"
#include "frmAbout.h"
#include "look/faces.h"

#include <QApplication>
#include <QFontInfo>
#include <QLabel>
#include <QPainter>
#include <QStyle>
#include <QStyleOption>
#include <QTest>

#include <functional>

using namespace fixture;
using namespace Qt::StringLiterals;

namespace {

// Thin stems with room between them, so no two letters touch, bold ones neither.
const QString Run = u"llllllllll"_s;

// The control drawn alone, cut to where its text goes.
QImage textArea(QWidget* control)
{
    QRect area = control->rect();
    if (auto* box = qobject_cast<QCheckBox*>(control)) {
        QStyleOptionButton option;
        option.initFrom(box);
        area = box->style()->subElementRect(QStyle::SE_CheckBoxContents, &option, box);
    } else if (auto* civ = qobject_cast<QRadioButton*>(control)) {
        QStyleOptionButton option;
        option.initFrom(civ);
        area = civ->style()->subElementRect(QStyle::SE_RadioButtonContents, &option, civ);
        // Less the last column, where it shows the circle of the neighbour behind it.
        area.setRight(area.right() - 1);
    } else if (auto* frame = qobject_cast<QFrame*>(control)) {
        area = frame->contentsRect();
    }
    // A label lets its window show through, so the window is drawn under it.
    QWidget* top = control->window();
    const QImage whole = top->grab(QRect(control->mapTo(top, area.topLeft()), area.size())).toImage();
    return whole.convertToFormat(QImage::Format_RGB32);
}

struct Ink {
    QList<int> gaps;    // blank columns between inked runs
    QSet<QRgb> colours; // of the inked pixels
};

// Ink is whatever differs from the top-left corner, which no text reaches.
Ink inkOf(const QImage& image)
{
    const QRgb paper = image.pixel(0, 0);
    Ink ink;
    int blank = -1; // -1 until the first inked column
    for (int x = 0; x < image.width(); ++x) {
        bool inked = false;
        for (int y = 0; y < image.height(); ++y) {
            if (image.pixel(x, y) != paper) {
                inked = true;
                ink.colours << image.pixel(x, y);
            }
        }
        if (inked) {
            if (blank > 0)
                ink.gaps << blank;
            blank = 0;
        } else if (blank >= 0) {
            ++blank;
        }
    }
    return ink;
}

// The fixture with one item, one civilization and the abilities of civilization 5,
// which lacks that item, spelt as a run of one letter.
std::string runData()
{
    std::string data = testdata::allCivs().text();
    const std::string run = Run.toStdString();
    data.replace(data.find("Item0,"), 5, run);
    data.replace(data.find("Civ1,"), 4, run);
    data.replace(data.find("Skill5a;Skill5b"), 15, run);
    return data;
}

// Pixels of the colour in the image.
int count(const QImage& image, QRgb colour)
{
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            n += image.pixel(x, y) == colour;
    return n;
}

// A control of either window, picked once both exist.
using Control = std::function<QWidget*(frmMain&, frmAbout&)>;

template <class Pick>
Control inMain(Pick pick)
{
    return [pick](frmMain& m, frmAbout&) -> QWidget* { return pick(m); };
}

template <class Pick>
Control inAbout(Pick pick)
{
    return [pick](frmMain&, frmAbout& a) -> QWidget* { return pick(a); };
}

} // namespace

Q_DECLARE_METATYPE(Control)

class TestText : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void evenPitch_data();
    void evenPitch();
    void fixedTextsFit_data();
    void fixedTextsFit();
    void longCaptionsLookAsQtDrawsThem_data();
    void longCaptionsLookAsQtDrawsThem();

private:
    std::unique_ptr<Window> m_window;
    std::unique_ptr<frmAbout> m_about;
};

void TestText::initTestCase()
{
    m_window = std::make_unique<Window>(runData());
    pick(*m_window->w, 5);
    m_about = std::make_unique<frmAbout>();
    m_about->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_about.get()));
}

void TestText::cleanupTestCase()
{
    m_about.reset();
    m_window.reset();
}

void TestText::evenPitch_data()
{
    QTest::addColumn<Control>("control");
    QTest::addColumn<bool>("setRun"); // a fixed text, replaced by the run for the test
    QTest::addColumn<QColor>("colour");
    const QColor white(Qt::white);
    QTest::newRow("item") << inMain([](frmMain& m) { return m.chkStat[0]; }) << false << QColor(0x808000);
    QTest::newRow("civilization, bold") << inMain([](frmMain& m) { return m.optCiv[1]; }) << false << QColor(Qt::black);
    QTest::newRow("abilities") << inMain([](frmMain& m) { return m.lblSkills; }) << false
                               << QApplication::palette().color(QPalette::WindowText);
    QTest::newRow("heading") << inMain([](frmMain& m) { return m.Label1[0]; }) << true << white;
    QTest::newRow("about title") << inAbout([](frmAbout& a) { return a.Label2; }) << true << white;
    QTest::newRow("written by") << inAbout([](frmAbout& a) { return a.Label4; }) << true << QColor(0x008080);
    QTest::newRow("credit") << inAbout([](frmAbout& a) { return a.Label6; }) << true << white;
    QTest::newRow("version") << inAbout([](frmAbout& a) { return a.Label1; }) << true << white;
}

void TestText::evenPitch()
{
    QFETCH(Control, control);
    QFETCH(bool, setRun);
    QFETCH(QColor, colour);
    QWidget* widget = control(*m_window->w, *m_about);
    auto* label = qobject_cast<QLabel*>(widget);
    const QString before = label ? label->text() : QString();
    if (setRun)
        label->setText(Run);
    const Ink ink = inkOf(textArea(widget));
    if (setRun)
        label->setText(before);

    // Each gap lies between two letters; the abilities box puts "= " before the run.
    const qsizetype between = Run.size() - 1;
    QCOMPARE(ink.gaps.size(), widget == m_window->w->lblSkills ? between + 1 : between);
    const QList<int> gaps = ink.gaps.mid(ink.gaps.size() - between);
    QCOMPARE(gaps, QList<int>(between, gaps.first()));
    // Solid: not one smoothed pixel.
    QCOMPARE(ink.colours, QSet<QRgb>{colour.rgb()});
}

void TestText::fixedTextsFit_data()
{
    QTest::addColumn<Control>("control");
    for (int k = 0; k < 8; ++k)
        QTest::addRow("heading %d", k) << inMain([k](frmMain& m) { return m.Label1[k]; });
    QTest::newRow("Label1") << inAbout([](frmAbout& a) { return a.Label1; });
    QTest::newRow("Label2") << inAbout([](frmAbout& a) { return a.Label2; });
    QTest::newRow("Label3") << inAbout([](frmAbout& a) { return a.Label3; });
    QTest::newRow("Label4") << inAbout([](frmAbout& a) { return a.Label4; });
    QTest::newRow("Label5") << inAbout([](frmAbout& a) { return a.Label5; });
    QTest::newRow("Label6") << inAbout([](frmAbout& a) { return a.Label6; });
    QTest::newRow("Label7") << inAbout([](frmAbout& a) { return a.Label7; });
}

void TestText::fixedTextsFit()
{
    // Every pixel of the text, drawn without bounds, shows in the label.
    QFETCH(Control, control);
    auto* label = qobject_cast<QLabel*>(control(*m_window->w, *m_about));
    QVERIFY(label);
    const QColor colour = textColour(label);

    // Drawn alone, on nothing: only the text's own pixels are opaque.
    QImage free(label->size() * 3, QImage::Format_ARGB32);
    free.fill(Qt::transparent);
    {
        QPainter painter(&free);
        painter.setFont(label->font());
        painter.setPen(colour);
        painter.drawText(free.rect(), Qt::AlignCenter, label->text());
    }
    const int drawn = count(free, colour.rgb());
    QVERIFY(drawn > 0);
    const QImage shown = label->grab().toImage().convertToFormat(QImage::Format_ARGB32);
    QVERIFY2(count(shown, colour.rgb()) == drawn,
             qPrintable(u"%1 in %2 %3 pt: %4 of %5 pixels show"_s.arg(label->text(), QFontInfo(label->font()).family())
                            .arg(label->font().pointSizeF())
                            .arg(count(shown, colour.rgb()))
                            .arg(drawn)));
}

// A box or a button draws only as much of a long caption as can reach its
// edge: what shows is what Qt's own control draws of the whole caption.
void TestText::longCaptionsLookAsQtDrawsThem_data()
{
    QTest::addColumn<QString>("caption");
    QTest::newRow("Latin") << u"Saltmarsh Reedwarden "_s.repeated(50);
    QTest::newRow("narrow letters") << u"il.,;:!|' "_s.repeated(100);
    QTest::newRow("wide letters") << u"WM"_s.repeated(500);
    QTest::newRow("CJK") << u"\u6C34\u706B\u571F\u98A8"_s.repeated(250);
    QTest::newRow("combining marks") << u"a\u0301\u0323\u0308o\u0302"_s.repeated(200);
    QTest::newRow("zero-width characters") << u"a\u200Bb\u200Dc\u2060"_s.repeated(200);
    QTest::newRow("a lone surrogate") << u"Hill \xD83D forts "_s.repeated(100);
    QTest::newRow("spaces, then a word") << u" "_s.repeated(100) + u"Reedwarden"_s.repeated(40);
}

void TestText::longCaptionsLookAsQtDrawsThem()
{
    QFETCH(QString, caption);
    const QRect place(0, 0, 121, 17);
    const auto drawn = [&](QAbstractButton* control) {
        control->setFont(look::civFont());
        control->setGeometry(place);
        control->setAutoFillBackground(true);
        return control->grab().toImage().convertToFormat(QImage::Format_RGB32);
    };
    // Each alone in a window, with no neighbour to draw.
    QWidget boxes[2], buttons[2];
    QCOMPARE(drawn(new ui::CheckBox(caption, &boxes[0])), drawn(new QCheckBox(caption, &boxes[1])));
    QCOMPARE(drawn(new ui::OptionButton(caption, &buttons[0])), drawn(new QRadioButton(caption, &buttons[1])));
}

QTEST_MAIN(TestText)
#include "test_text.moc"
