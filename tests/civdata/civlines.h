// SPDX-License-Identifier: MIT
// Builders for data.txt contents used across the civdata tests.
#pragma once

#include <civdata.h>

#include <string>
#include <string_view>

namespace civtest {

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

inline std::string civLine(std::string_view name, std::string_view flags, std::string_view skills)
{
    return std::string(name) + ',' + std::string(flags) + ',' + std::string(skills);
}

// "Tech0,Tech1,...,Tech64".
inline std::string headerLine()
{
    std::string line;
    for (int t = 0; t < civdata::TechCount; ++t)
        line += (t > 0 ? ",Tech" : "Tech") + std::to_string(t);
    return line;
}

// The n-th civilization line of the files below; every one differs.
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

} // namespace civtest
