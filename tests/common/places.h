// SPDX-License-Identifier: MIT
// Where the windows' controls lie, as a person measures them on the screen:
// places in twips, 15 to a logical pixel, from the top-left corner of the
// control's container. The window tests and the end-to-end tests hold the
// windows to these, written down apart from the windows' own tables.
#pragma once

#include <QRect>

#include <array>
#include <initializer_list>
#include <vector>

namespace places {

inline constexpr int TechCount = 65;
inline constexpr int CivCount = 16;

struct Twips {
    int left, top, width, height;
};

constexpr QRect pixels(Twips t)
{
    return {t.left / 15, t.top / 15, t.width / 15, t.height / 15};
}

// ---- The main window ----

inline constexpr Twips ClientArea{0, 0, 8835, 5985};
inline constexpr Twips Picture1{0, 0, 8835, 2190};
inline constexpr Twips Frame2{0, 2190, 8835, 3795};
inline constexpr Twips Picture2{2040, 0, 2145, 1170};
inline constexpr Twips AbilitiesHeading{6480, 60, 1815, 255};
inline constexpr Twips Skills{6000, 360, 2775, 1245};
inline constexpr Twips Clear{5985, 1665, 900, 375};
inline constexpr Twips Match{6930, 1665, 900, 375};
inline constexpr Twips About{7875, 1665, 900, 375};
// Beyond the right edge, never seen.
inline constexpr Twips Blank{9360, 120, 195, 195};
// A point of the bare texture, in pixels, where the pointer lights nothing
// up: where it waits while the window is read.
inline constexpr QPoint Parking{10, 10};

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
    std::vector<Twips> emptySlots; // less the strips where neighbours overlap
};

inline BottomPanel bottomPanel()
{
    struct Category {
        int heading; // -1: the column goes on with the category before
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

// ---- The main window's focus chain ----

// Every control that takes the focus, in the order of the tab indices, from
// the first item box round to About; index is box t or civilization c. The
// blank option, never seen, never takes it.
enum class Control { Box, Picture1, Clear, Match, Civilization, Picture2, About };
struct Link {
    Control control;
    int index = -1;
};

inline std::vector<Link> focusChain()
{
    std::vector<Link> chain;
    const auto boxes = [&](std::initializer_list<int> list) {
        for (int t : list)
            chain.push_back({Control::Box, t});
    };
    const auto boxRange = [&](int first, int last) {
        for (int t = first; t <= last; ++t)
            chain.push_back({Control::Box, t});
    };
    const auto civs = [&](std::initializer_list<int> list) {
        for (int c : list)
            chain.push_back({Control::Civilization, c});
    };
    boxes({0, 1, 2, 3, 4, 5, 7, 8, 9, 10, 11, 12, 13, 15, 16, 17, 19});
    boxRange(21, 30);
    boxes({32});
    boxRange(34, 57);
    boxes({61, 62, 63});
    chain.insert(chain.end(), {{Control::Picture1}, {Control::Clear}, {Control::Match}});
    civs({11, 10, 9, 8, 7, 6, 5, 4, 2, 1, 0, 3});
    chain.push_back({Control::Picture2});
    civs({12, 13, 14, 15});
    boxes({20, 14, 18, 6, 31, 58, 59, 60, 64, 33});
    chain.push_back({Control::About});
    return chain;
}

// Where Tab stops, from the first item box round to About: the civilization
// group once, at civilization stop.
inline std::vector<Link> tabStops(int stop)
{
    std::vector<Link> stops;
    for (const Link& link : focusChain()) {
        if (link.control != Control::Civilization || link.index == stop)
            stops.push_back(link);
    }
    return stops;
}

// ---- The About box ----

namespace about {
inline constexpr Twips ClientArea{0, 0, 4245, 2640};
inline constexpr Twips Label2{0, 0, 4230, 435};     // "Velmora"
inline constexpr Twips Label3{0, 375, 4230, 390};   // "Civilizations"
inline constexpr Twips Line1{240, 855, 3765, 30};   // the separator, 2 pixels high
inline constexpr Twips Label4{225, 960, 1350, 225}; // "Written by:"
inline constexpr Twips Label5{465, 1215, 2955, 225};
inline constexpr Twips Label6{465, 1470, 1515, 225};
inline constexpr Twips Label7{465, 1740, 2955, 225};
inline constexpr Twips Label1{150, 2280, 885, 225};     // the version
inline constexpr Twips Command1{2835, 2175, 1320, 375}; // OK
// Where no control reaches: the box's own face shows.
inline constexpr std::array<Twips, 3> Bare{{
    {3480, 960, 765, 1140}, // right of the credits, above OK
    {0, 960, 210, 1290},    // left of the credits
    {0, 2565, 4245, 75},    // under OK and the version
}};
} // namespace about

} // namespace places
