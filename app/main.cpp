// Velmora Civs: loads data.txt beside the program and shows the main window.
#include "civdata.h"
#include "frmMain.h"
#include "look.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    // One identity on every desktop: the X11 class, which the launcher names
    // as StartupWMClass, and the desktop entry's id, also the Wayland app id.
    QGuiApplication::setApplicationName(QStringLiteral("velmora-civs"));
    QGuiApplication::setDesktopFileName(QStringLiteral(VELMORA_APP_ID));
    look::applyApplicationLook(app);
    try {
        frmMain window(civdata::ProgramDir());
        window.show();
        // A new program has the keyboard, also where no window manager hands it over.
        window.activateWindow();
        return app.exec();
    } catch (const civdata::LoadStop& stop) {
        QMessageBox box(QMessageBox::NoIcon, QStringLiteral("Velmora Civs"),
                        QString::fromLocal8Bit(stop.what()), QMessageBox::Ok);
        box.setTextFormat(Qt::PlainText);
        box.button(QMessageBox::Ok)->setIcon(QIcon());  // a plain OK, like the message itself
        box.exec();
        return 1;
    }
}
