// SPDX-License-Identifier: MIT
// The data.txt that ships with the program must be complete and well-formed.
#include <civdata.h>

#include <gtest/gtest.h>

#include <set>

using namespace civdata;

// Loads the table from the sample folder and checks that every technology and civilization has a
// name, that every civilization has abilities, and that no two civilizations share the same flags.
TEST(SampleData, IsCompleteAndWellFormed)
{
    const CivTable table = LoadCivTable(VELMORA_SAMPLE_DIR);

    for (int t = 0; t < TechCount; ++t)
        EXPECT_FALSE(table.TechNames[t].empty()) << "technology " << t;

    std::set<std::string> flagSets;
    for (int k = 0; k < CivCount; ++k) {
        SCOPED_TRACE("civilization " + std::to_string(k));
        EXPECT_FALSE(table.CivNames[k].empty());
        EXPECT_FALSE(table.strSkills[k].empty());

        const std::string& stat = table.strStat[k];
        // 65 flags and the 64 commas between them make 129 characters, flags at even offsets and
        // commas at odd ones. A wrong length ends the test here, since the checks by position
        // would then mean little.
        ASSERT_EQ(stat.size(), 129u);
        for (std::size_t at = 0; at < stat.size(); ++at) {
            if (at % 2 == 0)
                EXPECT_TRUE(stat[at] == '0' || stat[at] == '1') << "position " << at + 1;
            else
                EXPECT_EQ(stat[at], ',') << "position " << at + 1;
        }
        EXPECT_TRUE(flagSets.insert(stat).second) << "the same flags as an earlier civilization";
    }
}
