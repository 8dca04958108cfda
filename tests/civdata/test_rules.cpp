// SPDX-License-Identifier: MIT
#include "testdata.h"

#include <civdata.h>

#include <gtest/gtest.h>

#include <initializer_list>

using namespace civdata;

namespace {

// The ticks to hand to CivMatches: true at each listed index, false elsewhere. An index must lie
// in 0 to TechCount - 1, as operator[] does not check it.
std::array<bool, TechCount> checkedSet(std::initializer_list<int> techs)
{
    std::array<bool, TechCount> checked{};
    for (int t : techs)
        checked[std::size_t(t)] = true;
    return checked;
}

// Civilization 3 of the example: flags "1,0,1", abilities "Alpha;Beta; Gamma".
CivTable exampleTable()
{
    CivTable table;
    table.strStat[3] = "1,0,1";
    table.strSkills[3] = "Alpha;Beta; Gamma";
    return table;
}

} // namespace

TEST(Rules, WorkedExample)
{
    const CivTable table = exampleTable();

    // Flag t is the character at 2 * t. "1,0,1" has five, so items 0 to 2 read positions 0, 2 and
    // 4, and item 3 would read position 6, past the end: its flag is empty, yet it shows as
    // checked.
    const struct {
        int t;
        const char* flag;
        bool shown;
    } flags[] = {{0, "1", true}, {1, "0", false}, {2, "1", true}, {3, "", true}, {40, "", true}, {64, "", true}};
    for (const auto& f : flags) {
        SCOPED_TRACE(f.t);
        EXPECT_EQ(TechFlag(table, 3, f.t), f.flag);
        EXPECT_EQ(TechShown(table, 3, f.t), f.shown);
    }
    for (int t = 3; t < TechCount; ++t)
        EXPECT_TRUE(TechShown(table, 3, t)) << t;

    // Each ticked item must have the flag "1". Item 1 fails on its "0", item 3 on its empty flag
    // although it shows as checked, and no ticks at all rule nothing out.
    const struct {
        std::initializer_list<int> checked;
        bool matches;
    } matches[] = {{{0, 2}, true}, {{0, 1, 2}, false}, {{3}, false}, {{}, true}};
    for (const auto& m : matches) {
        SCOPED_TRACE(::testing::PrintToString(std::vector<int>(m.checked)));
        EXPECT_EQ(CivMatches(table, 3, checkedSet(m.checked)), m.matches);
    }

    // Only the semicolon separates: the space before Gamma is kept and follows the one in "= ".
    EXPECT_EQ(SkillsText(table, 3), "= Alpha\r\n= Beta\r\n=  Gamma");
}

TEST(Rules, FlagsAreReadByPositionAlone)
{
    CivTable table;
    table.strStat[0] = "10,0,1"; // a two-character flag shifts the later ones
    table.strStat[1] = testdata::flagsText("x");
    table.strStat[2] = testdata::flagsText("01");

    EXPECT_EQ(TechFlag(table, 0, 0), "1");
    // Position 2 of "10,0,1" is the first comma. Being neither "0" nor "1", it shows as checked
    // and fails to match.
    EXPECT_EQ(TechFlag(table, 0, 1), ",");
    EXPECT_TRUE(TechShown(table, 0, 1));
    EXPECT_FALSE(CivMatches(table, 0, checkedSet({1})));
    EXPECT_EQ(TechFlag(table, 0, 2), ",");
    EXPECT_EQ(TechFlag(table, 0, 3), "");

    // Any other character shows checked yet never matches.
    EXPECT_TRUE(TechShown(table, 1, 7));
    EXPECT_FALSE(CivMatches(table, 1, checkedSet({7})));

    // "01" repeated gives every odd item a "1", so ticking one item alone matches just when that
    // item is odd.
    for (int t = 0; t < TechCount; ++t) {
        const bool has = t % 2 == 1;
        EXPECT_EQ(TechShown(table, 2, t), has) << t;
        EXPECT_EQ(CivMatches(table, 2, checkedSet({t})), has) << t;
    }
    // The last item reads position 128, the final character of the 129.
    EXPECT_EQ(TechFlag(table, 2, 64), "0");
}

TEST(Rules, EmptyFlagsShowEverythingAndMatchOnlyNothing)
{
    const CivTable table;
    for (int t = 0; t < TechCount; ++t) {
        EXPECT_EQ(TechFlag(table, 9, t), "");
        EXPECT_TRUE(TechShown(table, 9, t));
    }
    EXPECT_TRUE(CivMatches(table, 9, checkedSet({})));
    EXPECT_FALSE(CivMatches(table, 9, checkedSet({64})));
}

TEST(Rules, SkillsTextPutsOneAbilityOnEachLine)
{
    // The last case gives its lengths, 4 and 9, because a string made from the bare literal would
    // end at the zero byte.
    const struct {
        std::string skills, text;
    } cases[] = {
        {"", "= "},
        {"Alone", "= Alone"},
        {"a;", "= a\r\n= "},
        {";a", "= \r\n= a"},
        {"a;;b", "= a\r\n= \r\n= b"},
        {";", "= \r\n= "},
        {"one, two;three", "= one, two\r\n= three"},
        {std::string("\xff\0;\r", 4), std::string("= \xff\0\r\n= \r", 9)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.skills));
        CivTable table;
        table.strSkills[15] = c.skills;
        EXPECT_EQ(SkillsText(table, 15), c.text);
    }
}

TEST(Rules, BoundedSkillsTextIsThePrefixOfTheWhole)
{
    // 300 rounds give 1400 bytes with 400 semicolons, many of them side by side.
    std::string many;
    for (int n = 0; n < 300; ++n)
        many += n % 3 ? "Rides;" : ";;";
    for (const std::string& skills :
         {std::string(), std::string("Alpha;Beta; Gamma"), std::string(";;;"), std::string("a,b"), many}) {
        SCOPED_TRACE(::testing::PrintToString(skills));
        CivTable table;
        table.strSkills[2] = skills;
        const std::string whole = SkillsText(table, 2);
        // The limit runs from 0 to three past the end, so cuts also fall between "\r" and "\n",
        // and a limit beyond the text must give all of it.
        for (std::size_t n = 0; n <= whole.size() + 3; ++n)
            ASSERT_EQ(SkillsText(table, 2, n), whole.substr(0, n)) << "at most " << n << " bytes";
    }
}
