// SPDX-License-Identifier: MIT
// The command line's logic: names found as they are typed, what two
// civilizations do not share, and JSON strings.
#include "testdata.h"

#include <civdata.h>
#include <query.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace civdata;

namespace {

using Outcome = Lookup::Outcome;

// One search through labels. index is -1 unless the outcome is Found. candidates lists the labels
// that tie when Ambiguous and the suggestions, possibly none, when Unknown; it is empty when
// Found.
struct LookupCase {
    const char* what;
    std::vector<std::string> labels;
    std::string typed;
    Outcome outcome;
    int index;                   // when found
    std::vector<int> candidates; // otherwise
};

} // namespace

TEST(Query, FoldsTheCaseOfLettersAPersonTypes)
{
    // Some literals are split in two because a hex escape takes in as many hex digits as follow:
    // without the break, the d after \xb3 would become part of the escape. The cases include a
    // capital whose small letter has a different lead byte, and a Greek final sigma, which folds
    // to the ordinary one.
    const std::vector<std::pair<std::string, std::string>> cases{
        {"Levy SPEAR 15%", "levy spear 15%"},
        {"\xc3\x86LFRIC \xc3\x98ST \xc3\x80\xc3\x9e", "\xc3\xa6lfric \xc3\xb8st \xc3\xa0\xc3\xbe"}, // Æ Ø À Þ
        {"\xc3\x97\xc3\x9f", "\xc3\x97\xc3\x9f"}, // × and ß have no pair
        {"\xc5\x81\xc3\xb3"
         "d\xc5\xba \xc5\xbb\xc5\xb9\xc5\xb8",
         "\xc5\x82\xc3\xb3"
         "d\xc5\xba \xc5\xbc\xc5\xba\xc3\xbf"}, // Łódź ŻŹŸ
        {"\xce\x91\xce\xb8\xce\x97\xce\x9d\xce\x86 \xcf\x82", "\xce\xb1\xce\xb8\xce\xb7\xce\xbd\xce\xac \xcf\x83"},
        {"\xd0\x9c\xd0\x9e\xd0\xa1\xd0\x9a\xd0\x92\xd0\x90 \xd0\x81",
         "\xd0\xbc\xd0\xbe\xd1\x81\xd0\xba\xd0\xb2\xd0\xb0 \xd1\x91"},
        {"caf\xe9 \xff", "caf\xe9 \xff"}, // bytes that are not UTF-8 stay
    };
    for (const auto& [text, folded] : cases)
        EXPECT_EQ(foldCase(text), folded) << text;
}

TEST(Query, TakesAccentsOffLettersAsAPlainKeyboardTypesThem)
{
    // The inputs are in small letters already, as foldCase leaves them. The result can have more
    // letters than the input, as ß gives ss and œ gives oe, and a combining accent is dropped
    // while its base letter stays.
    const std::vector<std::pair<std::string, std::string>> cases{
        {"\xc3\xa9lan \xc3\xbcmlaut", "elan umlaut"}, // é ü
        {"stra\xc3\x9f"
         "e \xc3\xa6sir \xc3\xb8y",
         "strasse aesir oy"}, // ß æ ø
        {"\xc5\x82\xc3\xb3"
         "d\xc5\xba \xc5\x93uvre",
         "lodz oeuvre"},                                            // ł ó ź œ
        {"e\xcc\x81te\xcc\x81", "ete"},                             // combining acute accents
        {"\xce\xac\xcf\x8e\xcf\x8a", "\xce\xb1\xcf\x89\xce\xb9"},   // ά ώ ϊ
        {"\xd1\x91\xd0\xb6", "\xd0\xb5\xd0\xb6"},                   // ё ж
        {"\xc3\xb7 \xc3\x97 caf\xe9", "\xc3\xb7 \xc3\x97 caf\xe9"}, // ÷ ×, and a byte that is not UTF-8
    };
    for (const auto& [folded, plain] : cases)
        EXPECT_EQ(foldAccents(folded), plain) << folded;
}

TEST(Query, FindsANameExactlyThenIgnoringCaseThenByItsStart)
{
    // The order matters, since results are indices into this list. "ASH" and "Ash" differ only in
    // case, and "Fire" is also the start of "Fire Oil", so a wrong order of the matching steps
    // would change the outcome.
    const std::vector<std::string> civs{"Aldreni", "Brevanne", "Caldmeri", "Carrowen",
                                        "ASH",     "Ash",      "Fire",     "Fire Oil"};
    // The steps run from strict to loose: exact, ignoring case, ignoring accents, then the start
    // of a name. The first step with a match decides, and two matches in it are Ambiguous. "CAFÉ"
    // finds index 1 because ignoring case already matches "Café" alone; ignoring accents would
    // have matched "Cafe" too. Slips and inner parts of a name only yield suggestions, with the
    // outcome still Unknown.
    const std::vector<LookupCase> cases{
        {"exactly", civs, "Brevanne", Outcome::Found, 1, {}},
        {"ignoring case", civs, "bREVANNE", Outcome::Found, 1, {}},
        {"an exact match before one ignoring case", civs, "Ash", Outcome::Found, 5, {}},
        {"two that match ignoring case", civs, "ash", Outcome::Ambiguous, -1, {4, 5}},
        {"a whole name before a longer one it begins", civs, "fire", Outcome::Found, 6, {}},
        {"the start of one name", civs, "br", Outcome::Found, 1, {}},
        {"the start of two names", civs, "ca", Outcome::Ambiguous, -1, {2, 3}},
        {"a name a slip away", civs, "Aldrnei", Outcome::Unknown, -1, {0}},
        {"a name with a letter missing", civs, "Brvanne", Outcome::Unknown, -1, {1}},
        {"part of a name", civs, "rrow", Outcome::Unknown, -1, {3}},
        {"nothing like it", civs, "Zzyzx", Outcome::Unknown, -1, {}},
        {"too short to be a slip", civs, "q", Outcome::Unknown, -1, {}},
        {"nothing typed", civs, "", Outcome::Unknown, -1, {}},
        {"a name used twice", {"Twin", "Twin", "Other"}, "Twin", Outcome::Ambiguous, -1, {0, 1}},
        {"letters past ASCII", {"\xc3\x86lfric", "Ost"}, "\xc3\xa6LF", Outcome::Found, 0, {}},
        {"ignoring accents", {"\xc3\x89lan \xc3\x9cmlaut", "Elora"}, "elan umlaut", Outcome::Found, 0, {}},
        {"the start, ignoring accents", {"\xc3\x89lan \xc3\x9cmlaut", "Elora"}, "ELAN", Outcome::Found, 0, {}},
        {"ignoring case before ignoring accents", {"Cafe", "Caf\xc3\xa9"}, "CAF\xc3\x89", Outcome::Found, 1, {}},
        {"ignoring accents before a start", {"Caf\xc3\xa9", "Cafes"}, "cafe", Outcome::Found, 0, {}},
        {"a start fits with accents or without", {"\xc3\x89lan", "Elora"}, "el", Outcome::Ambiguous, -1, {0, 1}},
        {"a start with an accent typed", {"\xc3\x89lan", "Elora"}, "\xc3\xa9l", Outcome::Ambiguous, -1, {0, 1}},
        {"part of a name, ignoring accents", {"\xc3\x89lan \xc3\x9cmlaut", "Ost"}, "umlaut", Outcome::Unknown, -1, {0}},
    };
    for (const LookupCase& c : cases) {
        SCOPED_TRACE(c.what);
        const Lookup lookup = lookUp(c.typed, c.labels);
        EXPECT_EQ(lookup.outcome, c.outcome);
        // Checked for each outcome, so the -1 of a failed search is part of what lookUp must keep
        // to.
        EXPECT_EQ(lookup.index, c.index);
        EXPECT_EQ(lookup.candidates, c.candidates);
    }
}

namespace {

// Items T0 to T64; civilization 0 has every item but 3 and 40, civilization
// 1 every item but 8 and 9, and a flag "x" at 20, which shows ticked.
CivTable diffTable()
{
    CivTable table;
    for (int t = 0; t < TechCount; ++t)
        table.TechNames[t] = "T" + std::to_string(t);
    // Both start with all 65 flags set, so only the positions changed below can appear in a
    // difference.
    std::string first(TechCount, '1'), second(TechCount, '1');
    first[3] = first[40] = '0';
    second[8] = second[9] = '0';
    // The first civilization has a 1 here, so T20 must be in neither list. If "x" counted as
    // unticked, T20 would show up under "Only One has".
    second[20] = 'x';
    // Only two names are given, so index 2 has an empty name and, with no strStat set, empty
    // flags. The tests below use it as a third civilization.
    table.CivNames = {"One", "Two"};
    table.strStat[0] = testdata::flagsText(first);
    table.strStat[1] = testdata::flagsText(second);
    return table;
}

} // namespace

TEST(Query, DiffListsWhatOnlyOneHasUnderItsHeadings)
{
    const CivTable table = diffTable();
    // Each side lists what the other lacks: Two has no 8 and 9, One has no 3 and 40. Headings
    // without a differing item are left out.
    EXPECT_EQ(diffAnswer(table, 0, 1),
              "Only One has:\n"
              "  Archers        T8, T9\n"
              "Only Two has:\n"
              "  Infantry       T3\n"
              "  Technologies   T40\n");
    // Comparing a civilization with itself gives a single sentence instead of two empty lists.
    EXPECT_EQ(diffAnswer(table, 0, 0), "Both are One: nothing differs\n");
    // An empty name is shown as a screen reader is told it.
    EXPECT_EQ(diffAnswer(table, 2, 1),
              "Only Civilization 3 has:\n"
              "  Archers        T8, T9\n"
              "Only Two has:\n"
              "  nothing\n");
}

TEST(Query, OnlyFirstHasFollowsTheBoxes)
{
    const CivTable table = diffTable();
    // Covers all nine ordered pairs of the first three civilizations. Order matters, as the set is
    // what a has and b lacks; a pair of equal indices must give an empty set, and index 2 brings
    // in the empty flags.
    for (int a = 0; a < 3; ++a) {
        for (int b = 0; b < 3; ++b) {
            const ItemSet only = onlyFirstHas(table, a, b);
            for (int t = 0; t < TechCount; ++t)
                EXPECT_EQ(only[t], TechShown(table, a, t) && !TechShown(table, b, t)) << a << ' ' << b << ' ' << t;
        }
    }
}

TEST(Query, JsonStringsEscapeWhatJsonAndTerminalsNeed)
{
    // Control characters come out as four-digit escapes, even the tab, which JSON could write
    // shorter. DEL, the C1 controls, the right-to-left override and tag characters are escaped as
    // well, though JSON does not require it. U+E0041 lies above U+FFFF and so takes two escapes,
    // the surrogates db40 and dc41. A byte that is not UTF-8 becomes U+FFFD, while é and € pass
    // through unchanged.
    const std::vector<std::pair<std::string, std::string>> cases{
        {"plain", "\"plain\""},
        {"a \"quote\" and a \\", R"("a \"quote\" and a \\")"},
        {"tab\tbell\aesc\x1b del\x7f", R"("tab\u0009bell\u0007esc\u001b del\u007f")"},
        {"C1\xc2\x85", R"("C1\u0085")"},
        {"caf\xc3\xa9 \xe2\x82\xac", "\"caf\xc3\xa9 \xe2\x82\xac\""},
        {"rtl\xe2\x80\xae"
         "txt",
         R"("rtl\u202etxt")"},
        {"tag\xf3\xa0\x81\x81", R"("tag\udb40\udc41")"},
        {"bad\xff", "\"bad\xef\xbf\xbd\""},
    };
    for (const auto& [text, json] : cases)
        EXPECT_EQ(jsonString(text), json) << text;
}
