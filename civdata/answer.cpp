// SPDX-License-Identifier: MIT
#include "answer.h"

#include "shown.h"

#include <algorithm>
#include <vector>

namespace civdata {

namespace {

// Builds the answers as strings from the table, in two forms: labelled lists for reading and short
// sentences for speech. Both take their names from the two label functions and their lists from
// one joining helper, which is handed a test and a label for each index. Abilities come from the
// shown text, split at its line ends. Nothing is kept between calls, and callers must pass indices
// that lie within the table.
constexpr std::string_view Indent = "  ";
constexpr std::string_view Nothing = "nothing";

// "A, B, C": the labels of what keep holds for, or "nothing".
template <typename Keep, typename Label>
std::string listOf(int count, Keep keep, Label label)
{
    // The label is built just for indices that pass the test, and a comma goes before all but the
    // first; a count of 0 gives "nothing".
    std::string list;
    for (int at = 0; at < count; ++at) {
        if (!keep(at))
            continue;
        if (!list.empty())
            list += ", ";
        list += label(at);
    }
    return list.empty() ? std::string(Nothing) : list;
}

// "A, B, C", or "nothing": the names of the civilizations in the set.
std::string civList(const CivTable& table, const CivSet& civs)
{
    return listOf(
        CivCount, [&](int c) { return civs[c]; }, [&](int c) { return civLabel(table, c); });
}

// The abilities box's lines, each as it shows it.
std::vector<std::string> skillsLines(const CivTable& table, int c)
{
    std::vector<std::string> lines;
    const std::string skills = shownSkills(table, c);
    for (std::size_t from = 0;;) {
        // For the last line end is npos, and substr stops at the end of the text; an empty text
        // therefore still gives one empty line.
        const std::size_t end = skills.find("\r\n", from);
        lines.push_back(skills.substr(from, end - from));
        if (end == std::string::npos)
            return lines;
        from = end + 2;
    }
}

// Index 4 with an empty name and the kind "Item" gives "Item 5", counted from 1.
std::string labelled(std::string name, std::string_view kind, int index)
{
    if (name.empty())
        return std::string(kind) + ' ' + std::to_string(index + 1);
    return name;
}

} // namespace

std::string itemLabel(const CivTable& table, int t)
{
    return labelled(shownName(table.TechNames[t]), "Item", t);
}

std::string civLabel(const CivTable& table, int c)
{
    return labelled(shownName(table.CivNames[c]), "Civilization", c);
}

std::string civAnswer(const CivTable& table, int c)
{
    std::string text = civLabel(table, c) + '\n';
    for (std::size_t k = 0; k < Categories.size(); ++k) {
        // Infantry runs from 0 to 7, the end not included; the lambdas take a position within the
        // category and add first to reach the table.
        const int first = Categories[k].first, end = categoryEnd(k);
        const auto item = [&](int at) { return itemLabel(table, first + at); };
        const auto has = [&](int at) { return TechShown(table, c, first + at); };
        const auto lacks = [&](int at) { return !TechShown(table, c, first + at); };
        text += std::string(Categories[k].heading) + '\n';
        text += std::string(Indent) + "has:   " + listOf(end - first, has, item) + '\n';
        text += std::string(Indent) + "lacks: " + listOf(end - first, lacks, item) + '\n';
    }
    text += std::string(AbilitiesHeading) + '\n';
    // The box's own text, one ability a line.
    for (const std::string& line : skillsLines(table, c))
        text += std::string(Indent) + line + '\n';
    return text;
}

std::string tickedAnswer(const CivTable& table, const ItemSet& ticked)
{
    return "Ticked: "
        + listOf(
               TechCount, [&](int t) { return ticked[t]; }, [&](int t) { return itemLabel(table, t); })
        + '\n';
}

std::string matchAnswer(const CivTable& table, const ItemSet& ticked, const CivSet& found)
{
    return tickedAnswer(table, ticked) + "Civilizations that have them all: " + civList(table, found) + '\n';
}

std::string spokenPick(const CivTable& table, int c, const ItemSet* asked)
{
    // Counted by what the boxes show, whereas the found and lacking parts below go by CivMatches.
    int has = 0;
    for (int t = 0; t < TechCount; ++t)
        has += TechShown(table, c, t) ? 1 : 0;
    const std::string count = " has " + std::to_string(has) + " of the " + std::to_string(TechCount) + " items";
    std::string text = civLabel(table, c);
    // A null asked means there is no Match to compare with, so the count alone is spoken.
    if (!asked) {
        text += count + '.';
    } else if (CivMatches(table, c, *asked)) {
        text += ", found by Match," + count + '.';
    } else {
        // An item lacked as Match reads it: where the flag is not 1.
        const auto lacks = [&](int t) {
            // A set of one item makes CivMatches answer for that item alone.
            ItemSet one{};
            one[t] = true;
            return (*asked)[t] && !CivMatches(table, c, one);
        };
        text += count + "; of those Match looked for, it lacks "
            + listOf(TechCount, lacks, [&](int t) { return itemLabel(table, t); }) + '.';
    }
    // Each ability as the box shows it, without the mark before it.
    bool any = false;
    for (std::string line : skillsLines(table, c)) {
        if (line.starts_with(SkillsLead))
            line.erase(0, SkillsLead.size());
        // Tested after the lead is gone, so a line of nothing but the mark is skipped as well.
        if (line.empty())
            continue;
        text += '\n' + line;
        any = true;
    }
    return any ? text : text + "\nNo special abilities.";
}

std::string spokenMatch(const CivTable& table, const CivSet& found)
{
    // An empty set would otherwise be spoken as "Found by Match: nothing."
    if (std::find(found.begin(), found.end(), true) == found.end())
        return "No civilization has every ticked item.";
    return "Found by Match: " + civList(table, found) + '.';
}

std::string spokenClear(int unticked, bool unpicked, bool highlightsRemoved)
{
    std::string text = "Cleared: ";
    // With 3 items unticked and both flags set the result is "Cleared: 3 items unticked, no
    // civilization picked, the highlights removed."
    text += unticked == 0 ? "no item was ticked"
        : unticked == 1   ? "1 item unticked"
                          : std::to_string(unticked) + " items unticked";
    if (unpicked)
        text += ", no civilization picked";
    if (highlightsRemoved)
        text += ", the highlights removed";
    return text + '.';
}

} // namespace civdata
