// The floor for start-up: an empty window of the main window's size, one
// flat colour, on the same Qt. bench-startup races the program against it.
// With the argument "label" it also shows one line of text, which tells
// what the first text of any window costs.
#include <QApplication>
#include <QColor>
#include <QLabel>
#include <QPalette>
#include <QWidget>

#include <cstring>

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
    if (argc > 1 && std::strcmp(argv[1], "label") == 0)
        (new QLabel(QStringLiteral("Special Abilities"), &window))->move(8, 8);
    window.show();
    return app.exec();
}
