// SPDX-License-Identifier: MIT
// The About box: title, credits and version; OK hides it again.
#pragma once

#include <QDialog>
#include <QPointer>

class QLabel;

namespace ui {
class CommandButton;
}

class frmAbout : public QDialog {
    Q_OBJECT
public:
    explicit frmAbout(QWidget* parent = nullptr);

    // The controls, as the box's own code and its tests address them.
    QLabel* Label1 = nullptr;
    QLabel* Label2 = nullptr;
    QLabel* Label3 = nullptr;
    QLabel* Label4 = nullptr;
    QLabel* Label5 = nullptr;
    QLabel* Label6 = nullptr;
    QLabel* Label7 = nullptr;
    QWidget* Line1 = nullptr;
    ui::CommandButton* Command1 = nullptr;

public slots:
    // Esc activates OK.
    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;
    bool focusNextPrevChild(bool next) override;
    // A close request does what Esc does.
    void closeEvent(QCloseEvent* event) override;

private slots:
    void Command1_Click();

private:
    QPointer<QWidget> m_returnTo; // the window that was active when the box showed
};
