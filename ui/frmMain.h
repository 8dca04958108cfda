// SPDX-License-Identifier: MIT
// The main window: pick a civilization to see what it has, or tick items
// and press Match to see which civilizations have them all.
#pragma once

#include "answer.h"
#include "civdata.h"

#include <QFont>
#include <QPalette>
#include <QWidget>
#include <array>
#include <filesystem>

class QButtonGroup;
class QLabel;

namespace ui {
class CheckBox;
class CommandButton;
class OptionButton;
class Panel;
class PicturePanel;
class TextBox;
namespace design {
struct Control;
}
} // namespace ui
class frmAbout;

class frmMain : public QWidget {
    Q_OBJECT
public:
    // Loads programDir/data.txt, or file; throws civdata::LoadStop when it cannot.
    explicit frmMain(const std::filesystem::path& programDir, QWidget* parent = nullptr);
    explicit frmMain(civdata::DataFile file, QWidget* parent = nullptr);
    ~frmMain() override;

    // The controls, as the window's own code and its tests address them.
    std::array<ui::CheckBox*, civdata::TechCount> chkStat{};
    std::array<ui::OptionButton*, civdata::CivCount> optCiv{};
    ui::OptionButton* optBlank = nullptr;
    std::array<QLabel*, 8> Label1{};
    ui::TextBox* lblSkills = nullptr;
    ui::CommandButton* cmdClear = nullptr;
    ui::CommandButton* cmdMatch = nullptr;
    ui::CommandButton* cmdAbout = nullptr;
    ui::PicturePanel* Picture1 = nullptr;
    ui::PicturePanel* Picture2 = nullptr;
    ui::Panel* Frame2 = nullptr;

protected:
    void showEvent(QShowEvent* event) override;
    // Refused while the About box shows: the window takes no input then.
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool focusNextPrevChild(bool next) override;

signals:
    // Raised as each reaction begins; index is -1 for those without one.
    // Form_Load raises none: it runs while the window is being made.
    void reactionStarted(const QString& reaction, int index);

private slots:
    void Form_Load();
    void optCiv_Click(short Index);
    void chkStat_Click(short Index);
    void chkStat_MouseDown(short Index, Qt::MouseButton Button, Qt::KeyboardModifiers Shift, int X, int Y);
    void optBlank_Click();
    void cmdMatch_Click();
    void cmdClear_Click();
    void cmdAbout_Click();
    // The window's answer as plain text on the clipboard; nothing in the window changes.
    void copyAnswer();

private:
    // Every control, made from the window's design.
    void createControls();
    QWidget* makePanel(const ui::design::Control& c, QWidget* container);
    QWidget* makeText(const ui::design::Control& c, QWidget* container);
    QWidget* makeCommand(const ui::design::Control& c, QWidget* container);
    QWidget* makeCivButton(const ui::design::Control& c, QWidget* container);
    QWidget* makeItemBox(const ui::design::Control& c, QWidget* container);
    void connectReactions();
    // The scheme's colours where they lie over the window's fixed ones.
    void followScheme();
    // A civilization button's background, and for assistive tools whether Match found it.
    static void setBackground(ui::OptionButton* civ, QColor colour);
    // The civilizations Match lit up, while its highlights stand.
    civdata::CivSet highlighted() const;
    bool highlightsStand() const;
    // What picking civilization c showed, told to a screen reader.
    void announcePick(int c);
    // Where the focus went: a box reached from outside its category says its heading.
    void focusMoved(QWidget* old, QWidget* now);

    civdata::DataFile m_file;
    civdata::CivTable m_table;
    // The items ticked when Match last ran: the question its highlights
    // answer, which later ticks and picks do not change.
    civdata::ItemSet m_matched{};
    QButtonGroup* m_civGroup = nullptr;
    // A box's palette, unchecked and checked: made once, as a pick sets dozens.
    std::array<QPalette, 2> m_boxPalettes;
    // The first civilization button's palette and the others', as they are made.
    std::array<QPalette, 2> m_civPalettes;
    QFont m_headingFont;         // of every heading, as they are made
    frmAbout* m_about = nullptr; // made at the first About; this window owns it
    bool m_aboutShowing = false;
    bool m_aboutAgain = false;
    bool m_centred = false;
    bool m_focusAsOpened = true; // on the first box, where the window put it
};
