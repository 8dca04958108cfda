// SPDX-License-Identifier: MIT
#include "query.h"

#include "printable.h"
#include "shown.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <utility>

namespace civdata {

namespace {

// Finds the civilization or item that a typed name means, and writes answers about a loaded table
// as text or JSON. A lookup folds case first and accents after it, tries ever looser matches, and
// gathers suggestions when none fits. The answers work on sets with a flag for each item or
// civilization, built here from TechShown or handed in by the caller, which listedByCategory and
// the JSON helpers turn into lists. Indexes count from 0 in the code and from 1 in the JSON.
constexpr std::size_t SlipsForgiven = 2; // letters wrong, missing or extra in an unknown name

// -- Names ----------------------------------------------------------------

char32_t foldedCodePoint(char32_t c)
{
    // Covers Latin, Greek and Cyrillic capitals; other code points come back unchanged. Here the
    // small letter lies 0x20 further on, as 0x41 becomes 0x61. 0xD7, the multiplication sign, and
    // 0x3A2, which is no letter, lie inside the ranges and are left out.
    const auto between = [c](char32_t first, char32_t last) { return c >= first && c <= last; };
    if (between('A', 'Z') || (between(0xC0, 0xDE) && c != 0xD7) || (between(0x391, 0x3AB) && c != 0x3A2)
        || between(0x410, 0x42F))
        return c + 0x20;
    // Latin Extended-A pairs capitals and small letters side by side.
    if ((between(0x100, 0x137) || between(0x14A, 0x177)) && c % 2 == 0)
        return c + 1;
    // In these stretches the capital is the odd one: 0x139 becomes 0x13A, while 0x13A is even and
    // stays.
    if ((between(0x139, 0x148) || between(0x179, 0x17E)) && c % 2 == 1)
        return c + 1;
    if (c == 0x178)
        return 0xFF;
    if (between(0x400, 0x40F))
        return c + 0x50;
    // The accented Greek capitals lie at uneven distances from their small letters, so each group
    // has its own step: 0x388 + 0x25 is 0x3AD.
    if (c == 0x386)
        return 0x3AC;
    if (between(0x388, 0x38A))
        return c + 0x25;
    if (c == 0x38C)
        return 0x3CC;
    if (between(0x38E, 0x38F))
        return c + 0x3F;
    if (c == 0x3C2) // a final sigma is a sigma
        return 0x3C3;
    return c;
}

// Small letters with accents, or letters that a plain keyboard lacks, and
// what is typed for them there; combining accents are typed as nothing.
struct Plain {
    // Both ends belong to the range.
    char32_t first, last;
    std::string_view typed;
};
// foldAccents searches this by halves, so the ranges must stay in rising order and must not
// overlap. The count has to match the entries: a larger one would add zeroed entries at the end
// and break the order.
constexpr std::array<Plain, 50> PlainLetters{{
    {0x00DF, 0x00DF, "ss"},     {0x00E0, 0x00E5, "a"},      {0x00E6, 0x00E6, "ae"},     {0x00E7, 0x00E7, "c"},
    {0x00E8, 0x00EB, "e"},      {0x00EC, 0x00EF, "i"},      {0x00F0, 0x00F0, "d"},      {0x00F1, 0x00F1, "n"},
    {0x00F2, 0x00F6, "o"},      {0x00F8, 0x00F8, "o"},      {0x00F9, 0x00FC, "u"},      {0x00FD, 0x00FD, "y"},
    {0x00FE, 0x00FE, "th"},     {0x00FF, 0x00FF, "y"},      {0x0100, 0x0105, "a"},      {0x0106, 0x010D, "c"},
    {0x010E, 0x0111, "d"},      {0x0112, 0x011B, "e"},      {0x011C, 0x0123, "g"},      {0x0124, 0x0127, "h"},
    {0x0128, 0x0131, "i"},      {0x0132, 0x0133, "ij"},     {0x0134, 0x0135, "j"},      {0x0136, 0x0138, "k"},
    {0x0139, 0x0142, "l"},      {0x0143, 0x014B, "n"},      {0x014C, 0x0151, "o"},      {0x0152, 0x0153, "oe"},
    {0x0154, 0x0159, "r"},      {0x015A, 0x0161, "s"},      {0x0162, 0x0167, "t"},      {0x0168, 0x0173, "u"},
    {0x0174, 0x0175, "w"},      {0x0176, 0x0178, "y"},      {0x0179, 0x017E, "z"},      {0x017F, 0x017F, "s"},
    {0x0300, 0x036F, ""},       {0x0390, 0x0390, "\u03b9"}, {0x03AC, 0x03AC, "\u03b1"}, {0x03AD, 0x03AD, "\u03b5"},
    {0x03AE, 0x03AE, "\u03b7"}, {0x03AF, 0x03AF, "\u03b9"}, {0x03B0, 0x03B0, "\u03c5"}, {0x03CA, 0x03CA, "\u03b9"},
    {0x03CB, 0x03CB, "\u03c5"}, {0x03CC, 0x03CC, "\u03bf"}, {0x03CD, 0x03CD, "\u03c5"}, {0x03CE, 0x03CE, "\u03c9"},
    {0x0450, 0x0451, "\u0435"}, {0x0457, 0x0457, "\u0456"},
}};

// The code points of UTF-8 text; a byte that begins no sequence stands for itself.
std::u32string codePoints(std::string_view text)
{
    std::u32string points;
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t length = utf8SequenceLength(text.substr(at));
        // Goes through unsigned char because a plain char may be signed, and a byte such as 0xE9
        // would then become a huge code point.
        points += length ? utf8CodePoint(text.substr(at), length) : char32_t(static_cast<unsigned char>(text[at]));
        at += std::max<std::size_t>(length, 1);
    }
    return points;
}

// Letters to change, add or drop to make a into b, once it is more than limit.
std::size_t slipsBetween(const std::u32string& a, const std::u32string& b, std::size_t limit)
{
    // Each letter of difference in length costs at least one slip, so such a pair is settled
    // without filling the table.
    if ((a.size() > b.size() ? a.size() - b.size() : b.size() - a.size()) > limit)
        return limit + 1;
    // Two rows of the edit distance table are enough: row[j] is the cost of making the first i - 1
    // letters of a into the first j of b, and next holds the same for i letters.
    std::vector<std::size_t> row(b.size() + 1), next(b.size() + 1);
    for (std::size_t j = 0; j <= b.size(); ++j)
        row[j] = j;
    for (std::size_t i = 1; i <= a.size(); ++i) {
        next[0] = i;
        // The three costs are for dropping a letter of a, adding one of b, and keeping or changing
        // one. Two neighbours typed in the wrong order therefore count as two slips.
        for (std::size_t j = 1; j <= b.size(); ++j)
            next[j] = std::min({row[j] + 1, next[j - 1] + 1, row[j - 1] + (a[i - 1] == b[j - 1] ? 0 : 1)});
        std::swap(row, next);
    }
    // The swap has put the last finished row here. The result can be well above limit, so callers
    // may only compare it with limit.
    return row[b.size()];
}

// A label's place in the result is its index in the table, which is what lookUp hands back.
std::vector<std::string> labelsOf(const CivTable& table, int count, std::string (*label)(const CivTable&, int))
{
    std::vector<std::string> labels;
    labels.reserve(std::size_t(count));
    for (int at = 0; at < count; ++at)
        labels.push_back(label(table, at));
    return labels;
}

// The labels for which keep holds.
template <typename Keep>
std::vector<int> those(const std::vector<std::string>& labels, Keep keep)
{
    std::vector<int> found;
    for (std::size_t at = 0; at < labels.size(); ++at) {
        if (keep(at))
            found.push_back(int(at));
    }
    return found;
}

// "Infantry       Thornguard, Stonehelm": the items of set under their
// headings, each heading padded to the longest.
std::string listedByCategory(const CivTable& table, const ItemSet& set)
{
    // Measured over all headings, also those left out below, so that the two lists of diffAnswer
    // line up with each other.
    std::size_t width = 0;
    for (const Category& category : Categories)
        width = std::max(width, category.heading.size());
    std::string text;
    for (std::size_t k = 0; k < Categories.size(); ++k) {
        std::string items;
        for (int t = Categories[k].first; t < categoryEnd(k); ++t) {
            if (set[t])
                items += (items.empty() ? "" : ", ") + itemLabel(table, t);
        }
        if (!items.empty()) {
            const std::string_view heading = Categories[k].heading;
            // With a width of 13, a heading of 8 letters gets 7 spaces, and the items begin after
            // 17 characters in every line.
            text += "  " + std::string(heading) + std::string(width - heading.size() + 2, ' ') + items + '\n';
        }
    }
    return text.empty() ? "  nothing\n" : text;
}

// -- JSON -----------------------------------------------------------------

void appendEscape(std::string& out, char32_t unit)
{
    static constexpr char Hex[] = "0123456789abcdef";
    out += "\\u";
    for (int shift = 12; shift >= 0; shift -= 4)
        out += Hex[(unit >> shift) & 15];
}

std::string civObject(const CivTable& table, int c)
{
    // jsonString brings its own quotes, so none are put around the name here.
    return R"({"number":)" + std::to_string(c + 1) + R"(,"name":)" + jsonString(shownName(table.CivNames[c])) + '}';
}

std::string itemObject(const CivTable& table, int t)
{
    return R"({"number":)" + std::to_string(t + 1) + R"(,"name":)" + jsonString(shownName(table.TechNames[t]))
        + R"(,"category":)" + jsonString(Categories[categoryOf(t)].heading) + '}';
}

template <typename Keep, typename Object>
std::string jsonArray(int count, Keep keep, Object object)
{
    // What object returns goes in unescaped and must be finished JSON.
    std::string array = "[";
    for (int at = 0; at < count; ++at) {
        if (!keep(at))
            continue;
        // A size of 1 means that only the bracket is there. The index would not do as a test,
        // since keep may have passed over the first entries.
        if (array.size() > 1)
            array += ',';
        array += object(at);
    }
    return array + ']';
}

std::string itemsArray(const CivTable& table, const ItemSet& set)
{
    return jsonArray(
        TechCount, [&](int t) { return set[t]; }, [&](int t) { return itemObject(table, t); });
}

// The abilities as the box shows them, one a string, without the box's "= ".
std::vector<std::string> shownAbilities(const CivTable& table, int c)
{
    const std::string text = shownSkills(table, c);
    // At least one entry comes out: an empty text gives a single empty string.
    std::vector<std::string> abilities;
    for (std::size_t from = 0;;) {
        const std::size_t end = text.find("\r\n", from);
        std::string_view line = std::string_view(text).substr(from, end - from);
        // The box can end inside a line break.
        if (end == std::string::npos && line.ends_with('\r'))
            line.remove_suffix(1);
        // The lead is dropped by its length alone. The smaller of the two sizes is taken because
        // removing more than a short or empty line holds is undefined.
        line.remove_prefix(std::min(line.size(), SkillsLead.size()));
        abilities.emplace_back(line);
        if (end == std::string::npos)
            break;
        from = end + 2;
    }
    return abilities;
}

} // namespace

// Bytes that begin no UTF-8 sequence are copied unchanged, so they still match only themselves. A
// letter with its accent in one code point and the same letter with a combining accent stay
// different here; foldAccents makes them equal.
std::string foldCase(std::string_view utf8)
{
    std::string folded;
    folded.reserve(utf8.size());
    for (std::size_t at = 0; at < utf8.size();) {
        const std::size_t length = utf8SequenceLength(utf8.substr(at));
        if (length == 0) {
            folded += utf8[at++];
            continue;
        }
        appendUtf8(folded, foldedCodePoint(utf8CodePoint(utf8.substr(at), length)));
        at += length;
    }
    return folded;
}

// Expects text from foldCase: PlainLetters has no entry for a capital such as 0xC0, which would be
// copied with its accent.
std::string foldAccents(std::string_view folded)
{
    std::string plain;
    plain.reserve(folded.size());
    for (std::size_t at = 0; at < folded.size();) {
        const std::size_t length = std::max<std::size_t>(utf8SequenceLength(folded.substr(at)), 1);
        // ASCII and broken bytes count as 0, which lies before the first range, so they are copied
        // below.
        const char32_t c = length > 1 ? utf8CodePoint(folded.substr(at), length) : 0;
        // Finds the first range that does not end before c; c is in it only if the range also
        // begins no later. 0xF7 finds the entry for 0xF8, which begins after it, and is copied.
        const auto letter = std::lower_bound(PlainLetters.begin(), PlainLetters.end(), c,
                                             [](const Plain& p, char32_t value) { return p.last < value; });
        if (letter != PlainLetters.end() && letter->first <= c)
            plain += letter->typed;
        else
            plain += folded.substr(at, length);
        at += length;
    }
    return plain;
}

Lookup lookUp(std::string_view typed, const std::vector<std::string>& labels)
{
    // Every label begins with an empty text, so the prefix step would match them all.
    if (typed.empty())
        return {};
    const auto decided = [](std::vector<int> found) {
        if (found.size() == 1)
            return Lookup{Lookup::Outcome::Found, found.front(), {}};
        // The outcome is worked out before found is moved from, as the values in braces are taken
        // from left to right.
        return Lookup{found.empty() ? Lookup::Outcome::Unknown : Lookup::Outcome::Ambiguous, -1, std::move(found)};
    };
    // Each name as typed ignoring case, and ignoring accents too.
    std::vector<std::string> folded, plain;
    folded.reserve(labels.size());
    plain.reserve(labels.size());
    for (const std::string& label : labels) {
        folded.push_back(foldCase(label));
        plain.push_back(foldAccents(folded.back()));
    }
    const std::string key = foldCase(typed), plainKey = foldAccents(key);

    // A start is taken ignoring accents too, so that a name with them is
    // never passed over for one without that only looks the same.
    enum Step { Exactly, IgnoringCase, IgnoringAccents, AsPrefix };
    for (const Step step : {Exactly, IgnoringCase, IgnoringAccents, AsPrefix}) {
        // A step answers as soon as it has a match, so a full name wins over longer names that
        // begin with it: with "Elf" and "Elfin" in the list, "elf" finds the first and is not
        // ambiguous.
        Lookup lookup = decided(those(labels, [&](std::size_t at) {
            switch (step) {
            case Exactly:
                return labels[at] == typed;
            case IgnoringCase:
                return folded[at] == key;
            case IgnoringAccents:
                return plain[at] == plainKey;
            case AsPrefix:
                // The prefix test is the return after the switch.
                break;
            }
            return plain[at].starts_with(plainKey);
        }));
        // An ambiguous result ends the search too. Each step accepts whatever the one before it
        // did, so a looser one could only add candidates.
        if (lookup.outcome != Lookup::Outcome::Unknown)
            return lookup;
    }

    // Not found: names that hold it, else names a slip or two away.
    std::vector<int> like = those(labels,
                                  [&](std::size_t at) { return plain[at].find(plainKey) != std::string::npos; });
    if (like.empty()) {
        const std::u32string keyPoints = codePoints(plainKey);
        // Short names are forgiven less, or nearly everything would be like them: five letters
        // allow 2 slips, three allow 1, and one allows none.
        const std::size_t limit = std::min(SlipsForgiven, keyPoints.size() / 2);
        like = those(labels,
                     [&](std::size_t at) { return slipsBetween(keyPoints, codePoints(plain[at]), limit) <= limit; });
    }
    // Even a single suggestion stays Unknown, so a guess is never taken for the name that was
    // meant.
    return {Lookup::Outcome::Unknown, -1, std::move(like)};
}

std::vector<std::string> itemLabels(const CivTable& table)
{
    return labelsOf(table, TechCount, itemLabel);
}

std::vector<std::string> civLabels(const CivTable& table)
{
    return labelsOf(table, CivCount, civLabel);
}

// The order of the two matters: the answers on differences call this twice, the second time with
// them swapped. The same civilization twice gives an empty set.
ItemSet onlyFirstHas(const CivTable& table, int c, int other)
{
    ItemSet only{};
    for (int t = 0; t < TechCount; ++t)
        only[t] = TechShown(table, c, t) && !TechShown(table, other, t);
    return only;
}

std::string diffAnswer(const CivTable& table, int a, int b)
{
    // Otherwise the answer would be two lists that both say "nothing". diffJson has no such case
    // and gives two empty arrays.
    if (a == b)
        return "Both are " + civLabel(table, a) + ": nothing differs\n";
    return "Only " + civLabel(table, a) + " has:\n" + listedByCategory(table, onlyFirstHas(table, a, b)) + "Only "
        + civLabel(table, b) + " has:\n" + listedByCategory(table, onlyFirstHas(table, b, a));
}

std::string civJson(const CivTable& table, int c)
{
    ItemSet has{}, lacks{};
    // Each item lands in exactly one of the two sets, so "has" and "lacks" together name every
    // item once.
    for (int t = 0; t < TechCount; ++t)
        (TechShown(table, c, t) ? has : lacks)[t] = true;
    const std::vector<std::string> abilities = shownAbilities(table, c);
    return R"({"civilization":)" + civObject(table, c) + R"(,"has":)" + itemsArray(table, has) + R"(,"lacks":)"
        + itemsArray(table, lacks) + R"(,"abilities":)"
        + jsonArray(
               int(abilities.size()), [](int) { return true; },
               [&](int at) { return jsonString(abilities[std::size_t(at)]); })
        + "}\n";
}

std::string matchJson(const CivTable& table, const ItemSet& ticked, const CivSet& found)
{
    // found is written as the caller worked it out and is not compared with ticked here.
    return R"({"items":)" + itemsArray(table, ticked) + R"(,"civilizations":)"
        + jsonArray(
               CivCount, [&](int c) { return found[c]; }, [&](int c) { return civObject(table, c); })
        + "}\n";
}

std::string diffJson(const CivTable& table, int a, int b)
{
    return R"({"first":)" + civObject(table, a) + R"(,"second":)" + civObject(table, b) + R"(,"onlyFirst":)"
        + itemsArray(table, onlyFirstHas(table, a, b)) + R"(,"onlySecond":)"
        + itemsArray(table, onlyFirstHas(table, b, a)) + "}\n";
}

std::string civsJson(const CivTable& table)
{
    return R"({"civilizations":)"
        + jsonArray(
               CivCount, [](int) { return true; }, [&](int c) { return civObject(table, c); })
        + "}\n";
}

std::string itemsJson(const CivTable& table)
{
    ItemSet all;
    // With every flag set itemsArray passes over nothing, so the full list has the same form as
    // the lists in the other answers.
    all.fill(true);
    return R"({"items":)" + itemsArray(table, all) + "}\n";
}

std::string jsonString(std::string_view utf8)
{
    // JSON itself only asks for quotes, backslashes and characters below 0x20 to be escaped. The
    // controls from 0x7F to 0x9F and the format controls are escaped as well, so that they do not
    // act on a terminal that shows the answer.
    std::string out = "\"";
    for (std::size_t at = 0; at < utf8.size();) {
        const std::size_t length = utf8SequenceLength(utf8.substr(at));
        const char32_t c = length ? utf8CodePoint(utf8.substr(at), length) : 0xFFFD;
        if (c == '"' || c == '\\') {
            out += '\\';
            out += char(c);
        } else if (c < 0x20 || (c >= 0x7F && c < 0xA0) || isFormatControl(c)) {
            // An escape holds 16 bits, so 0xE0001 is split: less 0x10000 it is 0xD0001, whose
            // upper bits give 0xDB40 and whose lower ten give 0xDC01.
            if (c > 0xFFFF) { // as a surrogate pair
                appendEscape(out, 0xD800 + ((c - 0x10000) >> 10));
                appendEscape(out, 0xDC00 + ((c - 0x10000) & 0x3FF));
            } else {
                appendEscape(out, c);
            }
        } else if (length == 0) {
            // The replacement character 0xFFFD in UTF-8, one for each broken byte. The text itself
            // may not be copied here, as JSON has to be valid UTF-8.
            out += "\xEF\xBF\xBD";
        } else {
            out += utf8.substr(at, length);
        }
        // A broken byte has length 0 and is stepped over by one; without that the loop would never
        // end.
        at += std::max<std::size_t>(length, 1);
    }
    return out + '"';
}

} // namespace civdata
