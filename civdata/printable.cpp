// SPDX-License-Identifier: MIT
#include "printable.h"

#include "shown.h"

#include <algorithm>
#include <array>
#include <utility>

namespace civdata {

namespace {

// Walks a text one UTF-8 sequence at a time, decodes each to a code point and, by what that is,
// copies it, puts a backslash before it or spells it out in hex. The length from
// utf8SequenceLength steers the walk: 0 marks a byte that begins no sequence, any other value is
// what the decoder needs. The helpers keep no state, and name lookup and JSON writing share them.
constexpr char Hex[] = "0123456789abcdef";

// The format controls, and U+2028 and U+2029, as ranges from first to last.
constexpr std::array<std::pair<char32_t, char32_t>, 21> FormatControls{{
    {0x00AD, 0x00AD},   {0x0600, 0x0605},   {0x061C, 0x061C},   {0x06DD, 0x06DD},   {0x070F, 0x070F},
    {0x0890, 0x0891},   {0x08E2, 0x08E2},   {0x180E, 0x180E},   {0x200B, 0x200F},   {0x2028, 0x202E},
    {0x2060, 0x2064},   {0x2066, 0x206F},   {0xFEFF, 0xFEFF},   {0xFFF9, 0xFFFB},   {0x110BD, 0x110BD},
    {0x110CD, 0x110CD}, {0x13430, 0x1343F}, {0x1BCA0, 0x1BCA3}, {0x1D173, 0x1D17A}, {0xE0001, 0xE0001},
    {0xE0020, 0xE007F},
}};

bool isControl(char32_t c)
{
    return c < 0x20 || (c >= 0x7F && c < 0xA0);
}

void appendHex(std::string& out, char32_t value, int digits)
{
    for (int shift = 4 * (digits - 1); shift >= 0; shift -= 4)
        out += Hex[(value >> shift) & 15];
}

} // namespace

// The binary search needs FormatControls sorted and without overlaps. U+2010 lands on the range
// 0x2028 to 0x202E, which begins after it, so the answer is no.
bool isFormatControl(char32_t c)
{
    // The first range that does not end before c.
    const auto range = std::lower_bound(FormatControls.begin(), FormatControls.end(), c,
                                        [](const auto& r, char32_t value) { return r.second < value; });
    return range != FormatControls.end() && range->first <= c;
}

char32_t utf8CodePoint(std::string_view text, std::size_t length)
{
    // Indexed by length, which must be 1 to 4. For E2 80 AE the lead gives 2, then 0x80, then
    // 0x202E.
    static constexpr unsigned LeadBits[] = {0, 0x7F, 0x1F, 0x0F, 0x07};
    char32_t c = static_cast<unsigned char>(text[0]) & LeadBits[length];
    for (std::size_t at = 1; at < length; ++at)
        c = (c << 6) | (static_cast<unsigned char>(text[at]) & 0x3F);
    return c;
}

void appendUtf8(std::string& out, char32_t c)
{
    if (c < 0x80) {
        out += char(c);
    } else if (c < 0x800) {
        out += char(0xC0 | (c >> 6));
        out += char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += char(0xE0 | (c >> 12));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    } else {
        out += char(0xF0 | (c >> 18));
        out += char(0x80 | ((c >> 12) & 0x3F));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    }
}

std::string printable(std::string_view text, std::string_view also, std::size_t maxCharacters)
{
    std::string out;
    out.reserve(std::min(text.size(), maxCharacters));
    std::size_t characters = 0;
    for (std::size_t at = 0; at < text.size(); ++characters) {
        // Tested before a step is taken, so a text of exactly maxCharacters gets no dots. An
        // escape counts as one character, however long it prints.
        if (characters == maxCharacters) {
            out += "...";
            break;
        }
        const std::size_t length = utf8SequenceLength(text.substr(at));
        // A bad byte has length 0 but is still stepped over, or the loop would never end.
        const std::string_view step = text.substr(at, std::max<std::size_t>(length, 1));
        at += step.size();
        const char32_t c = length ? utf8CodePoint(step, length) : 0;
        if (length == 0 || isControl(c)) {
            // Goes byte by byte, so U+0085 comes out as \xc2\x85.
            for (const unsigned char byte : step)
                out += {'\\', 'x', Hex[byte >> 4], Hex[byte & 15]};
        } else if (isFormatControl(c)) {
            out += c > 0xFFFF ? "\\U" : "\\u";
            appendHex(out, c, c > 0xFFFF ? 8 : 4);
        } else {
            if (length == 1 && also.find(step.front()) != std::string_view::npos)
                out += '\\';
            out += step;
        }
    }
    return out;
}

} // namespace civdata
