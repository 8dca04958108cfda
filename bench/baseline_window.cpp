// SPDX-License-Identifier: MIT
// The floors for start-up: an empty window of the main window's size, one
// flat colour, on the same Qt. bench-startup races the program against it.
// With the argument "label" it also shows one line of text, which tells
// what the first text of any window costs; with "widgets" it shows the
// main window's controls as stock Qt widgets (Fusion, the default font,
// the names from the data.txt beside it), which tells what they cost
// without anything of the program's own.
#include <QApplication>
#include <QCheckBox>
#include <QColor>
#include <QFile>
#include <QLabel>
#include <QPalette>
#include <QPushButton>
#include <QRadioButton>
#include <QWidget>

#include <algorithm>
#include <cstring>
#include <iterator>

using namespace Qt::StringLiterals;

namespace {

// 65 item names, then 16 civilization names.
QStringList names()
{
    QFile file(QCoreApplication::applicationDirPath() + u"/data.txt"_s);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QStringList lines = QString::fromUtf8(file.readAll()).split(QChar(u'\n'));
    QStringList names = lines.value(0).trimmed().split(QChar(u','));
    names.resize(65);
    for (int c = 1; c <= 16; ++c)
        names << lines.value(c).section(QChar(u','), 0, 0);
    return names;
}

// The same number of controls at the main window's places, in pixels.
void addWidgets(QWidget* window)
{
    const QStringList text = names();
    const int columnLefts[] = {8, 132, 252, 372, 492};
    const int headingSlots[][2] = {{0, 0}, {0, 8}, {1, 0}, {1, 9}, {2, 0}, {2, 8}, {3, 0}};
    const char* headings[] = {"Infantry", "Archers", "Calvary", "Siege Weapons", "Boats", "Buildings", "Technologies"};
    for (int k = 0; k < 7; ++k)
        (new QLabel(QString::fromLatin1(headings[k]), window))
            ->setGeometry(columnLefts[headingSlots[k][0]], 154 + 16 * headingSlots[k][1], 121, 17);
    (new QLabel(u"Special Abilities"_s, window))->setGeometry(432, 4, 121, 17);

    int t = 0;
    for (int column = 0; column < 5; ++column) {
        for (int slot = 0; slot < 15 && t < 65; ++slot) {
            const bool heading = std::any_of(std::begin(headingSlots), std::end(headingSlots),
                                             [&](const int* h) { return h[0] == column && h[1] == slot; });
            if (!heading && !(column != 0 && column != 3 && slot == 14))
                (new QCheckBox(text.value(t++), window))->setGeometry(columnLefts[column], 154 + 16 * slot, 121, 17);
        }
    }
    const int rowTops[] = {79, 96, 113, 129};
    for (int c = 0; c < 16; ++c)
        (new QRadioButton(text.value(65 + c), window))->setGeometry(11 + 96 * (c % 4), rowTops[c / 4], 97, 17);
    const char* commands[] = {"&Clear", "&Match", "&About"};
    for (int b = 0; b < 3; ++b)
        (new QPushButton(QString::fromLatin1(commands[b]), window))->setGeometry(399 + 63 * b, 111, 60, 25);
}

} // namespace

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    const bool widgets = argc > 1 && std::strcmp(argv[1], "widgets") == 0;
    if (widgets)
        QApplication::setStyle(u"Fusion"_s);
    QWidget window;
    window.setWindowTitle(u"Baseline"_s);
    window.setFixedSize(589, 399);
    QPalette palette = window.palette();
    palette.setColor(QPalette::Window, QColor(0x00, 0x40, 0x00));
    window.setPalette(palette);
    window.setAutoFillBackground(true);
    if (argc > 1 && std::strcmp(argv[1], "label") == 0)
        (new QLabel(u"Special Abilities"_s, &window))->move(8, 8);
    if (widgets)
        addWidgets(&window);
    window.show();
    return app.exec();
}
