// Velmora Civs: loads data.txt beside the program and shows the main window.
#include "civdata.h"
#include "fontsetup.h"
#include "frmMain.h"
#include "look.h"
#include "windowsystem.h"

#include <QApplication>
#include <QList>
#include <QMessageBox>
#include <QPushButton>

#include <cstdio>
#include <exception>
#include <new>
#include <utility>

#include <unistd.h>

namespace {

// Without a display Qt prints several lines and aborts. While the
// application starts, its messages are held back: a fatal one ends the
// program with one line of ours instead, the others are passed on after.
struct HeldMessage {
    QtMsgType type;
    QByteArray category;
    QString text;
};
QList<HeldMessage> heldMessages;

void holdStartupMessage(QtMsgType type, const QMessageLogContext& context, const QString& text)
{
    if (type == QtFatalMsg) {
        std::fputs("velmora-civs: cannot open a display (DISPLAY or WAYLAND_DISPLAY)\n", stderr);
        _exit(1);
    }
    heldMessages.append({type, context.category, text});
}

int showStop(const QString& message)
{
    fontsetup::useSystemConfiguration(); // the box shows in the desktop's own default face
    QMessageBox box(QMessageBox::NoIcon, QStringLiteral("Velmora Civs"), message, QMessageBox::Ok);
    box.setTextFormat(Qt::PlainText);
    box.button(QMessageBox::Ok)->setIcon(QIcon()); // a plain OK, like the message itself
    box.exec();
    return 1;
}

// The window until it is closed, or the stop that keeps it from showing.
int run(QApplication& app)
{
    try {
        look::applyApplicationLook(app);
        frmMain window(civdata::ProgramDir());
        window.show();
        // A new program has the keyboard, also where no window manager hands it over.
        window.activateWindow();
        return app.exec();
    } catch (const civdata::LoadStop& stop) {
        return showStop(QString::fromLocal8Bit(stop.what()));
    } catch (const std::bad_alloc&) {
        return showStop(QStringLiteral("Velmora Civs ran out of memory and has to close."));
    } catch (const std::exception& error) {
        return showStop(QStringLiteral("Velmora Civs has to close: %1").arg(QString::fromLocal8Bit(error.what())));
    } catch (...) {
        return showStop(QStringLiteral("Velmora Civs has to close after an unexpected error."));
    }
}

} // namespace

int main(int argc, char* argv[])
{
    // Qt takes options of its own from a command line (-reverse, -style,
    // -geometry, ...); the program takes none, so Qt sees only its name.
    int qtArgc = 1;
    char* qtArgv[] = {argc > 0 && argv[0] ? argv[0] : const_cast<char*>("velmora-civs"), nullptr};

    windowsystem::choosePlatform();
    // Before Qt's font database first reads the configuration.
    fontsetup::useOwnConfiguration({look::SansFaces, look::ArialFaces});
    const QtMessageHandler handler = qInstallMessageHandler(holdStartupMessage);
    QApplication app(qtArgc, qtArgv);
    qInstallMessageHandler(handler);
    for (const HeldMessage& held : std::exchange(heldMessages, {}))
        qt_message_output(held.type,
                          QMessageLogContext(nullptr, 0, nullptr,
                                             held.category.isNull() ? nullptr : held.category.constData()),
                          held.text);
    // One identity on every desktop: the X11 class, which the launcher names
    // as StartupWMClass, and the desktop entry's id, also the Wayland app id.
    QGuiApplication::setApplicationName(QStringLiteral("velmora-civs"));
    QGuiApplication::setDesktopFileName(QStringLiteral(VELMORA_APP_ID));

    const int status = run(app);
    if (windowsystem::teardownMayHang()) {
        fontsetup::release();
        windowsystem::endNow(status);
    }
    return status;
}
