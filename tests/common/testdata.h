// SPDX-License-Identifier: MIT
// The one builder of the tests' data.txt: whole tables of items and
// civilizations as a test needs them, the pieces to write a line of its own
// from, right or wrong, and the sample data.txt as the program ships it.
#pragma once

#include <civdata.h>

#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

namespace testdata {

// ---- Pieces of a line ----

// 65 flags, "1" or "0" from bits (one char each, repeated to fill), joined by commas.
inline std::string flagsText(std::string_view bits = "10")
{
    std::string text;
    for (int t = 0; t < civdata::TechCount; ++t) {
        if (t > 0)
            text += ',';
        text += bits[std::size_t(t) % bits.size()];
    }
    return text;
}

// The flags of a civilization that has item t where has(t), one character an item.
inline std::string flagsWhere(const std::function<bool(int t)>& has)
{
    std::string flags;
    for (int t = 0; t < civdata::TechCount; ++t)
        flags += has(t) ? '1' : '0';
    return flags;
}

inline std::string civLine(std::string_view name, std::string_view flags, std::string_view skills)
{
    return std::string(name) + ',' + std::string(flags) + ',' + std::string(skills);
}

// The 65 item names prefix0 to prefix64, or as name(t) gives them.
inline std::vector<std::string> itemsNamed(const std::function<std::string(int t)>& name)
{
    std::vector<std::string> items;
    items.reserve(civdata::TechCount);
    for (int t = 0; t < civdata::TechCount; ++t)
        items.push_back(name(t));
    return items;
}
inline std::vector<std::string> numberedItems(std::string_view prefix)
{
    return itemsNamed([prefix](int t) { return std::string(prefix) + std::to_string(t); });
}

// "Tech0,Tech1,...,Tech64".
inline std::string headerLine(std::string_view prefix = "Tech")
{
    std::string line;
    for (const std::string& item : numberedItems(prefix))
        line += (line.empty() ? "" : ",") + item;
    return line;
}

// ---- Whole files ----

// A civilization's line: its flags one character an item, as the line
// holds them ('1', '0', or a wrong one).
struct Civ {
    std::string name;
    std::string flags;
    std::string skills;
};

// A data.txt: the header of item names, then a line for each civilization.
struct Table {
    std::vector<std::string> items;
    std::vector<Civ> civs;

    std::string text(std::string_view lineEnd = "\r\n") const
    {
        std::string header;
        for (const std::string& item : items)
            header += (header.empty() ? "" : ",") + item;
        std::string text = header + std::string(lineEnd);
        for (const Civ& civ : civs)
            text += civLine(civ.name, flagsText(civ.flags), civ.skills) + std::string(lineEnd);
        return text;
    }
};

// The n-th civilization line of dataFile; every one differs.
inline std::string numberedCiv(int k)
{
    std::string bits(civdata::TechCount, '0');
    bits[std::size_t(k)] = '1';
    return civLine("Civ" + std::to_string(k), flagsText(bits), "Skill " + std::to_string(k) + ";More, with a comma");
}

// A header and `civs` civilization lines, each followed by `lineEnd`.
inline std::string dataFile(int civs, std::string_view lineEnd = "\r\n")
{
    std::string text = headerLine() + std::string(lineEnd);
    for (int k = 0; k < civs; ++k)
        text += numberedCiv(k) + std::string(lineEnd);
    return text;
}

// 65 item names, 16 civilizations; civ c has item t unless (t + c) % 5 == 0,
// so every civ differs and each lacks a few items.
inline Table allCivs()
{
    Table table{numberedItems("Item"), {}};
    for (int c = 0; c < civdata::CivCount; ++c) {
        const std::string n = std::to_string(c);
        std::string skills = "Skill" + n;
        skills.append("a;Skill").append(n).append("b");
        table.civs.push_back({"Civ" + n, flagsWhere([c](int t) { return (t + c) % 5 != 0; }), skills});
    }
    return table;
}

// Named items and one civilization with every other item, for tests of the
// windows rather than of the data.
inline std::string oneCiv()
{
    return Table{numberedItems("Rell"),
                 {{"Ostmark", flagsWhere([](int t) { return t % 2 == 0; }), "Moor roads;Bell towers"}}}
        .text();
}

// The sample data.txt as the program ships it; empty where it cannot be read.
inline std::string sample()
{
    std::ifstream file(VELMORA_SAMPLE_DATA, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

} // namespace testdata
