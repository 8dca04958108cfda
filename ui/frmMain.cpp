// SPDX-License-Identifier: MIT
#include "frmMain.h"

#include "answer.h"
#include "controls.h"
#include "design.h"
#include "displaytext.h"
#include "frmAbout.h"
#include "look/colours.h"
#include "look/faces.h"
#include "look/pictures.h"
#include "look/twips.h"
#include "shown.h"
#include "windowsystem.h"

#include <QApplication>
#include <QButtonGroup>
#include <QClipboard>
#include <QCloseEvent>
#include <QEvent>
#include <QFrame>
#include <QGuiApplication>
#include <QKeySequence>
#include <QLabel>
#include <QShortcut>

#include <algorithm>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>

using namespace Qt::StringLiterals;
using civdata::CivCount;
using civdata::TechCount;
using look::setColour;
using look::toPixels;
using look::Twips;

namespace {

// ---- Places, in twips from the container's top-left corner -----------------

constexpr Twips ClientArea{0, 0, 8835, 5985};
constexpr Twips Picture1Place{0, 0, 8835, 2190};
constexpr Twips Frame2Place{0, 2190, 8835, 3795};
constexpr Twips Picture2Place{2040, 0, 2145, 1170};
constexpr Twips AbilitiesHeadingPlace{6480, 60, 1815, 255};
constexpr Twips SkillsPlace{6000, 360, 2775, 1245};
constexpr Twips ClearPlace{5985, 1665, 900, 375};
constexpr Twips MatchPlace{6930, 1665, 900, 375};
constexpr Twips AboutPlace{7875, 1665, 900, 375};
// Beyond the right edge: never seen, yet a full member of the group.
constexpr Twips BlankPlace{9360, 120, 195, 195};

// Civilization buttons: four by four; the last row ends flush with Picture1.
constexpr int CivLeft = 165, CivColumnStep = 1440, CivWidth = 1455, CivHeight = 255;
constexpr std::array CivRowTops{1185, 1440, 1695, 1935};

// Item boxes and headings: five columns of fifteen slots.
constexpr std::array TechColumnLefts{120, 1980, 3780, 5580, 7380};
constexpr std::array TechColumnSlots{15, 14, 14, 15, 14};
constexpr int TechSlotTop = 120, TechSlotStep = 240, TechWidth = 1815, TechHeight = 255;

struct Heading {
    int column, slot;
};
// Each heading sits in the slot above the first box of its category, in
// the order of civdata::Categories.
constexpr std::array<Heading, civdata::Categories.size()> Headings{{
    {0, 0},
    {0, 8},
    {1, 0},
    {1, 9},
    {2, 0},
    {2, 8},
    {3, 0},
}};
constexpr int AbilitiesHeading = 7;

QString headingCaption(std::size_t k)
{
    return QString::fromUtf8(civdata::Categories[k].heading);
}
const QString AbilitiesCaption = QString::fromUtf8(civdata::AbilitiesHeading);
// What a screen reader hears of a civilization button that Match lit up.
const QString FoundByMatch = u"Found by Match"_s;

// ---- What each control is given of its text -----------------------------------
// The table keeps every byte; a control gets only what it can ever show, so
// no text is too long for Qt's layout and a pick costs the same for any
// abilities.

QString caption(const std::string& name)
{
    return ui::fromUtf8(civdata::shownName(name));
}

QString skillsBoxText(const civdata::CivTable& table, int c)
{
    return ui::fromUtf8(civdata::shownSkills(table, c));
}

// Every name and ability the window can show, as far as it shows them.
QString shownText(const civdata::CivTable& table)
{
    QString text;
    for (const std::string& name : table.TechNames)
        text += caption(name);
    for (int c = 0; c < CivCount; ++c)
        text += caption(table.CivNames[c]) + skillsBoxText(table, c);
    return text;
}

// ---- Tab indices ----------------------------------------------------------

constexpr std::array<int, TechCount> TechTabIndex{
    9,  10, 11, 12, 13, 14, 89,                 // Infantry
    15, 16, 17, 18, 19, 20,                     // Archers
    21, 87, 22, 23, 24, 88, 25, 86,             // Calvary
    26, 27, 28, 29,                             // Siege Weapons
    30, 31, 32, 33, 34, 35, 90,                 // Boats
    36, 95, 37, 38, 39,                         // Buildings
    40, 41, 42, 43, 44, 45, 46, 47, 48, 49, 50, // Technologies
    51, 52, 53, 54, 55, 56, 57, 58, 59, 60, 91, 92, 93, 61, 62, 63, 94,
};

constexpr bool isHeadingSlot(int column, int slot)
{
    return std::any_of(Headings.begin(), Headings.end(),
                       [&](const Heading& h) { return h.column == column && h.slot == slot; });
}

// Boxes fill each column top-down, skipping the heading slots.
constexpr int firstBoxUnder(const Heading& heading)
{
    int t = 0;
    for (int column = 0; column < heading.column; ++column) {
        for (int slot = 0; slot < TechColumnSlots[column]; ++slot)
            t += isHeadingSlot(column, slot) ? 0 : 1;
    }
    for (int slot = 0; slot < heading.slot; ++slot)
        t += isHeadingSlot(heading.column, slot) ? 0 : 1;
    return t;
}
constexpr bool headingsAboveTheirCategories()
{
    for (std::size_t k = 0; k < Headings.size(); ++k) {
        if (firstBoxUnder(Headings[k]) != civdata::Categories[k].first)
            return false;
    }
    return true;
}
static_assert(headingsAboveTheirCategories());

constexpr Twips techPlace(int column, int slot)
{
    return {TechColumnLefts[column], TechSlotTop + TechSlotStep * slot, TechWidth, TechHeight};
}

constexpr Twips civPlace(int c)
{
    return {CivLeft + CivColumnStep * (c % 4), CivRowTops[c / 4], CivWidth, CivHeight};
}

// ---- The design: each control's container, place, tab index and stacking -----

using ui::design::Control;
using ui::design::Single;

// The civilization buttons' tab indices, and their ranks among Picture1's
// controls, 0 in front.
constexpr std::array<int, CivCount> CivTabIndex{77, 76, 75, 80, 74, 73, 72, 71, 70, 69, 68, 67, 82, 83, 84, 85};
constexpr std::array<int, CivCount> CivRank{8, 9, 10, 7, 11, 12, 13, 14, 15, 16, 17, 18, 4, 3, 2, 1};

// The panels, in the order a screen reader reads them; then Picture1's
// other controls. The panels come in the tab chain too, for screen readers.
constexpr std::array<Control, 3> Panels{{
    {"Frame2", Single, {}, Frame2Place, 1, 1},
    {"Picture1", Single, {}, Picture1Place, 64, 0},
    {"Picture2", Single, "Picture1", Picture2Place, 81, 5},
}};
constexpr std::array<Control, 6> Picture1Controls{{
    {"Label1", AbilitiesHeading, "Picture1", AbilitiesHeadingPlace, 78, 22},
    {"lblSkills", Single, "Picture1", SkillsPlace, 79, 21},
    {"cmdClear", Single, "Picture1", ClearPlace, 65, 20},
    {"cmdMatch", Single, "Picture1", MatchPlace, 66, 19},
    {"cmdAbout", Single, "Picture1", AboutPlace, 96, 0},
    {"optBlank", Single, "Picture1", BlankPlace, 0, 6},
}};

constexpr std::size_t ControlCount = Panels.size() + Headings.size() + Picture1Controls.size()
    + std::size_t(CivCount + TechCount);

// Every control, in the order made: the panels, the headings, the
// abilities box and the commands, the civilization buttons, the item boxes.
// Frame2 stacks its headings at the back, then its boxes, the highest tab
// index in front; each heading reads just before the first box of its
// category.
constexpr std::array<Control, ControlCount> design()
{
    std::array<Control, ControlCount> controls{};
    std::size_t n = 0;
    for (const Control& c : Panels)
        controls[n++] = c;
    for (std::size_t k = 0; k < Headings.size(); ++k) {
        const Heading& h = Headings[k];
        controls[n++] = {"Label1",
                         int(k),
                         "Frame2",
                         techPlace(h.column, h.slot),
                         TechTabIndex[std::size_t(firstBoxUnder(h))],
                         int(TechCount + Headings.size() - 1 - k)};
    }
    for (const Control& c : Picture1Controls)
        controls[n++] = c;
    for (int c = 0; c < CivCount; ++c)
        controls[n++] = {"optCiv", c, "Picture1", civPlace(c), CivTabIndex[std::size_t(c)], CivRank[std::size_t(c)]};
    int t = 0;
    for (int column = 0; column < int(TechColumnLefts.size()); ++column) {
        for (int slot = 0; slot < TechColumnSlots[std::size_t(column)]; ++slot) {
            if (isHeadingSlot(column, slot))
                continue;
            const int tab = TechTabIndex[std::size_t(t)];
            const auto infront = std::count_if(TechTabIndex.begin(), TechTabIndex.end(),
                                               [&](int i) { return i > tab; });
            controls[n++] = {"chkStat", t++, "Frame2", techPlace(column, slot), tab, int(infront)};
        }
    }
    return controls;
}
constexpr std::array<Control, ControlCount> Design = design();

// Each container's ranks run 0, 1, 2 ... without a gap or a tie.
constexpr bool ranksStackEachContainer()
{
    for (const Control& c : Design) {
        int holds = 0, below = 0;
        for (const Control& other : Design) {
            if (other.parent == c.parent) {
                ++holds;
                below += other.rank < c.rank ? 1 : 0;
                if (&other != &c && other.rank == c.rank)
                    return false;
            }
        }
        if (c.rank >= holds || below != c.rank)
            return false;
    }
    return true;
}
static_assert(ranksStackEachContainer());

// A button's palette over its panel: its face, and an indicator with a
// light face and a dark mark under any scheme.
QPalette buttonPalette(QPalette palette, QColor face)
{
    palette.setColor(QPalette::Window, face);
    palette.setColor(QPalette::Base, look::MarkFace);
    palette.setColor(QPalette::Text, look::Mark);
    return palette;
}

} // namespace

frmMain::frmMain(const std::filesystem::path& programDir, QWidget* parent)
    : frmMain(civdata::DataFile(civdata::dataFilePath(programDir)), parent)
{ }

frmMain::frmMain(civdata::DataFile file, QWidget* parent) : QWidget(parent), m_file(std::move(file))
{
    setWindowTitle(u"Velmora Civs"_s);
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                   | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    setWindowIcon(look::windowIcon());
    setFixedSize(toPixels(ClientArea).size());
    // Fixed in size: it can be minimized, but neither maximized nor shown full screen.
    windowsystem::refuseStates(this, Qt::WindowMaximized | Qt::WindowFullScreen);
    setFont(look::windowFont());
    // Button face behind everything; children name their own roles, as
    // they would otherwise inherit this one.
    setBackgroundRole(QPalette::Button);
    setAutoFillBackground(true);

    createControls();
    followScheme();
    connectReactions();
    windowsystem::addOwnTitleBar(this);
    Form_Load();

    // The first stop holds the focus, unmarked until the keyboard is used.
    chkStat[0]->setFocus(Qt::OtherFocusReason);
}

bool frmMain::focusNextPrevChild(bool next)
{
    // The first Tab only shows where the focus rests as the window opens.
    if (next && m_focusAsOpened && focusWidget() == chkStat[0] && !testAttribute(Qt::WA_KeyboardFocusChange)) {
        m_focusAsOpened = false;
        setAttribute(Qt::WA_KeyboardFocusChange);
        chkStat[0]->update();
        return true;
    }
    return QWidget::focusNextPrevChild(next);
}

frmMain::~frmMain()
{
    // The focus leaves the controls as they go, when this is a window no more.
    disconnect(qApp, &QApplication::focusChanged, this, nullptr);
}

void frmMain::showEvent(QShowEvent* event)
{
    if (!m_centred) {
        m_centred = true;
        windowsystem::centreOnScreen(this);
    }
    QWidget::showEvent(event);
}

void frmMain::closeEvent(QCloseEvent* event)
{
    if (m_aboutShowing)
        event->ignore();
    else
        QWidget::closeEvent(event);
}

void frmMain::changeEvent(QEvent* event)
{
    // The desktop's scheme changed, once the controls exist.
    if (event->type() == QEvent::PaletteChange && optCiv[0])
        followScheme();
    QWidget::changeEvent(event);
}

void frmMain::followScheme()
{
    // Where the scheme's colour would not read on the fixed yellow of the
    // first civilization button, plain or found by Match, it is black; so
    // is the focus mark on the pale pictures.
    QPalette first = optCiv[0]->palette();
    look::setReadableOver(first, QPalette::WindowText, palette(), {look::PlainCiv, look::MatchedCiv});
    optCiv[0]->setPalette(first);
    const QColor mark = look::readableOver(palette().color(QPalette::WindowText), {look::TopPanel});
    Picture1->setMarkColour(mark);
    Picture2->setMarkColour(mark);
}

void frmMain::createControls()
{
    m_civGroup = new QButtonGroup(this);
    m_civGroup->setExclusive(true);
    // One size for all headings, at which each of them fits.
    QList<look::FixedText> headings{{AbilitiesCaption, toPixels(AbilitiesHeadingPlace).size()}};
    for (std::size_t k = 0; k < Headings.size(); ++k)
        headings.append({headingCaption(k), toPixels(techPlace(Headings[k].column, Headings[k].slot)).size()});
    m_headingFont = look::fitted(look::headingFont(), headings);

    using Maker = QWidget* (frmMain::*)(const Control&, QWidget*);
    const std::array<std::pair<std::string_view, Maker>, 9> makers{{
        {"Frame2", &frmMain::makePanel},
        {"Picture1", &frmMain::makePanel},
        {"Picture2", &frmMain::makePanel},
        {"Label1", &frmMain::makeText},
        {"lblSkills", &frmMain::makeText},
        {"cmdClear", &frmMain::makeCommand},
        {"cmdMatch", &frmMain::makeCommand},
        {"cmdAbout", &frmMain::makeCommand},
        {"optBlank", &frmMain::makeCivButton},
    }};
    ui::design::build<Control>(*this, Design, [&](const Control& c, QWidget* container) {
        if (c.name == "optCiv")
            return makeCivButton(c, container);
        if (c.name == "chkStat")
            return makeItemBox(c, container);
        const auto maker = std::find_if(makers.begin(), makers.end(), [&](const auto& m) { return m.first == c.name; });
        Q_ASSERT(maker != makers.end());
        return (this->*maker->second)(c, container);
    });
}

QWidget* frmMain::makePanel(const Control& c, QWidget* container)
{
    if (c.name == "Frame2") {
        Frame2 = new ui::Panel(container);
        Frame2->setFrameShape(QFrame::NoFrame);
        Frame2->setAutoFillBackground(true);
        Frame2->setBackgroundRole(QPalette::Window);
        setColour(Frame2, QPalette::Window, look::BottomPanel);
        Frame2->setAccessibleName(u"Items"_s);
        // Unchecked boxes take the panel's palette: set once, not on each box.
        QPalette boxPalette = buttonPalette(Frame2->palette(), look::BottomPanel);
        boxPalette.setColor(QPalette::WindowText, look::UncheckedText);
        m_boxPalettes[0] = boxPalette;
        boxPalette.setColor(QPalette::WindowText, look::CheckedText);
        m_boxPalettes[1] = boxPalette;
        Frame2->setPalette(m_boxPalettes[0]);
        return Frame2;
    }
    if (c.name == "Picture1") {
        Picture1 = new ui::PicturePanel(look::texture(toPixels(c.place).size()), container);
        Picture1->setBackgroundRole(QPalette::Window);
        setColour(Picture1, QPalette::Window, look::TopPanel);
        Picture1->setAccessibleName(u"Civilizations"_s);
        return Picture1;
    }
    Picture2 = new ui::PicturePanel(look::logo(), container);
    Picture2->setBackgroundRole(QPalette::Button);
    Picture2->setAccessibleName(u"Velmora logo"_s);
    return Picture2;
}

QWidget* frmMain::makeText(const Control& c, QWidget* container)
{
    if (c.name == "Label1") {
        const bool abilities = c.index == AbilitiesHeading;
        Label1[std::size_t(c.index)] = ui::makeLabel(container,
                                                     abilities ? AbilitiesCaption
                                                               : headingCaption(std::size_t(c.index)),
                                                     m_headingFont,
                                                     abilities ? look::AbilitiesHeadingText : look::HeadingText);
        return Label1[std::size_t(c.index)];
    }
    lblSkills = new ui::TextBox(container);
    lblSkills->setTextFormat(Qt::PlainText);
    lblSkills->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    lblSkills->setWordWrap(true);
    lblSkills->setFrameStyle(QFrame::WinPanel | QFrame::Sunken);
    lblSkills->setAutoFillBackground(true);
    lblSkills->setBackgroundRole(QPalette::Base);
    Label1[AbilitiesHeading]->setBuddy(lblSkills);
    return lblSkills;
}

QWidget* frmMain::makeCommand(const Control& c, QWidget* container)
{
    const std::array<std::tuple<std::string_view, QString, ui::CommandButton * frmMain::*>, 3> commands{{
        {"cmdClear", u"&Clear"_s, &frmMain::cmdClear},
        {"cmdMatch", u"&Match"_s, &frmMain::cmdMatch},
        {"cmdAbout", u"&About"_s, &frmMain::cmdAbout},
    }};
    const auto command = std::find_if(commands.begin(), commands.end(),
                                      [&](const auto& command) { return std::get<0>(command) == c.name; });
    return this->*std::get<2>(*command) = new ui::CommandButton(std::get<1>(*command), container);
}

QWidget* frmMain::makeCivButton(const Control& c, QWidget* container)
{
    if (c.index == Single) {
        optBlank = new ui::OptionButton(u"Option1"_s, container);
        optBlank->setAccessibleName(u"No civilization selected"_s);
        // Never seen, so never where the keyboard is.
        optBlank->setFocusPolicy(Qt::NoFocus);
        m_civGroup->addButton(optBlank);
        // One palette for each kind of button, set once each: a palette change
        // reaches every widget through an event, so each colour would cost a round.
        QPalette civPalette = buttonPalette(Picture1->palette(), look::PlainCiv);
        m_civPalettes[0] = civPalette;
        // The first button keeps the scheme's own option-button text colour (followScheme).
        civPalette.setColor(QPalette::WindowText, look::CivText);
        m_civPalettes[1] = civPalette;
        return optBlank;
    }
    auto* button = new ui::OptionButton(QString(), container);
    button->setFont(look::civFont());
    button->setAutoFillBackground(true);
    button->setBackgroundRole(QPalette::Window);
    button->setPalette(m_civPalettes[c.index == 0 ? 0 : 1]);
    m_civGroup->addButton(button);
    optCiv[std::size_t(c.index)] = button;
    return button;
}

QWidget* frmMain::makeItemBox(const Control& c, QWidget* container)
{
    auto* box = new ui::CheckBox(QString(), container);
    box->setAutoFillBackground(true);
    box->setBackgroundRole(QPalette::Window);
    chkStat[std::size_t(c.index)] = box;
    return box;
}

void frmMain::connectReactions()
{
    for (int t = 0; t < TechCount; ++t) {
        const auto index = short(t);
        connect(chkStat[t], &QAbstractButton::toggled, this, [this, index] { chkStat_Click(index); });
        connect(chkStat[t], &ui::CheckBox::mouseDown, this,
                [this, index](Qt::MouseButton button, Qt::KeyboardModifiers shift, QPoint pos) {
                    chkStat_MouseDown(index, button, shift, pos.x(), pos.y());
                });
    }
    // A selection change unchecks the old member too; only becoming selected reacts.
    for (int c = 0; c < CivCount; ++c) {
        const auto index = short(c);
        connect(optCiv[c], &QAbstractButton::toggled, this, [this, index](bool on) {
            if (on)
                optCiv_Click(index);
        });
    }
    // A pick is told once its reactions have run, also when nothing changed.
    for (int c = 0; c < CivCount; ++c)
        connect(optCiv[c], &QAbstractButton::clicked, this, [this, c] { announcePick(c); });
    connect(optBlank, &QAbstractButton::toggled, this, [this](bool on) {
        if (on)
            optBlank_Click();
    });
    connect(cmdMatch, &QAbstractButton::clicked, this, &frmMain::cmdMatch_Click);
    connect(cmdClear, &QAbstractButton::clicked, this, &frmMain::cmdClear_Click);
    connect(cmdAbout, &QAbstractButton::clicked, this, &frmMain::cmdAbout_Click);
    // Ctrl+C, and whatever else copies on this desktop.
    new QShortcut(QKeySequence::Copy, this, this, &frmMain::copyAnswer);
    connect(qApp, &QApplication::focusChanged, this, &frmMain::focusMoved);
}

void frmMain::focusMoved(QWidget* old, QWidget* now)
{
    if (now && now->window() == this && now != chkStat[0])
        m_focusAsOpened = false;
    // A box reached from outside its category says its heading, as its
    // description, which a screen reader reads as the focus arrives.
    const auto box = std::find(chkStat.begin(), chkStat.end(), now);
    if (box == chkStat.end())
        return;
    const std::size_t category = civdata::categoryOf(int(box - chkStat.begin()));
    const auto from = std::find(chkStat.begin(), chkStat.end(), old);
    const bool entered = from == chkStat.end() || civdata::categoryOf(int(from - chkStat.begin())) != category;
    (*box)->setAccessibleDescription(entered ? Label1[category]->text() : QString());
}

// ---- Reactions ------------------------------------------------------------------

void frmMain::Form_Load()
{
    // Runs inside the constructor, before anyone can connect to reactionStarted.
    m_table = civdata::LoadCivTable(m_file);
    // A character the faces lack is drawn from a fallback face, chosen as the desktop would.
    look::coverText(shownText(m_table));
    // A control without a caption still needs a name for a screen reader.
    for (int t = 0; t < TechCount; ++t) {
        const QString name = caption(m_table.TechNames[t]);
        chkStat[t]->setText(name);
        if (name.isEmpty())
            chkStat[t]->setAccessibleName(ui::fromUtf8(civdata::itemLabel(m_table, t)));
    }
    for (int c = 0; c < CivCount; ++c) {
        const QString name = caption(m_table.CivNames[c]);
        optCiv[c]->setText(name);
        if (name.isEmpty())
            optCiv[c]->setAccessibleName(ui::fromUtf8(civdata::civLabel(m_table, c)));
    }
    optBlank->setChecked(true);
}

void frmMain::optCiv_Click(short Index)
{
    emit reactionStarted(u"optCiv_Click"_s, Index);
    // Boxes first: their reactions select optBlank, and selecting this button
    // afterwards brings the choice back.
    for (int t = 0; t < TechCount; ++t)
        chkStat[t]->setChecked(civdata::TechShown(m_table, Index, t));
    optCiv[Index]->setChecked(true);
    // One byte more than is shown tells whether the text goes on.
    QString skills = skillsBoxText(m_table, Index);
    skills.replace(u"\r\n"_s, u"\n"_s);
    lblSkills->setText(skills);
}

void frmMain::chkStat_Click(short Index)
{
    emit reactionStarted(u"chkStat_Click"_s, Index);
    ui::CheckBox* box = chkStat[Index];
    box->setPalette(m_boxPalettes[box->isChecked()]);
    optBlank->setChecked(true);
}

void frmMain::chkStat_MouseDown(short Index, Qt::MouseButton, Qt::KeyboardModifiers, int, int)
{
    emit reactionStarted(u"chkStat_MouseDown"_s, Index);
    for (ui::OptionButton* civ : optCiv)
        setBackground(civ, look::PlainCiv);
}

void frmMain::optBlank_Click()
{
    emit reactionStarted(u"optBlank_Click"_s, -1);
    lblSkills->clear();
}

void frmMain::cmdMatch_Click()
{
    emit reactionStarted(u"cmdMatch_Click"_s, -1);
    for (int t = 0; t < TechCount; ++t)
        m_matched[t] = chkStat[t]->isChecked();
    for (int c = 0; c < CivCount; ++c)
        setBackground(optCiv[c], civdata::CivMatches(m_table, c, m_matched) ? look::MatchedCiv : look::PlainCiv);
    ui::announce(cmdMatch, ui::fromUtf8(civdata::spokenMatch(m_table, highlighted())));
}

void frmMain::cmdClear_Click()
{
    emit reactionStarted(u"cmdClear_Click"_s, -1);
    const bool wasPicked = !optBlank->isChecked();
    const bool highlightsRemoved = highlightsStand();
    int unticked = 0;
    for (ui::CheckBox* box : chkStat) {
        if (box->isChecked()) {
            box->setChecked(false);
            ++unticked;
        }
    }
    for (ui::OptionButton* civ : optCiv)
        setBackground(civ, look::PlainCiv);
    ui::announce(cmdClear,
                 ui::fromUtf8(civdata::spokenClear(unticked, wasPicked && optBlank->isChecked(), highlightsRemoved)));
}

void frmMain::announcePick(int c)
{
    if (optCiv[c]->isChecked())
        ui::announce(optCiv[c],
                     ui::fromUtf8(civdata::spokenPick(m_table, c, highlightsStand() ? &m_matched : nullptr)));
}

civdata::CivSet frmMain::highlighted() const
{
    civdata::CivSet lit{};
    for (int c = 0; c < CivCount; ++c)
        lit[c] = !optCiv[c]->highlight().isEmpty();
    return lit;
}

bool frmMain::highlightsStand() const
{
    return std::any_of(optCiv.begin(), optCiv.end(),
                       [](const ui::OptionButton* civ) { return !civ->highlight().isEmpty(); });
}

void frmMain::setBackground(ui::OptionButton* civ, QColor colour)
{
    setColour(civ, QPalette::Window, colour);
    civ->setHighlight(colour == look::MatchedCiv ? FoundByMatch : QString());
}

void frmMain::copyAnswer()
{
    // No input reaches the window while the About box shows, not even where
    // the box is drawn inside it, as on Wayland.
    if (m_aboutShowing)
        return;
    // The civilization shown, then what Match found, or else what is ticked.
    std::string answer;
    for (int c = 0; c < CivCount; ++c) {
        if (optCiv[c]->isChecked())
            answer = civdata::civAnswer(m_table, c);
    }
    if (highlightsStand())
        answer += (answer.empty() ? "" : "\n") + civdata::matchAnswer(m_table, m_matched, highlighted());
    if (answer.empty()) {
        civdata::ItemSet ticked{};
        for (int t = 0; t < TechCount; ++t)
            ticked[t] = chkStat[t]->isChecked();
        answer = civdata::tickedAnswer(m_table, ticked);
    }
    QGuiApplication::clipboard()->setText(ui::fromUtf8(answer));
}

void frmMain::cmdAbout_Click()
{
    emit reactionStarted(u"cmdAbout_Click"_s, -1);
    // A click that comes while the box is being hidden, before its showing
    // has returned, shows it again once it has.
    if (m_aboutShowing) {
        m_aboutAgain = true;
        return;
    }
    // A child of this window for the window system, so the box stays above it.
    if (!m_about)
        m_about = new frmAbout(this);
    m_aboutShowing = true;
    do {
        m_aboutAgain = false;
        m_about->exec();
    } while (m_aboutAgain);
    m_aboutShowing = false;
}
