// SPDX-License-Identifier: MIT
// The window's answers as plain text, for the clipboard and the terminal:
// what a civilization has and lacks, and which civilizations have every
// ticked item; and, briefer, as a screen reader speaks them.
#pragma once

#include "civdata.h"

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

namespace civdata {

struct Category {
    std::string_view heading;
    int first; // its first item; it runs up to the next category's first
};

// The headings the items are listed under, in the order of the items.
inline constexpr std::array<Category, 7> Categories{{
    {"Infantry", 0},
    {"Archers", 7},
    {"Calvary", 13},
    {"Siege Weapons", 21},
    {"Boats", 25},
    {"Buildings", 32},
    {"Technologies", 37},
}};
inline constexpr std::string_view AbilitiesHeading = "Special Abilities";

// One past the last item of category k.
constexpr int categoryEnd(std::size_t k)
{
    return k + 1 < Categories.size() ? Categories[k + 1].first : TechCount;
}

// The category that item t is listed under.
constexpr std::size_t categoryOf(int t)
{
    std::size_t k = 0;
    while (categoryEnd(k) <= t)
        ++k;
    return k;
}

using ItemSet = std::array<bool, TechCount>;
using CivSet = std::array<bool, CivCount>;

// An item's or a civilization's name as the window shows it, in UTF-8; for
// an empty one, the name a screen reader is given instead ("Item 5").
std::string itemLabel(const CivTable& table, int t);
std::string civLabel(const CivTable& table, int c);

// Civilization c: its name; under each heading the items it has and lacks,
// as its boxes show them; then its abilities, one a line.
std::string civAnswer(const CivTable& table, int c);

// The ticked items.
std::string tickedAnswer(const CivTable& table, const ItemSet& ticked);

// The ticked items, then the civilizations found to have them all.
std::string matchAnswer(const CivTable& table, const ItemSet& ticked, const CivSet& found);

// Spoken, one statement a line: civilization c as a pick shows it, its name
// with how many items it has and, where Match's highlights stand for the
// items `asked`, those of them it lacks; then its abilities.
std::string spokenPick(const CivTable& table, int c, const ItemSet* asked);

// Spoken: the civilizations found, in order, or that none was.
std::string spokenMatch(const CivTable& table, const CivSet& found);

// Spoken: what Clear did.
std::string spokenClear(int unticked, bool unpicked, bool highlightsRemoved);

} // namespace civdata
