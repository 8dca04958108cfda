// SPDX-License-Identifier: MIT
// Velmora Civs: loads data.txt beside the program and shows the main window.
#include "accessibility.h"
#include "civdata.h"
#include "commandline.h"
#include "fontsetup.h"
#include "frmMain.h"
#include "look/faces.h"
#include "look/style.h"
#include "output.h"
#include "printable.h"
#include "process.h"
#include "startup.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>

#include <array>
#include <cerrno>
#include <exception>
#include <new>
#include <optional>
#include <string>
#include <variant>

using namespace Qt::StringLiterals;
namespace cli = civdata::cli;

namespace {

constexpr std::array Options{
    cli::Option{'f', "file", "FILE", "show FILE, not the data.txt beside the program"},
    cli::Help,
    cli::Version,
};

constexpr cli::Program Program{
    "velmora-civs",
    "Usage: velmora-civs [OPTION]...\n",
    "Shows which units, buildings and technologies each civilization of Velmora\n"
    "has, and which civilizations have all of the items ticked. When FILE is -,\n"
    "it reads standard input.\n",
    Options,
    "Exit status: 0 the window was closed, 1 the data could not be loaded or no\n"
    "window could be shown, 2 the command line is wrong.\n",
    19,
};

// The data file the command line names, or none for the one beside the
// program; or the status to end with at once, having answered.
std::variant<std::optional<std::string>, int> readCommandLine(int argc, char* argv[])
{
    try {
        const cli::CommandLine line = cli::parse(Program, argc, argv);
        if (const auto answered = cli::answerHelpOrVersion(Program, line, VELMORA_VERSION))
            return *answered;
        if (!line.operands.empty())
            return cli::usageError(Program, "extra operand " + cli::quoted(line.operands.front()));
        return line.value("file");
    } catch (const cli::UsageError& wrong) {
        return cli::usageError(Program, wrong.what());
    } catch (const std::bad_alloc&) {
        startup::stop("out of memory");
    }
}

// The line on stderr beside a data stop's box: the file as a person finds
// it, which the box cannot name, and the same text.
std::string stopLine(const std::optional<civdata::DataFile>& file, const civdata::LoadStop& stop)
{
    const std::string cause = stop.error() ? civdata::errorCause(stop.error()) : std::string();
    if (!file)
        return std::string(stop.what()) + " (the program's folder cannot be told: " + cause + ')';
    std::string line = civdata::printable(file->name(), "\\") + ": " + stop.what();
    if (stop.kind() == civdata::LoadStop::Kind::NotFound && !cause.empty())
        line += " (" + cause + ')';
    return line;
}

int showStop(const QString& message, const std::string& line = {})
{
    if (!startup::canShowBox())
        startup::stop(line.empty() ? message.toStdString() : line);
    if (!line.empty())
        output::complain(Program.name, line);
    fontsetup::useSystemConfiguration(); // the box shows in the desktop's own default face
    QMessageBox box(QMessageBox::NoIcon, u"Velmora Civs"_s, message, QMessageBox::Ok);
    box.setTextFormat(Qt::PlainText);
    box.button(QMessageBox::Ok)->setIcon(QIcon()); // a plain OK, like the message itself
    box.show();
    startup::releaseMessages();
    box.exec();
    return 1;
}

// The window until it is closed, or the stop that keeps it from showing.
int run(QApplication& app, const std::optional<std::string>& dataFile)
{
    std::optional<civdata::DataFile> file;
    try {
        accessibility::install();
        look::applyApplicationLook(app);
        look::setTextCoverage(fontsetup::coverText);
        file = dataFile ? civdata::DataFile::fromArgument(*dataFile) : civdata::DataFile::beside(civdata::programDir());
        frmMain window(*file);
        startup::requireDrawingMemory(window);
        window.show();
        // A new program has the keyboard, also where no window manager hands it over.
        window.activateWindow();
        startup::releaseMessages();
        return app.exec();
    } catch (const civdata::LoadStop& stop) {
        // A box needs memory that may not be there.
        if (stop.error() == ENOMEM)
            startup::stop(stopLine(file, stop));
        return showStop(QString::fromLocal8Bit(stop.what()), stopLine(file, stop));
    } catch (const std::bad_alloc&) {
        startup::stop("out of memory");
    } catch (const std::exception& error) {
        return showStop(u"Velmora Civs has to close: %1"_s.arg(QString::fromLocal8Bit(error.what())));
    } catch (...) {
        return showStop(u"Velmora Civs has to close after an unexpected error."_s);
    }
}

} // namespace

int main(int argc, char* argv[])
{
    // Without options the start is the one the desktop entry makes, untouched.
    std::optional<std::string> dataFile;
    if (argc > 1) {
        auto read = readCommandLine(argc, argv);
        if (const int* status = std::get_if<int>(&read))
            return *status;
        dataFile = std::get<std::optional<std::string>>(std::move(read));
    }
    startup::prepare();
    // Qt takes options of its own from a command line (-reverse, -style,
    // -geometry, ...); the program reads its own, so Qt sees only its name.
    int qtArgc = 1;
    char* qtArgv[] = {argc > 0 && argv[0] ? argv[0] : const_cast<char*>("velmora-civs"), nullptr};

    process::choosePlatform();
    // Before Qt's font database first reads the configuration.
    fontsetup::useOwnConfiguration({look::SansFaces, look::ArialFaces});
    startup::holdMessages();
    QApplication app(qtArgc, qtArgv);
    startup::afterApplication();
    // One identity on every desktop: the X11 class, which the launcher names
    // as StartupWMClass, and the desktop entry's id, also the Wayland app id.
    QGuiApplication::setApplicationName(u"velmora-civs"_s);
    QGuiApplication::setDesktopFileName(QString::fromUtf8(VELMORA_APP_ID));

    const int status = run(app, dataFile);
    if (process::teardownMayHang()) {
        fontsetup::release();
        process::endNow(status);
    }
    return status;
}
