// SPDX-License-Identifier: MIT
// Shared scaffolding for the window tests: data files in a scratch folder,
// a window built on them, and a log of the reactions it runs.
#pragma once

#include "frmMain.h"
#include "places.h"
#include "testdata.h"

#include <QObject>
#include <QStringList>
#include <QTemporaryDir>
#include <memory>
#include <string>

class QWidget;

namespace fixture {

// A scratch folder holding data.txt with these bytes.
class DataDir {
public:
    explicit DataDir(const std::string& bytes);
    std::filesystem::path path() const;

private:
    QTemporaryDir m_dir;
};

// A window on its own data, shown and active, with the application look.
struct Window {
    explicit Window(const std::string& bytes = testdata::allCivs().text());
    DataDir data;
    std::unique_ptr<frmMain> w;
};

// "optCiv_Click(3)", "optBlank_Click", ... in the order the window ran them.
class ReactionLog {
public:
    explicit ReactionLog(frmMain& w);
    QStringList take();

private:
    QObject m_context; // ends the connection with the log
    QStringList m_entries;
};

QColor textColour(const QWidget* w);
QColor background(const QWidget* w);

// A point inside the control, away from its text, in its own coordinates.
QPoint emptyPart(const QWidget* w);

// Picks civilization civ as a user does: a click on its button, off the caption.
void pick(frmMain& w, int civ);

// The look and the accessibility interfaces, installed once as the program does.
void ensureApplicationLook();

// The window's control at a link of the focus chain.
QWidget* control(frmMain& w, const places::Link& link);

} // namespace fixture
