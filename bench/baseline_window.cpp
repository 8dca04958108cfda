// The floor for start-up: an empty window of the main window's size, one
// flat colour, on the same Qt. bench-startup races the program against it.
#include <QApplication>
#include <QColor>
#include <QPalette>
#include <QWidget>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QWidget window;
    window.setWindowTitle(QStringLiteral("Baseline"));
    window.setFixedSize(589, 399);
    QPalette palette = window.palette();
    palette.setColor(QPalette::Window, QColor(0x00, 0x40, 0x00));
    window.setPalette(palette);
    window.setAutoFillBackground(true);
    window.show();
    return app.exec();
}
