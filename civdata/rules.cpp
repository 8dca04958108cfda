// SPDX-License-Identifier: MIT
#include "civdata.h"

#include <algorithm>

namespace civdata {

namespace {

// The character at position 2t + 1 of the flags text; empty past its end.
std::string_view flagAt(const CivTable& table, int i, int t)
{
    const std::string& stat = table.strStat[i];
    const std::size_t at = 2 * std::size_t(t);
    return at < stat.size() ? std::string_view(stat).substr(at, 1) : std::string_view();
}

std::string skillsText(std::string_view skills)
{
    std::string text;
    text.reserve(SkillsLead.size() + skills.size()
                 + std::size_t(std::count(skills.begin(), skills.end(), ';')) * (SkillsBreak.size() - 1));
    text += SkillsLead;
    std::size_t from = 0;
    for (std::size_t semicolon; (semicolon = skills.find(';', from)) != std::string_view::npos; from = semicolon + 1) {
        text += skills.substr(from, semicolon - from);
        text += SkillsBreak;
    }
    text += skills.substr(from);
    return text;
}

} // namespace

std::string TechFlag(const CivTable& table, int i, int t)
{
    return std::string(flagAt(table, i, t));
}

bool TechShown(const CivTable& table, int i, int t)
{
    return flagAt(table, i, t) != "0";
}

bool CivMatches(const CivTable& table, int i, const std::array<bool, TechCount>& checked)
{
    for (int t = 0; t < TechCount; ++t) {
        if (checked[t] && flagAt(table, i, t) != "1")
            return false;
    }
    return true;
}

std::string SkillsText(const CivTable& table, int i)
{
    return skillsText(table.strSkills[i]);
}

std::string SkillsText(const CivTable& table, int i, std::size_t maxBytes)
{
    return SkillsText(table.strSkills[i], maxBytes);
}

std::string SkillsText(std::string_view strSkills, std::size_t maxBytes)
{
    // Every byte of the abilities gives at least one byte of the text, so
    // their first maxBytes give the whole of the text's first maxBytes.
    std::string text = skillsText(strSkills.substr(0, maxBytes));
    if (text.size() > maxBytes)
        text.resize(maxBytes);
    return text;
}

} // namespace civdata
