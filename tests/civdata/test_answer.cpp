// SPDX-License-Identifier: MIT
#include "testdata.h"

#include <answer.h>
#include <civdata.h>

#include <gtest/gtest.h>

using namespace civdata;

namespace {

// Every item named, but item 1 empty; civilization 2 lacks items 1, 7 and
// 64, has a flag that is neither 0 nor 1 at item 8, and Windows-1252 in its name.
CivTable answerTable()
{
    // The value-initialized table leaves every other civilization without a name, flags or
    // abilities. The tests below rely on that: index 15 has no name and comes out as "Civilization
    // 16".
    CivTable table;
    for (int t = 0; t < TechCount; ++t)
        table.TechNames[t] = t == 1 ? "" : "T" + std::to_string(t);
    // One character for each item, so flagsText takes bits[t] for item t and never wraps around. A
    // string of another length would repeat and shift the pattern.
    std::string bits(TechCount, '1');
    bits[1] = bits[7] = bits[64] = '0';
    bits[8] = 'x';
    table.CivNames[2] = "Caf\xe9";
    table.strStat[2] = testdata::flagsText(bits);
    table.strSkills[2] = "Fast;;Strong";
    return table;
}

// Lists the items from `from` up to but not including `to`, as the answers print them: names(2, 5)
// gives "T2, T3, T4". It knows nothing of the unnamed item 1, so a range must not cover it.
std::string names(int from, int to, int except = -1)
{
    std::string list;
    for (int t = from; t < to; ++t) {
        if (t != except)
            list += (list.empty() ? "T" : ", T") + std::to_string(t);
    }
    return list;
}

} // namespace

TEST(Answer, CategoriesCoverEveryItemInOrder)
{
    // Together these checks leave no gap and no overlap: the first category starts at 0, each
    // holds at least one item, both of its end items map back to it, and the last one ends at
    // TechCount.
    EXPECT_EQ(Categories.front().first, 0);
    for (std::size_t k = 0; k < Categories.size(); ++k) {
        EXPECT_LT(Categories[k].first, categoryEnd(k)) << Categories[k].heading;
        EXPECT_EQ(categoryOf(Categories[k].first), k);
        EXPECT_EQ(categoryOf(categoryEnd(k) - 1), k);
    }
    EXPECT_EQ(categoryEnd(Categories.size() - 1), TechCount);
}

TEST(Answer, CivilizationHasAndLacksUnderItsHeadings)
{
    const std::string text = civAnswer(answerTable(), 2);
    // Item 1 has no name and shows as "Item 2", counted from 1. T8 stands under "has" although its
    // flag is 'x': only '0' counts as lacking here.
    const std::string expected = "Caf\xc3\xa9\n"
                                 "Infantry\n"
                                 "  has:   T0, "
        + names(2, 7)
        + "\n"
          "  lacks: Item 2\n"
          "Archers\n"
          "  has:   "
        + names(8, 13)
        + "\n"
          "  lacks: T7\n"
          "Calvary\n"
          "  has:   "
        + names(13, 21)
        + "\n"
          "  lacks: nothing\n";
    EXPECT_EQ(text.substr(0, expected.size()), expected);
    // The empty text between the two semicolons of "Fast;;Strong" keeps a line of its own.
    const std::string end = "Technologies\n"
                            "  has:   "
        + names(37, 64)
        + "\n"
          "  lacks: T64\n"
          "Special Abilities\n"
          "  = Fast\n"
          "  = \n"
          "  = Strong\n";
    // Without this stop a shorter text would make the unsigned subtraction below wrap around, and
    // substr would throw instead of the test failing with a message.
    ASSERT_GE(text.size(), end.size());
    EXPECT_EQ(text.substr(text.size() - end.size()), end);
}

TEST(Answer, CivilizationWithoutALine)
{
    // No flags: every box shows checked; no abilities: the box shows "= ".
    const std::string text = civAnswer(CivTable{}, 5);
    EXPECT_TRUE(text.starts_with("Civilization 6\nInfantry\n  has:   Item 1, Item 2")) << text;
    EXPECT_EQ(text.find("lacks: Item"), std::string::npos) << text;
    EXPECT_TRUE(text.ends_with("Special Abilities\n  = \n")) << text;
}

TEST(Answer, TickedAndFound)
{
    const CivTable table = answerTable();
    ItemSet ticked{};
    CivSet found{};
    EXPECT_EQ(tickedAnswer(table, ticked), "Ticked: nothing\n");
    EXPECT_EQ(matchAnswer(table, ticked, found), "Ticked: nothing\nCivilizations that have them all: nothing\n");

    // The found set is printed as given, not worked out from the ticks: civilization 2 lacks items
    // 1 and 64 and is still listed.
    ticked[0] = ticked[1] = ticked[64] = true;
    found[2] = found[15] = true;
    EXPECT_EQ(tickedAnswer(table, ticked), "Ticked: T0, Item 2, T64\n");
    EXPECT_EQ(matchAnswer(table, ticked, found),
              "Ticked: T0, Item 2, T64\nCivilizations that have them all: Caf\xc3\xa9, Civilization 16\n");
}

TEST(Answer, SpokenPick)
{
    const CivTable table = answerTable();
    // 62 items: it lacks three, and item 8's flag still shows its box checked.
    EXPECT_EQ(spokenPick(table, 2, nullptr), "Caf\xc3\xa9 has 62 of the 65 items.\nFast\nStrong");
    // Item 0 is one it has, so the answer says Match found it. Item 0 stays asked for below, where
    // only the lacked items are named.
    ItemSet asked{};
    asked[0] = true;
    EXPECT_EQ(spokenPick(table, 2, &asked), "Caf\xc3\xa9, found by Match, has 62 of the 65 items.\nFast\nStrong");
    // Lacked as Match reads it: a flag that is not 1, though its box shows checked.
    asked[1] = asked[8] = asked[64] = true;
    EXPECT_EQ(spokenPick(table, 2, &asked),
              "Caf\xc3\xa9 has 62 of the 65 items; of those Match looked for, it "
              "lacks Item 2, T8, T64.\nFast\nStrong");
    // No line: every box checked, no abilities.
    EXPECT_EQ(spokenPick(table, 5, nullptr), "Civilization 6 has 65 of the 65 items.\nNo special abilities.");
}

TEST(Answer, SpokenMatchAndClear)
{
    const CivTable table = answerTable();
    CivSet found{};
    EXPECT_EQ(spokenMatch(table, found), "No civilization has every ticked item.");
    found[2] = found[15] = true;
    EXPECT_EQ(spokenMatch(table, found), "Found by Match: Caf\xc3\xa9, Civilization 16.");

    // The number picks the wording (none, "1 item", "62 items"), the second argument adds the
    // dropped pick, and the third the removed highlights.
    EXPECT_EQ(spokenClear(0, false, false), "Cleared: no item was ticked.");
    EXPECT_EQ(spokenClear(1, false, true), "Cleared: 1 item unticked, the highlights removed.");
    EXPECT_EQ(spokenClear(62, true, false), "Cleared: 62 items unticked, no civilization picked.");
}
