// SPDX-License-Identifier: MIT
// Picking a civilization in the real window, from the click to the repainted
// window, against the floor: setting 65 plain check boxes and a label in a
// bare widget of the same size, with the same repaint. Then, in a window of
// its own, picking a civilization with 300 MiB of abilities against one with
// 20 bytes; and painting the whole window with a megabyte of names against
// names that just fill their controls. Offscreen, one process; whatever is
// compared runs in turn within each round, so a change of the machine's
// load falls on both sides alike, and the load is printed beside the medians.
#include "benchfigures.h"
#include "civdata.h"
#include "controls.h"
#include "frmMain.h"
#include "look/faces.h"
#include "look/style.h"
#include "scratchdir.h"
#include "sessionbus.h"

#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <vector>

#include <unistd.h>

using namespace Qt::StringLiterals;

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using civdata::CivCount;
using civdata::TechCount;
using common::median;
using common::verdict;

namespace {

constexpr int Warmup = 20;
constexpr int Rounds = 401;
constexpr double Target = 1.5;
constexpr double HugeTarget = 2.0;
constexpr double LongNamesTarget = 1.2;
constexpr qint64 HugeSkills = qint64(300) << 20;

// 65 boxes in five columns of 13 and the abilities label, about where the
// window has them. They fill their own background, as the window's controls
// do, so a changed box repaints alone: the cheapest repaint Qt offers.
class BareWindow : public QWidget {
public:
    explicit BareWindow(const civdata::CivTable& table)
    {
        setFixedSize(589, 399);
        // The window's font, so both draw the same glyphs the same way.
        setFont(look::windowFont());
        for (int t = 0; t < TechCount; ++t) {
            boxes[t] = new QCheckBox(QString::fromStdString(table.TechNames[t]), this);
            boxes[t]->setGeometry(8 + 120 * (t / 13), 154 + 16 * (t % 13), 121, 17);
            boxes[t]->setAutoFillBackground(true);
        }
        label = new QLabel(this);
        label->setGeometry(400, 24, 185, 83);
        label->setWordWrap(true);
        label->setTextFormat(Qt::PlainText);
        label->setAutoFillBackground(true);
    }
    std::array<QCheckBox*, TechCount> boxes{};
    QLabel* label = nullptr;
};

// Counts the paint events while it lives.
struct PaintCount : QObject {
    PaintCount() { qApp->installEventFilter(this); }
    bool eventFilter(QObject*, QEvent* event) override
    {
        n += event->type() == QEvent::Paint;
        return false;
    }
    int n = 0;
};

template <typename Work>
double microseconds(Work work)
{
    const Clock::time_point start = Clock::now();
    work();
    return std::chrono::duration<double, std::micro>(Clock::now() - start).count();
}

void click(ui::OptionButton* button)
{
    QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(button->width() - 3, button->height() / 2));
    // The repaint the event loop would do next.
    QCoreApplication::sendPostedEvents();
}

// Civilization 0 has every item and 300 MiB of abilities, civilization 1 none
// and 20 bytes, so each pick changes all 65 boxes and the label.
bool writeHugeSkills(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write("Pike\r\nHoard,");
    file.write(QByteArray("1,").repeated(TechCount));
    const QByteArray block = QByteArray("Walks the salt roads, unseen;Reads the tide at dawn;").repeated(1 << 14);
    for (qint64 n = 0; n < HugeSkills / block.size(); ++n)
        file.write(block);
    file.write("\r\nOrsk,");
    file.write(QByteArray("0,").repeated(TechCount));
    file.write("Hill forts;Sea-lore\r\n");
    return file.error() == QFileDevice::NoError;
}

// Picks the two civilizations in turn; the medians of each.
int measureHugeSkills()
{
    QTemporaryDir dir;
    if (!dir.isValid() || !writeHugeSkills(dir.filePath(u"data.txt"_s))) {
        std::fprintf(stderr, "bench-pick: cannot write the data.txt with 300 MiB of abilities\n");
        return 1;
    }
    frmMain window(dir.path().toStdString());
    window.show();
    if (!QTest::qWaitForWindowExposed(&window)) {
        std::fprintf(stderr, "bench-pick: the window was not exposed\n");
        return 1;
    }
    std::array<std::vector<double>, 2> times;
    for (int round = 0; round < Warmup + Rounds; ++round) {
        for (int civ : {0, 1}) {
            const double us = microseconds([&] { click(window.optCiv[civ]); });
            if (!window.optCiv[civ]->isChecked() || window.chkStat[0]->isChecked() != (civ == 0)) {
                std::fprintf(stderr, "bench-pick: the click did not pick civilization %d\n", civ);
                return 1;
            }
            if (round >= Warmup)
                times[std::size_t(civ)].push_back(us);
        }
    }
    const double huge = median(times[0]), small = median(times[1]);
    std::printf("pick with 300 MiB of abilities against 20 bytes, 65 boxes changing, median of %d each:\n", Rounds);
    std::printf("  20 bytes %.0f us, 300 MiB %.0f us\n", small, huge);
    std::printf("pick 300 MiB/20 bytes = %.2f (target <= %.1f) %s\n", huge / small, HugeTarget,
                verdict(huge / small <= HugeTarget));
    return 0;
}

// Every name `repeats` times "Saltmarsh Reedwarden ": once fills a box or
// a button to its edge; 640 times makes 13 KiB a name, a megabyte of names
// of which a control shows the same twenty characters.
bool writeNames(const QString& path, int repeats)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    const QByteArray name = QByteArray("Saltmarsh Reedwarden ").repeated(repeats);
    for (int t = 0; t < TechCount; ++t)
        file.write((t ? "," : "") + QByteArray::number(t) + name);
    for (int c = 0; c < CivCount; ++c) {
        file.write("\r\n" + QByteArray::number(c) + name + ',');
        file.write(QByteArray("1,").repeated(TechCount));
        file.write("Hill forts");
    }
    return file.write("\r\n") == 2 && file.error() == QFileDevice::NoError;
}

// The whole window painted, as when it first shows or comes back from
// under another: with names of 13 KiB against names that just fill their
// controls, and the sample's.
int measureLongNames(const fs::path& sample)
{
    QTemporaryDir filling, longNames;
    if (!filling.isValid() || !longNames.isValid() || !writeNames(filling.filePath(u"data.txt"_s), 1)
        || !writeNames(longNames.filePath(u"data.txt"_s), 640)) {
        std::fprintf(stderr, "bench-pick: cannot write the data.txt files with long names\n");
        return 1;
    }
    // The three windows at once, each painted in turn every round.
    frmMain plainWindow(sample), fillWindow(filling.path().toStdString()), hugeWindow(longNames.path().toStdString());
    const std::array<frmMain*, 3> windows{&plainWindow, &fillWindow, &hugeWindow};
    for (frmMain* window : windows)
        window->show();
    for (frmMain* window : windows) {
        if (!QTest::qWaitForWindowExposed(window)) {
            std::fprintf(stderr, "bench-pick: a window was not exposed\n");
            return 1;
        }
    }
    std::array<std::vector<double>, 3> times;
    for (int round = 0; round < Warmup + Rounds / 4; ++round) {
        for (std::size_t w = 0; w < windows.size(); ++w) {
            const double us = microseconds([&] { (void)windows[w]->grab(); });
            if (round >= Warmup)
                times[w].push_back(us);
        }
    }
    const double plain = median(times[0]), fill = median(times[1]), huge = median(times[2]);
    std::printf("the whole window painted, median of %d each:\n", Rounds / 4);
    std::printf("  the sample's names %.0f us, names that fill their controls %.0f us, names of 13 KiB %.0f us\n",
                plain, fill, huge);
    std::printf("paint 13 KiB names/filling names = %.2f (target <= %.1f) %s\n", huge / fill, LongNamesTarget,
                verdict(huge / fill <= LongNamesTarget));
    return 0;
}

} // namespace

int main(int argc, char** argv)
try {
    // As on a desktop: a session bus, and a runtime folder of its own
    // rather than one Qt would make in the temporary folder.
    const common::ScratchDir scratch("bench-pick");
    const common::SessionBus bus(scratch.path());
    setenv("DBUS_SESSION_BUS_ADDRESS", bus.address().c_str(), 1);
    setenv("XDG_RUNTIME_DIR", scratch.path().c_str(), 1);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    look::applyApplicationLook(app);
    std::printf("offscreen, one process under a private D-Bus session bus, as on a desktop; %ld cores, load "
                "average before: %s\n",
                sysconf(_SC_NPROCESSORS_ONLN), common::loadAverage().c_str());

    QTemporaryDir dir;
    if (!dir.isValid() || !QFile::copy(QString::fromUtf8(VELMORA_SAMPLE_DATA), dir.filePath(u"data.txt"_s))) {
        std::fprintf(stderr, "bench-pick: cannot copy the sample data.txt\n");
        return 1;
    }
    const fs::path folder = dir.path().toStdString();
    const civdata::CivTable table = civdata::LoadCivTable(folder);

    // The two civilizations whose boxes differ the most, so every pick changes many boxes.
    int a = 0, b = 1, most = -1;
    for (int i = 0; i < CivCount; ++i) {
        for (int j = i + 1; j < CivCount; ++j) {
            int differ = 0;
            for (int t = 0; t < TechCount; ++t)
                differ += civdata::TechShown(table, i, t) != civdata::TechShown(table, j, t);
            if (differ > most)
                a = i, b = j, most = differ;
        }
    }
    if (most <= 0) {
        std::fprintf(stderr, "bench-pick: no two civilizations of the sample differ\n");
        return 1;
    }

    frmMain window(folder);
    BareWindow bare(table);
    window.show();
    bare.show();
    if (!QTest::qWaitForWindowExposed(&window) || !QTest::qWaitForWindowExposed(&bare)) {
        std::fprintf(stderr, "bench-pick: the windows were not exposed\n");
        return 1;
    }

    // The repaint is the one the event loop would do next: every widget that
    // asked for it. (repaint() of the window paints nothing, its area being
    // covered by opaque panels.)
    auto pick = [&](int civ) { click(window.optCiv[civ]); };
    auto set = [&](int civ) {
        for (int t = 0; t < TechCount; ++t)
            bare.boxes[t]->setChecked(civdata::TechShown(table, civ, t));
        QString skills = QString::fromStdString(civdata::SkillsText(table, civ));
        skills.replace(u"\r\n"_s, u"\n"_s);
        bare.label->setText(skills);
        QCoreApplication::sendPostedEvents();
    };

    {
        pick(a);
        set(a);
        const PaintCount paints;
        pick(b);
        const int windowPaints = paints.n;
        set(b);
        if (windowPaints == 0 || paints.n == windowPaints) {
            std::fprintf(stderr, "bench-pick: a pick repainted nothing\n");
            return 1;
        }
    }

    std::vector<double> program, floor;
    for (int round = 0; round < Warmup + Rounds; ++round) {
        const int civ = round % 2 ? a : b;
        const double p = microseconds([&] { pick(civ); });
        const double f = microseconds([&] { set(civ); });
        // The click must have done the whole pick, or the figure means nothing.
        if (!window.optCiv[civ]->isChecked() || window.lblSkills->text().isEmpty()) {
            std::fprintf(stderr, "bench-pick: the click did not pick civilization %d\n", civ);
            return 1;
        }
        if (round >= Warmup) {
            program.push_back(p);
            floor.push_back(f);
        }
    }

    const double pm = median(program), fm = median(floor);
    std::printf("pick civilizations %d and %d in turn (%d boxes change), median of %d each:\n", a, b, most, Rounds);
    std::printf("  bare widget %.0f us, window %.0f us\n", fm, pm);
    std::printf("pick window/bare = %.2f (target <= %.1f) %s\n", pm / fm, Target, verdict(pm / fm <= Target));
    const int status = std::max(measureHugeSkills(), measureLongNames(folder));
    std::printf("load average after: %s\n", common::loadAverage().c_str());
    return status;
} catch (const std::exception& error) {
    std::fprintf(stderr, "bench-pick: %s\n", error.what());
    return 1;
}
