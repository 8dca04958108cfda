// Where the main window's controls lie, as a person measures them on the
// screen: places in twips, 15 to a logical pixel, from the top-left corner
// of the control's container.
#pragma once

#include <QRect>

#include <array>
#include <vector>

namespace e2e {

inline constexpr int TechCount = 65;
inline constexpr int CivCount = 16;

struct Twips {
    int left, top, width, height;
};

inline QRect pixels(Twips t)
{
    return {t.left / 15, t.top / 15, t.width / 15, t.height / 15};
}

inline constexpr Twips ClientArea{0, 0, 8835, 5985};
inline constexpr Twips Frame2{0, 2190, 8835, 3795};
inline constexpr Twips Picture2{2040, 0, 2145, 1170};
inline constexpr Twips AbilitiesHeading{6480, 60, 1815, 255};
inline constexpr Twips Skills{6000, 360, 2775, 1245};
inline constexpr Twips Clear{5985, 1665, 900, 375};
inline constexpr Twips Match{6930, 1665, 900, 375};
inline constexpr Twips About{7875, 1665, 900, 375};

inline Twips civPlace(int c)
{
    constexpr std::array rowTops{1185, 1440, 1695, 1935};
    return {165 + 1440 * (c % 4), rowTops[c / 4], 1455, 255};
}

// Frame2, in its own corner: each column read from the top is a heading with
// the boxes of its category under it, the boxes numbered on from column to column.
struct BottomPanel {
    std::array<Twips, TechCount> boxes{};
    std::array<Twips, 7> headings{};
    std::vector<Twips> emptySlots;  // less the strips where neighbours overlap
};

inline BottomPanel bottomPanel()
{
    struct Category {
        int heading;  // -1: the column goes on with the category before
        int boxes;
    };
    constexpr std::array<std::array<Category, 2>, 5> columns{{
        {{{0, 7}, {1, 6}}},
        {{{2, 8}, {3, 4}}},
        {{{4, 7}, {5, 5}}},
        {{{6, 14}, {-1, 0}}},
        {{{-1, 14}, {-1, 0}}},
    }};
    constexpr std::array columnLefts{120, 1980, 3780, 5580, 7380};
    constexpr int slotCount = 15;
    const auto slotPlace = [&](int column, int slot) {
        return Twips{columnLefts[column], 120 + 240 * slot, 1815, 255};
    };

    BottomPanel panel;
    int box = 0;
    for (int column = 0; column < int(columns.size()); ++column) {
        int slot = 0;
        for (const Category& category : columns[column]) {
            if (category.heading >= 0)
                panel.headings[category.heading] = slotPlace(column, slot++);
            for (int n = 0; n < category.boxes; ++n)
                panel.boxes[box++] = slotPlace(column, slot++);
        }
        for (; slot < slotCount; ++slot) {
            const Twips empty = slotPlace(column, slot);
            panel.emptySlots.push_back({empty.left + 15, empty.top + 15, empty.width - 30, empty.height - 30});
        }
    }
    return panel;
}

// Box t in the window's client area, in pixels.
inline QRect boxPlace(int t)
{
    static const BottomPanel panel = bottomPanel();
    return pixels(panel.boxes[t]).translated(pixels(Frame2).topLeft());
}

} // namespace e2e
