// SPDX-License-Identifier: MIT
#include "answer.h"

#include "shown.h"

namespace civdata {

namespace {

constexpr std::string_view Indent = "  ";
constexpr std::string_view Nothing = "nothing";

// "A, B, C": the labels of what keep holds for, or "nothing".
template <typename Keep, typename Label>
std::string listOf(int count, Keep keep, Label label)
{
    std::string list;
    for (int at = 0; at < count; ++at) {
        if (!keep(at))
            continue;
        // An empty list marks the first label, which works because labelled never hands back an
        // empty one.
        if (!list.empty())
            list += ", ";
        list += label(at);
    }
    return list.empty() ? std::string(Nothing) : list;
}

std::string labelled(std::string name, std::string_view kind, int index)
{
    // Indexes count from 0 and the shown numbers from 1, so a nameless item at index 4 becomes
    // "Item 5".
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
        // The category runs from first up to but not including end, while listOf counts from 0.
        // With first 10 and end 14 it passes 0 to 3, and the lambdas add first to reach items 10
        // to 13.
        const int first = Categories[k].first, end = categoryEnd(k);
        const auto item = [&](int at) { return itemLabel(table, first + at); };
        const auto has = [&](int at) { return TechShown(table, c, first + at); };
        // The exact opposite of has, so each item of the category lands in one of the two lists
        // and never in both.
        const auto lacks = [&](int at) { return !TechShown(table, c, first + at); };
        text += std::string(Categories[k].heading) + '\n';
        text += std::string(Indent) + "has:   " + listOf(end - first, has, item) + '\n';
        text += std::string(Indent) + "lacks: " + listOf(end - first, lacks, item) + '\n';
    }
    text += std::string(AbilitiesHeading) + '\n';
    // The box's own text, one ability a line.
    const std::string skills = shownSkills(table, c);
    // The end is tested after a line is written, so empty skills still give one indented, empty
    // line.
    for (std::size_t from = 0;;) {
        const std::size_t end = skills.find("\r\n", from);
        text += std::string(Indent) + skills.substr(from, end - from) + '\n';
        if (end == std::string::npos)
            break;
        // Steps over both characters of "\r\n", so neither starts the next line.
        from = end + 2;
    }
    return text;
}

// With no item ticked the line reads "Ticked: nothing".
std::string tickedAnswer(const CivTable& table, const ItemSet& ticked)
{
    return "Ticked: "
        + listOf(
               TechCount, [&](int t) { return ticked[t]; }, [&](int t) { return itemLabel(table, t); })
        + '\n';
}

std::string matchAnswer(const CivTable& table, const ItemSet& ticked, const CivSet& found)
{
    // found is printed as given and not worked out again from ticked, so the caller has to pass
    // sets that belong together.
    return tickedAnswer(table, ticked) + "Civilizations that have them all: "
        + listOf(
               CivCount, [&](int c) { return found[c]; }, [&](int c) { return civLabel(table, c); })
        + '\n';
}

} // namespace civdata
