// SPDX-License-Identifier: MIT
#include "frmAbout.h"

#include "controls.h"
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
// A 2-pixel rule from x 240 to x 4005, between the titles and the credits.
constexpr Twips Line1Place{240, 855, 3765, 30};
constexpr Twips OkPlace{2835, 2175, 1320, 375};

enum class Face { Window, Title, Written, Credit };

struct Label {
    const char* name;
    QLabel* frmAbout::*label;
    Twips place;
    const char16_t* text;
    Face face;
    const QColor& colour;
    Qt::Alignment alignment;
};

constexpr Qt::Alignment Centred = Qt::AlignHCenter | Qt::AlignTop;
constexpr Qt::Alignment Left = Qt::AlignLeft | Qt::AlignTop;

// Top to bottom, as they are read, and back to front: each label lies in
// front of those above it, so Label3 covers the foot of Label2.
const std::array<Label, 7> Labels{{
    {"Label2", &frmAbout::Label2, {0, 0, 4230, 435}, u"Velmora", Face::Title, look::AboutText, Centred},
    {"Label3", &frmAbout::Label3, {0, 375, 4230, 390}, u"Civilizations", Face::Title, look::AboutText, Centred},
    {"Label4", &frmAbout::Label4, {225, 960, 1350, 225}, u"Written by:", Face::Written, look::WrittenByText, Left},
    {"Label5",
     &frmAbout::Label5,
     {465, 1215, 2955, 225},
     u"Oren Valdaine (Ashcrow)",
     Face::Credit,
     look::AboutText,
     Left},
    {"Label6", &frmAbout::Label6, {465, 1470, 1515, 225}, u"ov@example.org", Face::Credit, look::AboutText, Left},
    {"Label7",
     &frmAbout::Label7,
     {465, 1740, 2955, 225},
     u"https://example.org/velmora",
     Face::Credit,
     look::AboutText,
     Left},
    {"Label1", &frmAbout::Label1, {150, 2280, 885, 225}, u"Version 1.0", Face::Window, look::AboutText, Left},
}};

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
    for (const Label& l : Labels) {
        if (l.face == face)
            texts.append({QString::fromUtf16(l.text), toPixels(l.place).size()});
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
    for (const Label& l : Labels) {
        QLabel* label = ui::makeLabel(this, l.place, QString::fromUtf16(l.text), fontFor(l.face), l.colour,
                                      l.alignment);
        label->setObjectName(QLatin1StringView(l.name));
        this->*l.label = label;
        texts << label->text();
    }
    // A screen reader reads the box whole as it opens, from its description,
    // where it finds no text of its own to read instead: "Written by:" is
    // the label of the author's line, which it would read alone.
    setAccessibleDescription(texts.join(u'\n'));
    Label4->setBuddy(Label5);

    // The rule lies among the labels as a screen reader meets them, behind
    // the credits; OK lies in front of everything.
    Line1 = new QWidget(this);
    Line1->setObjectName(u"Line1"_s);
    Line1->setGeometry(toPixels(Line1Place));
    Line1->setAutoFillBackground(true);
    look::setColour(Line1, QPalette::Window, look::AboutSeparator);
    Line1->stackUnder(Label4);

    Command1 = new ui::CommandButton(u"&OK"_s, this);
    Command1->setObjectName(u"Command1"_s);
    Command1->setGeometry(toPixels(OkPlace));
    Command1->setDefault(true);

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
