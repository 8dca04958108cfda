// SPDX-License-Identifier: MIT
#include "shown.h"

#include "printable.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace civdata {

namespace {

constexpr std::string_view ByteOrderMark = "\xEF\xBB\xBF";

// 0x80-0x9F of Windows-1252; the five unassigned codes keep their C1 value.
constexpr char16_t Cp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

// The bytes of SkillsText that the abilities box decodes: as many as it
// shows, and one more, which tells a text that goes on from one that ends there.
std::string boxBytes(std::string_view strSkills)
{
    return SkillsText(strSkills, SkillsShownBytes + 1);
}

unsigned byteAt(std::string_view text, std::size_t at)
{
    return static_cast<unsigned char>(text[at]);
}

bool isContinuation(unsigned byte)
{
    return (byte & 0xC0) == 0x80;
}

// The bytes a sequence that begins with lead takes; 0 for a byte that
// begins none.
std::size_t leadLength(unsigned lead)
{
    if (lead < 0x80)
        return 1;
    if (lead >= 0xC2 && lead <= 0xDF)
        return 2;
    if (lead >= 0xE0 && lead <= 0xEF)
        return 3;
    if (lead >= 0xF0 && lead <= 0xF4)
        return 4;
    return 0;
}

// A sequence that the end of a cut text broke off: a lead byte and only
// continuation bytes after it, fewer than it needs. What they would have
// become is not judged, as the rest was never read.
bool isCutSequence(std::string_view tail)
{
    const std::size_t length = leadLength(byteAt(tail, 0));
    if (length < 2 || tail.size() >= length)
        return false;
    for (std::size_t at = 1; at < tail.size(); ++at) {
        if (!isContinuation(byteAt(tail, at)))
            return false;
    }
    return true;
}

// Where a cut character at the end of UTF-8 text begins; its size without one.
std::size_t withoutCutEnd(std::string_view text)
{
    for (std::size_t back = 1; back <= 3 && back <= text.size(); ++back) {
        const unsigned byte = byteAt(text, text.size() - back);
        if (!isContinuation(byte))
            return leadLength(byte) > back ? text.size() - back : text.size();
    }
    return text.size();
}

std::string fromCp1252(std::string_view bytes)
{
    std::string text;
    text.reserve(bytes.size() * 2);
    for (const unsigned char c : bytes)
        appendUtf8(text, c >= 0x80 && c < 0xA0 ? Cp1252High[c - 0x80] : char32_t(c));
    return text;
}

} // namespace

std::size_t utf8SequenceLength(std::string_view text)
{
    if (text.empty())
        return 0;
    const unsigned lead = byteAt(text, 0);
    const std::size_t length = leadLength(lead);
    if (length <= 1 || text.size() < length)
        return length == 1 ? 1 : 0;
    // The second byte's range rules out overlong forms, surrogates and
    // anything past U+10FFFF.
    unsigned low = 0x80, high = 0xBF;
    if (lead == 0xE0)
        low = 0xA0;
    else if (lead == 0xED)
        high = 0x9F;
    else if (lead == 0xF0)
        low = 0x90;
    else if (lead == 0xF4)
        high = 0x8F;
    if (byteAt(text, 1) < low || byteAt(text, 1) > high)
        return 0;
    for (std::size_t at = 2; at < length; ++at) {
        if (!isContinuation(byteAt(text, at)))
            return 0;
    }
    return length;
}

void CharacterCounter::feed(std::string_view piece)
{
    // A held sequence first, completed or given up with the piece's first bytes.
    while (m_held != 0 && !piece.empty()) {
        char joined[7];
        std::memcpy(joined, m_tail, m_held);
        const std::size_t taken = std::min<std::size_t>(piece.size(), sizeof joined - m_held);
        std::memcpy(joined + m_held, piece.data(), taken);
        const std::string_view both(joined, m_held + taken);
        if (isCutSequence(both)) { // still cut: the piece is all continuation bytes
            std::memcpy(m_tail + m_held, piece.data(), piece.size());
            m_held += piece.size();
            return;
        }
        const std::size_t step = std::max<std::size_t>(utf8SequenceLength(both), 1);
        ++m_count;
        if (step >= m_held) {
            piece.remove_prefix(step - m_held);
            m_held = 0;
        } else {
            std::memmove(m_tail, m_tail + step, m_held - step);
            m_held -= step;
        }
    }
    std::size_t at = 0;
    const std::size_t size = piece.size();
    while (at < size) {
        // Most text is ASCII: eight bytes at a time.
        for (std::uint64_t word; at + sizeof word <= size; at += sizeof word, m_count += sizeof word) {
            std::memcpy(&word, piece.data() + at, sizeof word);
            if (word & 0x8080808080808080u)
                break;
        }
        if (at == size)
            break;
        if (byteAt(piece, at) < 0x80) {
            ++at;
            ++m_count;
            continue;
        }
        const std::string_view rest = piece.substr(at);
        if (rest.size() < 4 && isCutSequence(rest)) {
            std::memcpy(m_tail, rest.data(), rest.size());
            m_held = rest.size();
            return;
        }
        at += std::max<std::size_t>(utf8SequenceLength(rest), 1);
        ++m_count;
    }
}

std::size_t firstNonUtf8(std::string_view text, std::size_t shownBytes)
{
    const bool cut = text.size() > shownBytes;
    text = text.substr(0, shownBytes);
    for (std::size_t at = 0; at < text.size();) {
        // Most of a long text is ASCII: skip it eight bytes at a time.
        for (std::uint64_t word; at + sizeof word <= text.size(); at += sizeof word) {
            std::memcpy(&word, text.data() + at, sizeof word);
            if (word & 0x8080808080808080u)
                break;
        }
        if (at == text.size())
            break;
        if (byteAt(text, at) < 0x80) {
            ++at;
            continue;
        }
        const std::size_t length = utf8SequenceLength(text.substr(at));
        if (length == 0)
            return cut && isCutSequence(text.substr(at)) ? std::string_view::npos : at;
        at += length;
    }
    return std::string_view::npos;
}

std::string shownUtf8(std::string_view text, std::size_t shownBytes)
{
    std::string_view shown = text.substr(0, shownBytes);
    if (firstNonUtf8(text, shownBytes) != std::string_view::npos)
        return fromCp1252(shown);
    if (text.size() > shownBytes)
        shown = shown.substr(0, withoutCutEnd(shown));
    if (shown.starts_with(ByteOrderMark))
        shown.remove_prefix(ByteOrderMark.size());
    return std::string(shown);
}

std::string shownName(std::string_view name)
{
    return shownUtf8(name, NameShownBytes);
}

std::string shownSkills(const CivTable& table, int c)
{
    return shownUtf8(boxBytes(table.strSkills[c]), SkillsShownBytes);
}

std::size_t firstShownNonUtf8Skills(std::string_view strSkills)
{
    const std::size_t bad = firstNonUtf8(boxBytes(strSkills), SkillsShownBytes);
    if (bad == std::string_view::npos)
        return bad;
    // Back from the box's text to the abilities: "= " leads it, and each ";"
    // became "\r\n= ", all ASCII, so the byte is one of the abilities'.
    std::size_t at = SkillsLead.size();
    std::size_t from = 0;
    for (; at < bad; ++from)
        at += strSkills[from] == ';' ? SkillsBreak.size() : 1;
    return from;
}

} // namespace civdata
