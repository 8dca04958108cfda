// SPDX-License-Identifier: MIT
// What the window shows of the table's texts: which encoding it reads
// them in and how much of each it takes. The window, the check and the
// query all decide it here, so they cannot disagree.
#pragma once

#include "civdata.h"

#include <cstddef>
#include <string>
#include <string_view>

namespace civdata {

// A control gets only what it can ever show of a text: a caption shows some
// 40 characters, the abilities box some 6 rows of 60; the bounds are
// several times that in any encoding.
inline constexpr std::size_t NameShownBytes = 1024;
inline constexpr std::size_t SkillsShownBytes = 4096;

inline constexpr std::size_t WholeText = std::string_view::npos;

// The length of the well-formed UTF-8 sequence that text begins with; 0 when
// it begins with none. Overlong forms, surrogates and anything past U+10FFFF
// are not UTF-8.
std::size_t utf8SequenceLength(std::string_view text);

// Counts the characters of a text that comes in pieces as stepping through
// it whole does: a well-formed UTF-8 sequence is one, and so is each other
// byte. A sequence that a piece cuts is held until the next piece.
class CharacterCounter {
public:
    void feed(std::string_view piece);
    // The characters of what was fed, where the text ends there or goes on
    // with an ASCII byte: then each held byte is a character of its own.
    std::size_t count() const noexcept { return m_count + m_held; }

private:
    std::size_t m_count = 0;
    char m_tail[3] = {};
    std::size_t m_held = 0; // bytes of m_tail: the start of a sequence the piece cut
};

// Where the first shownBytes of text stop being UTF-8: the offset of the
// first byte that is not, or npos when they are. When text is longer than
// shownBytes, a character cut at that bound is left out, not a fault.
std::size_t firstNonUtf8(std::string_view text, std::size_t shownBytes = WholeText);

// The first shownBytes of text as the window shows them, in UTF-8: as they
// are where they are UTF-8 (a leading byte order mark dropped, a character
// cut at the bound left out), otherwise read as Windows-1252.
std::string shownUtf8(std::string_view text, std::size_t shownBytes = WholeText);

// A caption as its control shows it.
std::string shownName(std::string_view name);

// SkillsText(table, c) as the abilities box shows it.
std::string shownSkills(const CivTable& table, int c);

// Where the abilities box stops showing abilities as UTF-8: the offset in
// strSkills of the first byte that is not, within the part the box shows;
// npos when it shows them as UTF-8.
std::size_t firstShownNonUtf8Skills(std::string_view strSkills);

} // namespace civdata
