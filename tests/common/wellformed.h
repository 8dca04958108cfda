// SPDX-License-Identifier: MIT
// What a clean check promises of the table it loads: every name there and
// told apart as the window shows it, every flag a "0" or "1" where the
// window reads it, and abilities without a gap. The checker's tests and the
// fuzzer hold it to that.
#pragma once

#include <civdata.h>
#include <shown.h>

#include <set>
#include <string>
#include <string_view>

namespace common {

inline bool wellFormed(const civdata::CivTable& table)
{
    const auto distinct = [](const auto& names) {
        std::set<std::string> set;
        for (const std::string& name : names)
            set.insert(civdata::shownName(name));
        return set.size() == names.size() && !set.contains("");
    };
    if (!distinct(table.TechNames) || !distinct(table.CivNames))
        return false;
    for (int k = 0; k < civdata::CivCount; ++k) {
        const std::string& stat = table.strStat[k];
        const std::string_view skills = table.strSkills[k];
        if (stat.size() != 2 * civdata::TechCount - 1)
            return false;
        for (std::size_t at = 0; at < stat.size(); ++at) {
            if (at % 2 ? stat[at] != ',' : stat[at] != '0' && stat[at] != '1')
                return false;
        }
        if (skills.empty() || skills.front() == ';' || skills.back() == ';' || skills.find(";;") != skills.npos)
            return false;
    }
    return true;
}

} // namespace common
