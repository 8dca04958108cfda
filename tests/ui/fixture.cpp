// SPDX-License-Identifier: MIT
#include "fixture.h"

#include "accessibility.h"
#include "controls.h"
#include "look/style.h"

#include <QApplication>
#include <QFile>
#include <QTest>

using namespace Qt::StringLiterals;

namespace fixture {

// Opened without text translation, the file gets exactly the given bytes, line endings included. A
// failed open and a short write both end the program, so no test runs on partial data.
DataDir::DataDir(const std::string& bytes)
{
    QFile file(m_dir.filePath(u"data.txt"_s));
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes.data(), qint64(bytes.size())) != qint64(bytes.size()))
        qFatal("cannot write the fixture data.txt");
}

std::filesystem::path DataDir::path() const
{
    return m_dir.path().toStdString();
}

void ensureApplicationLook()
{
    // One flag for the whole process, as the look belongs to the application; qApp must exist
    // before the first call.
    static bool done = false;
    if (!done) {
        accessibility::install();
        look::applyApplicationLook(*qApp);
        done = true;
    }
}

Window::Window(const std::string& bytes) : data(bytes)
{
    // The look comes before the window is built. The folder is already filled, since data is
    // initialised ahead of this body, and as it is declared before w it outlives the window.
    ensureApplicationLook();
    w = std::make_unique<frmMain>(data.path());
    w->show();
    // Without an active window QApplication::focusWidget() is null, and tests send keys to it.
    if (!QTest::qWaitForWindowActive(w.get()))
        qFatal("the main window did not become active");
}

ReactionLog::ReactionLog(frmMain& w)
{
    QObject::connect(&w, &frmMain::reactionStarted, &m_context, [this](const QString& name, int index) {
        // A negative index marks a reaction without one: "cmdMatch_Click" stays bare, while
        // chkStat_Click with 10 becomes "chkStat_Click(10)".
        m_entries << (index < 0 ? name : u"%1(%2)"_s.arg(name).arg(index));
    });
}

QStringList ReactionLog::take()
{
    // Leaves the log empty, so each call returns only what ran since the one before.
    return std::exchange(m_entries, {});
}

QColor textColour(const QWidget* w)
{
    return w->palette().color(QPalette::WindowText);
}

QColor background(const QWidget* w)
{
    return w->palette().color(QPalette::Window);
}

QPoint emptyPart(const QWidget* w)
{
    // For a control 100 wide and 20 high this is (97, 10).
    return {w->width() - 3, w->height() / 2};
}

void pick(frmMain& w, int civ)
{
    QTest::mouseClick(w.optCiv[civ], Qt::LeftButton, {}, emptyPart(w.optCiv[civ]));
}

QWidget* control(frmMain& w, const places::Link& link)
{
    using places::Control;
    switch (link.control) {
    case Control::Box:
        return w.chkStat[link.index];
    case Control::Picture1:
        return w.Picture1;
    case Control::Clear:
        return w.cmdClear;
    case Control::Match:
        return w.cmdMatch;
    case Control::Civilization:
        return w.optCiv[link.index];
    case Control::Picture2:
        return w.Picture2;
    case Control::About:
        return w.cmdAbout;
    }
    return nullptr;
}

} // namespace fixture
