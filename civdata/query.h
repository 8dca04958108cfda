// SPDX-License-Identifier: MIT
// The command line's questions about a table: a name found as a person
// types it, what two civilizations do not share, and every answer as one
// JSON document.
#pragma once

#include "answer.h"
#include "civdata.h"

#include <string>
#include <string_view>
#include <vector>

namespace civdata {

// Lower case for comparing names as a person types them: ASCII, Latin-1,
// Latin Extended-A, Greek and Cyrillic letters, one code point for one.
std::string foldCase(std::string_view utf8);

// The letters of text that foldCase gave, as a keyboard without accents
// types them: é as e, ß as ss, ł as l; combining accents dropped.
std::string foldAccents(std::string_view folded);

struct Lookup {
    enum class Outcome { Found, Ambiguous, Unknown };
    Outcome outcome = Outcome::Unknown;
    int index = -1;              // Found
    std::vector<int> candidates; // Ambiguous: the names it fits; Unknown: names like it
};

// typed among labels: an exact match first, then one ignoring case, then
// one ignoring accents too, then a name it begins, ignoring case and
// accents; where one step finds more than one, it is ambiguous. Unknown lists the names that hold it, ignoring case and
// accents, or else those a typing slip or two away.
Lookup lookUp(std::string_view typed, const std::vector<std::string>& labels);

// itemLabel and civLabel of every item and civilization, in order.
std::vector<std::string> itemLabels(const CivTable& table);
std::vector<std::string> civLabels(const CivTable& table);

// Civilization c, as its boxes show it, has item t; the other does not.
ItemSet onlyFirstHas(const CivTable& table, int c, int other);

// The items that only one of civilizations a and b has, under the
// headings of their categories, each side; one line where a is b.
std::string diffAnswer(const CivTable& table, int a, int b);

// The same answers as JSON, one document each, on one line. Names are as
// the window shows them; abilities as its box shows them, one a string.
std::string civJson(const CivTable& table, int c);
std::string matchJson(const CivTable& table, const ItemSet& ticked, const CivSet& found);
std::string diffJson(const CivTable& table, int a, int b);
std::string civsJson(const CivTable& table);
std::string itemsJson(const CivTable& table);

// A JSON string of UTF-8 text; control and format characters escaped.
std::string jsonString(std::string_view utf8);

} // namespace civdata
