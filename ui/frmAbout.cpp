// SPDX-License-Identifier: MIT
#include "frmAbout.h"

#include "controls.h"
#include "design.h"
#include "look/colours.h"
#include "look/faces.h"
#include "look/twips.h"
#include "windowsystem.h"

#include <QApplication>
#include <QCloseEvent>
#include <QLabel>

#include <array>

using namespace Qt::StringLiterals;
using look::toPixels;
using look::Twips;

namespace {

// ---- The box and its controls, in twips ---------------------------------------

constexpr Twips ClientArea{0, 0, 4245, 2640};

using ui::design::NoTab;
using ui::design::Single;

enum class Face { Window, Title, Written, Credit };

// A control of the box with what it shows: a label its text, face, colour
// and alignment, the rule its colour, OK its caption.
struct Part : ui::design::Control {
    QLabel* frmAbout::*label; // where the box keeps a label
    const char16_t* text;
    Face face;
    const QColor& colour;
    Qt::Alignment alignment;
};

constexpr Qt::Alignment Centred = Qt::AlignHCenter | Qt::AlignTop;
constexpr Qt::Alignment Left = Qt::AlignLeft | Qt::AlignTop;
const QString Rule = u"Line1"_s;

// Top to bottom, as they are read. Each label lies in front of those above
// it, so Label3 covers the foot of Label2; the rule lies behind the credits,
// OK in front of everything.
const std::array<Part, 9> Parts{{
    {{"Label2", Single, {}, {0, 0, 4230, 435}, 2, 8},
     &frmAbout::Label2,
     u"Velmora",
     Face::Title,
     look::AboutText,
     Centred},
    {{"Label3", Single, {}, {0, 375, 4230, 390}, 3, 7},
     &frmAbout::Label3,
     u"Civilizations",
     Face::Title,
     look::AboutText,
     Centred},
    // A 2-pixel rule from x 240 to x 4005, between the titles and the credits.
    {{"Line1", Single, {}, {240, 855, 3765, 30}, NoTab, 6}, nullptr, u"", Face::Window, look::AboutSeparator, Left},
    {{"Label4", Single, {}, {225, 960, 1350, 225}, 4, 5},
     &frmAbout::Label4,
     u"Written by:",
     Face::Written,
     look::WrittenByText,
     Left},
    {{"Label5", Single, {}, {465, 1215, 2955, 225}, 5, 4},
     &frmAbout::Label5,
     u"Oren Valdaine (Ashcrow)",
     Face::Credit,
     look::AboutText,
     Left},
    {{"Label6", Single, {}, {465, 1470, 1515, 225}, 6, 3},
     &frmAbout::Label6,
     u"ov@example.org",
     Face::Credit,
     look::AboutText,
     Left},
    {{"Label7", Single, {}, {465, 1740, 2955, 225}, 7, 2},
     &frmAbout::Label7,
     u"https://example.org/velmora",
     Face::Credit,
     look::AboutText,
     Left},
    {{"Label1", Single, {}, {150, 2280, 885, 225}, 1, 1},
     &frmAbout::Label1,
     u"Version 1.0",
     Face::Window,
     look::AboutText,
     Left},
    {{"Command1", Single, {}, {2835, 2175, 1320, 375}, 0, 0}, nullptr, u"&OK", Face::Window, look::AboutText, Left},
}};

QString nameOf(const Part& p)
{
    return QString::fromLatin1(p.name.data(), qsizetype(p.name.size()));
}

QFont fontFor(Face face)
{
    QFont font = look::windowFont();
    switch (face) {
    case Face::Title:
        font = look::arialFont(18);
        break;
    case Face::Written:
        font = look::sansFont(9.75, true);
        break;
    case Face::Credit:
        font = look::sansFont(9.75, false);
        break;
    case Face::Window:
        break;
    }
    // One size for all labels of a face, at which each of them fits.
    QList<look::FixedText> texts;
    for (const Part& p : Parts) {
        if (p.label && p.face == face)
            texts.append({QString::fromUtf16(p.text), toPixels(p.place).size()});
    }
    return look::fitted(font, texts);
}

} // namespace

frmAbout::frmAbout(QWidget* parent) : QDialog(parent)
{
    // No title bar on any platform, so nothing offers to move, resize or
    // minimize the box; whatever a window manager offers still is undone.
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    windowsystem::refuseStates(this, Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen);
    setAccessibleName(u"About Velmora Civs"_s);
    setFixedSize(toPixels(ClientArea).size());
    setFont(look::windowFont());
    look::setColour(this, QPalette::Window, look::AboutBackground);
    // Named, as a box drawn inside the main window would take that window's
    // button face, and its labels the text colour that goes with it.
    setBackgroundRole(QPalette::Window);
    setAutoFillBackground(true);

    QStringList texts;
    ui::design::build<Part>(*this, Parts, [&](const Part& p, QWidget* container) -> QWidget* {
        QWidget* control = nullptr;
        if (p.label) {
            QLabel* label = ui::makeLabel(container, QString::fromUtf16(p.text), fontFor(p.face), p.colour,
                                          p.alignment);
            this->*p.label = label;
            texts << label->text();
            control = label;
        } else if (nameOf(p) == Rule) {
            control = Line1 = new QWidget(container);
            Line1->setAutoFillBackground(true);
            look::setColour(Line1, QPalette::Window, p.colour);
        } else {
            control = Command1 = new ui::CommandButton(QString::fromUtf16(p.text), container);
            Command1->setDefault(true);
        }
        control->setObjectName(nameOf(p));
        return control;
    });
    // A screen reader reads the box whole as it opens, from its description,
    // where it finds no text of its own to read instead: "Written by:" is
    // the label of the author's line, which it would read alone.
    setAccessibleDescription(texts.join(u'\n'));
    Label4->setBuddy(Label5);

    connect(Command1, &QAbstractButton::clicked, this, &frmAbout::Command1_Click);
    windowsystem::holdBoxInWindow(this);
}

void frmAbout::reject()
{
    Command1->click();
}

void frmAbout::showEvent(QShowEvent* event)
{
    if (event->spontaneous()) {
        // Back from a minimize that a window manager offers anyway: the
        // hints stay as the window manager keeps them now, and the box takes
        // the keyboard back, as nothing else may have it.
        activateWindow();
    } else {
        if (isWindow() && QApplication::activeWindow() != this)
            m_returnTo = QApplication::activeWindow();
        windowsystem::markAsBox(this);
        windowsystem::placeBox(this);
        Command1->setFocus(Qt::ActiveWindowFocusReason);
    }
    QDialog::showEvent(event);
}

bool frmAbout::focusNextPrevChild(bool)
{
    // OK is the only control: Tab keeps it, also where the box is drawn
    // inside the main window, whose controls would come next.
    Command1->setFocus(Qt::TabFocusReason);
    return true;
}

void frmAbout::closeEvent(QCloseEvent* event)
{
    // Ignored, as Qt would otherwise destroy the window; the next showing
    // shows this same one.
    event->ignore();
    if (isVisible())
        reject();
}

void frmAbout::Command1_Click()
{
    hide();
    // Hand the keyboard back, as a window manager would; without one nobody does.
    if (m_returnTo && m_returnTo->isVisible())
        m_returnTo->activateWindow();
}
