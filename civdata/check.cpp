// SPDX-License-Identifier: MIT
#include "check.h"
#include "civdata.h"
#include "lines.h"
#include "printable.h"
#include "reader.h"
#include "shown.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <new>
#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

namespace civdata {

namespace {

using detail::CommasBeforeSkills;
using detail::FlagCommas;

constexpr std::size_t HeaderLine = 1;
constexpr std::size_t LastCivLine = HeaderLine + CivCount;
constexpr std::size_t QuoteLength = 32;          // characters of the file's text that a message shows
constexpr std::size_t EmptyAbilitiesListed = 10; // in one line, each at its place
constexpr std::string_view ByteOrderMark = "\xEF\xBB\xBF";

// -- Texts ----------------------------------------------------------------

// One step through a text: a UTF-8 sequence, or else a single byte.
std::size_t stepLength(std::string_view text)
{
    return std::max<std::size_t>(utf8SequenceLength(text), 1);
}

// A text of the file, safe to print: quotes and backslashes escaped, long
// texts cut.
std::string escaped(std::string_view text)
{
    return printable(text, "'\\", QuoteLength);
}

std::string quote(std::string_view text)
{
    return '\'' + escaped(text) + '\'';
}

// "no item names", "1 item name", "64 item names".
std::string counted(std::size_t n, std::string_view what)
{
    return (n == 0 ? std::string("no") : std::to_string(n)) + ' ' + std::string(what) + (n == 1 ? "" : "s");
}

// Items and civilizations as the user counts them, from 1.
std::string oneBased(std::size_t index)
{
    return std::to_string(index + 1);
}

// -- Lines ----------------------------------------------------------------

std::string_view nameOf(LineEnd end)
{
    switch (end) {
    case LineEnd::CR:
        return "CR";
    case LineEnd::LF:
        return "LF";
    case LineEnd::CRLF:
        return "CR LF";
    case LineEnd::None:
        break;
    }
    return "no line end";
}

// How many bytes of each text the check keeps: more than any message
// quotes of it or the window shows of it, with room for a character cut
// there, so that its memory stays the same whatever the file's size.
static_assert(KeptBytes > SkillsShownBytes + 8 && KeptBytes > NameShownBytes + 8);
// Of a flag, whose quote is all that is shown of it: its first characters
// and one more, whatever their size.
constexpr std::size_t QuotedBytes = 4 * (QuoteLength + 1);

// What the check learns of a field as it goes by, beyond the bytes of it
// the table keeps: its whole size and characters, for the places of what
// follows it.
struct FieldFacts {
    std::size_t bytes = 0;
    CharacterCounter characters;
    std::string quoted;             // a flag's first QuotedBytes
    std::uint64_t beyondKept = Fnv; // a name's bytes past the kept ones, hashed, to tell two long names apart

    static constexpr std::uint64_t Fnv = 0xcbf29ce484222325u;
};

// Two names whose kept bytes are the same are the same name when the rest is.
bool sameBeyondKept(const FieldFacts& a, const FieldFacts& b)
{
    return a.bytes == b.bytes && a.beyondKept == b.beyondKept;
}

// Where the empty abilities of a line begin, counted in characters from the
// start of its abilities: the first few, each at its place, and how many
// there are in all.
struct EmptyAbilities {
    std::size_t count = 0;
    std::array<std::size_t, EmptyAbilitiesListed + 1> at{}; // the listed ones, and where the rest begin
};

// What the table does not keep of a line: whether it is empty, how many
// commas it holds, how many single-character flags follow its first comma
// before the first longer or empty one, and the facts of each field, as the
// table reader, which counts the commas, tells each field.
class LineFacts {
public:
    void text(int field, const char* begin, const char* end)
    {
        m_empty = false;
        FieldFacts& facts = m_fields[std::size_t(field)];
        m_current = field;
        m_touched = std::max(m_touched, field + 1);
        const std::string_view bytes(begin, std::size_t(end - begin));
        if (m_header || field == detail::NameField) {
            // Past the kept bytes a name is only told apart by its hash.
            const std::size_t kept = facts.bytes < KeptBytes ? KeptBytes - facts.bytes : 0;
            for (const unsigned char c : bytes.substr(std::min(kept, bytes.size())))
                facts.beyondKept = (facts.beyondKept ^ c) * 0x100000001b3u;
        } else if (field < detail::SkillsField && facts.quoted.size() < QuotedBytes) {
            facts.quoted.append(bytes.substr(0, QuotedBytes - facts.quoted.size()));
        }
        if (!m_header && field == detail::SkillsField)
            takeAbilities(facts, bytes);
        else
            facts.characters.feed(bytes);
        facts.bytes += bytes.size();
    }

    void comma(int field)
    {
        m_empty = false;
        m_current = field + 1;
        m_touched = std::max(m_touched, field + 1);
        ++m_commas;
        if (m_header)
            return;
        if (field == detail::NameField)
            m_inRun = true;
        else if (m_inRun && (m_fields[std::size_t(field)].bytes != 1 || ++m_singleFlags == TechCount))
            m_inRun = false;
    }

    // A last flag is ended by the line's end as well as by a comma; so are
    // the abilities, and an empty one at their end.
    void endLine()
    {
        if (!m_header && m_inRun && m_current > detail::NameField && m_current < detail::SkillsField
            && m_fields[std::size_t(m_current)].bytes == 1)
            ++m_singleFlags;
        const FieldFacts& skills = m_fields[detail::SkillsField];
        if (!m_header && m_lastSemicolon && skills.bytes != 0)
            emptyAbility(skills);
    }

    // Ready for the next line; header tells whether it is the first.
    void nextLine(bool header)
    {
        for (int field = 0; field < m_touched; ++field)
            m_fields[std::size_t(field)] = {};
        m_touched = 0;
        m_header = header;
        m_empty = true;
        m_commas = m_singleFlags = 0;
        m_current = 0;
        m_inRun = false;
        m_lastSemicolon = true;
        m_empties = {};
    }

    bool empty() const { return m_empty; }
    int commas() const { return m_commas; }
    int singleFlags() const { return m_singleFlags; }
    const FieldFacts& field(int f) const { return m_fields[std::size_t(f)]; }
    const EmptyAbilities& emptyAbilities() const { return m_empties; }

private:
    // An empty ability begins at each ';' that follows another or opens the
    // abilities, and after a ';' that ends them. Their characters are
    // counted as far as a listed one may lie; past that only the empty ones.
    void takeAbilities(FieldFacts& facts, std::string_view bytes)
    {
        const char* p = bytes.data();
        const char* const end = p + bytes.size();
        while (p != end) {
            const char* hit = nextEmptyAbility(p, end);
            if (m_empties.count <= EmptyAbilitiesListed)
                facts.characters.feed(std::string_view(p, std::size_t(hit - p)));
            if (hit == end) {
                m_lastSemicolon = end[-1] == ';';
                break;
            }
            emptyAbility(facts);
            if (m_empties.count <= EmptyAbilitiesListed)
                facts.characters.feed(std::string_view(hit, 1));
            m_lastSemicolon = true;
            p = hit + 1;
        }
    }

    void emptyAbility(const FieldFacts& facts)
    {
        if (m_empties.count < m_empties.at.size())
            m_empties.at[m_empties.count] = facts.characters.count();
        ++m_empties.count;
    }

    // The first ';' in [p, end) that follows another, m_lastSemicolon
    // telling whether the byte before p is one; end where there is none.
    const char* nextEmptyAbility(const char* p, const char* const end) const
    {
        if (m_lastSemicolon && *p == ';')
            return p;
        // Sixteen pairs of neighbours at a time, as most abilities hold
        // single semicolons only.
        using Bytes = unsigned char __attribute__((vector_size(16)));
        for (; end - p > 16; p += 16) {
            Bytes here, next;
            std::memcpy(&here, p, sizeof here);
            std::memcpy(&next, p + 1, sizeof next);
            const auto pairs = (here == ';') & (next == ';');
            std::uint64_t half[2];
            std::memcpy(half, &pairs, sizeof half);
            if (half[0] | half[1])
                break;
        }
        for (; p + 1 < end; ++p) {
            if (p[0] == ';' && p[1] == ';')
                return p + 1;
        }
        return end;
    }

    std::array<FieldFacts, detail::SkillsField + 1> m_fields;
    int m_touched = 0; // fields that may hold something
    bool m_header = true;
    bool m_empty = true;
    int m_commas = 0;
    int m_singleFlags = 0;
    int m_current = 0; // the field being read
    bool m_inRun = false;
    bool m_lastSemicolon = true; // the abilities' last byte is ';', or none came yet
    EmptyAbilities m_empties;
};

// A text of a line to place findings in: the bytes of it that are kept, its
// whole size and its characters.
struct LineText {
    std::string_view kept;
    std::size_t bytes = 0;
    std::size_t characters = 0;
};

// A line of the file, its texts joined by commas, to place findings in it.
// Columns inside a text are counted from its kept bytes, on from the last
// one asked for, so that many findings in a text cost one pass over it.
class Line {
public:
    Line(std::size_t number, std::vector<LineText> texts) : m_number(number), m_texts(std::move(texts))
    {
        // Editors hide a byte order mark at the start of a file, and so does the window.
        if (number == HeaderLine && !m_texts.empty() && m_texts.front().kept.starts_with(ByteOrderMark)) {
            m_bom = ByteOrderMark.size();
            --m_texts.front().characters;
        }
        m_at.inText = m_bom;
        std::size_t offset = 0, characters = 0;
        for (const LineText& text : m_texts) {
            m_starts.push_back({offset, characters});
            offset += text.bytes + 1;
            characters += text.characters + 1;
        }
    }

    std::size_t number() const { return m_number; }

    // offset: of the first byte of a character in the joined line, within
    // the kept bytes of its text, or at the text's end
    std::size_t column(std::size_t offset) const
    {
        if (m_texts.empty())
            return 1; // a line without texts has only its start
        std::size_t t = 0;
        while (t + 1 < m_texts.size() && offset >= m_starts[t + 1].offset)
            ++t;
        const std::size_t within = offset - m_starts[t].offset;
        if (within >= m_texts[t].bytes)
            return m_starts[t].characters + m_texts[t].characters + 1;
        if (m_at.text != t || within < m_at.inText)
            m_at = {t, t == 0 ? m_bom : 0, 0};
        for (const std::string_view kept = m_texts[t].kept; m_at.inText < within; ++m_at.characters)
            m_at.inText += stepLength(kept.substr(m_at.inText));
        return m_starts[t].characters + m_at.characters + 1;
    }

    // The column some characters into text t.
    std::size_t columnIn(std::size_t t, std::size_t characters) const
    {
        return m_starts[t].characters + characters + 1;
    }

private:
    struct Start {
        std::size_t offset, characters;
    };
    struct Place {
        std::size_t text = 0, inText = 0, characters = 0;
    };

    std::size_t m_number;
    std::vector<LineText> m_texts;
    std::vector<Start> m_starts;
    std::size_t m_bom = 0; // bytes at the start that take no column
    mutable Place m_at;    // where the last column was counted
};

// -- Checks ---------------------------------------------------------------

// Checks each line once it has ended, from what the reader took of it and
// its shape. A line's findings are handed on once the next line has ended
// or the file is done, so that those about the file's end fall in order.
class Checker {
public:
    explicit Checker(const FindingSink& sink) : m_sink(sink) { }

    void lineEnded(const detail::TableReader& reader, const LineFacts& shape, LineEnd how)
    {
        const std::size_t number = reader.line() - 1;
        flush();
        m_lines = number;
        const std::optional<LoadStop>& stop = reader.stopped();
        m_past = false;
        if (stop && stop->line() == number)
            add(number, 1, Severity::Error, stop->cause());
        // What the window never stores: every line after the stop, and the
        // whole of a civilization line that stops it.
        m_past = stop && number != HeaderLine;
        if (m_past)
            m_pastNote = " (past the stop on line " + std::to_string(stop->line()) + ")";

        if (how != LineEnd::None) {
            if (m_firstEnd == LineEnd::None) {
                m_firstEnd = how;
            } else if (how != m_firstEnd && !m_mixed) {
                m_mixed = true;
                add(number, 1, Severity::Note,
                    "line ends mixed: " + std::string(nameOf(how)) + " here, " + std::string(nameOf(m_firstEnd))
                        + " before");
            }
        }

        if (number == HeaderLine) {
            checkHeader(reader.table(), shape);
        } else if (const std::size_t k = number - HeaderLine - 1; k < std::size_t(CivCount)) {
            const CivTable& table = reader.table();
            checkCivilization(table, number, shape, table.CivNames[k], table.strStat[k], table.strSkills[k]);
        } else if (shape.commas() != 0) {
            // Past the 16th, only a line that holds a comma is a civilization line.
            const detail::CivLine& spare = reader.spare();
            checkCivilization(reader.table(), number, shape, spare.name, spare.stat, spare.skills);
        }
    }

    void finish(const detail::TableReader& reader)
    {
        flush();
        if (m_lines == 0) {
            // The only line of an empty file is the one that is missing.
            if (reader.stopped())
                add(HeaderLine, 1, Severity::Error, reader.stopped()->cause());
        } else if (m_lines < LastCivLine) {
            add(m_lines, 1, Severity::Warning, counted(m_lines - HeaderLine, "civilization line") + ", 16 expected");
        }
        flush();
    }

    // Reading failed, at a line or at the open, or the file changed meanwhile.
    void unreadable(const LoadStop& stop)
    {
        flush();
        m_past = false;
        m_result.unreadable = true;
        m_result.cause = stopCause(stop);
        m_result.causeLine = stop.line();
        // The window's own words come after the real cause.
        if (stop.line() == 0 && !m_result.cause.empty())
            emit({0, 0, Severity::Error, m_result.cause + ", so the window stops with \"" + stop.what() + '"'});
        else if (stop.line() == 0)
            emit({0, 0, Severity::Error, stop.what()});
        else
            emit({stop.line(), 1, Severity::Error, stop.cause()});
    }

    CheckResult result()
    {
        flush();
        return std::move(m_result);
    }

private:
    void add(std::size_t line, std::size_t column, Severity severity, std::string message)
    {
        if (m_past)
            message += m_pastNote;
        m_pending.push_back({line, column, severity, std::move(message)});
    }

    void add(const Line& line, std::size_t offset, Severity severity, std::string message)
    {
        add(line.number(), line.column(offset), severity, std::move(message));
    }

    void emit(const Finding& finding)
    {
        ++m_result.counts[std::size_t(finding.severity)];
        if (m_sink)
            m_sink(finding);
        else
            m_result.findings.push_back(finding);
    }

    void flush()
    {
        std::stable_sort(m_pending.begin(), m_pending.end(), [](const Finding& a, const Finding& b) {
            return a.line != b.line ? a.line < b.line : a.column < b.column;
        });
        for (const Finding& finding : m_pending)
            emit(finding);
        m_pending.clear();
    }

    void checkHeader(const CivTable& table, const LineFacts& shape)
    {
        const int names = shape.empty() ? 0 : std::min(shape.commas() + 1, TechCount);
        std::vector<LineText> texts;
        std::array<std::size_t, TechCount + 1> starts{}; // and where the line ends
        for (int t = 0; t < names; ++t) {
            const FieldFacts& facts = shape.field(t);
            texts.push_back({table.TechNames[std::size_t(t)], facts.bytes, facts.characters.count()});
            starts[std::size_t(t) + 1] = starts[std::size_t(t)] + facts.bytes + 1;
        }
        const Line line(HeaderLine, std::move(texts));
        if (names != TechCount) {
            add(line, names ? starts[std::size_t(names)] - 1 : 0, Severity::Error,
                counted(std::size_t(names), "item name") + ", 65 expected");
        }

        // Names are told apart as their boxes show them.
        std::unordered_map<std::string, int> seen;
        for (int t = 0; t < names; ++t) {
            const std::string& name = table.TechNames[std::size_t(t)];
            const std::size_t at = starts[std::size_t(t)];
            const std::string item = "item " + oneBased(std::size_t(t));
            std::string shown = shownName(name);
            if (shown.empty()) {
                add(line, at, Severity::Warning,
                    item + (name.empty() ? " has an empty name" : ' ' + quote(name) + " shows as an empty name"));
                continue;
            }
            const auto [first, isNew] = seen.try_emplace(std::move(shown), t);
            if (!isNew) {
                const std::string& other = table.TechNames[std::size_t(first->second)];
                const std::string firstItem = "item " + oneBased(std::size_t(first->second));
                const bool same = other == name && sameBeyondKept(shape.field(first->second), shape.field(t));
                add(line, at, Severity::Warning,
                    item + ' ' + quote(name)
                        + (same ? " has the same name as " + firstItem
                                : " shows the same as " + firstItem + ' ' + quote(other)));
            }
            noteNonUtf8(line, at, name, firstNonUtf8(name, NameShownBytes));
        }
    }

    // A civilization line's texts as kept, and the table for the item names.
    void checkCivilization(const CivTable& table, std::size_t number, const LineFacts& shape, std::string_view name,
                           std::string_view stat, std::string_view skills)
    {
        if (shape.empty() || shape.commas() == 0) {
            // The window takes nothing from the line; past the 16th that is as it should be.
            if (number <= LastCivLine) {
                const std::string civ = oneBased(number - HeaderLine - 1);
                if (shape.empty())
                    add(number, 1, Severity::Warning,
                        "empty line, so civilization " + civ + " gets no name, flags or abilities");
                else
                    add(number, 1, Severity::Error,
                        "no comma, so civilization " + civ + " gets no name, flags or abilities");
            }
            return;
        }
        const bool complete = shape.commas() >= CommasBeforeSkills;
        const FieldFacts& nameFacts = shape.field(detail::NameField);
        const LineText nameText{name, nameFacts.bytes, nameFacts.characters.count()};
        // The flags as one text, as the table keeps them.
        LineText flagsText{stat, FlagCommas - 1, FlagCommas - 1};
        for (int f = 1; f <= FlagCommas; ++f) {
            flagsText.bytes += shape.field(f).bytes;
            flagsText.characters += shape.field(f).characters.count();
        }
        const FieldFacts& skillsFacts = shape.field(detail::SkillsField);
        const Line line(number,
                        complete ? std::vector<LineText>{nameText, flagsText, {skills, skillsFacts.bytes, 0}}
                                 : std::vector<LineText>{nameText, {}});

        std::string shown = shownName(name);
        if (name.empty()) {
            add(line, 0, Severity::Warning, "empty civilization name");
        } else if (shown.empty()) {
            add(line, 0, Severity::Warning, "civilization name " + quote(name) + " shows as an empty name");
        } else {
            const auto [first, isNew] = m_civNames.try_emplace(std::move(shown),
                                                               CivName{number, std::string(name), nameFacts});
            if (!isNew) {
                const CivName& other = first->second;
                const bool same = other.name == name && sameBeyondKept(other.facts, nameFacts);
                add(line, 0, Severity::Warning,
                    "civilization name " + quote(name)
                        + (same ? " is also on line " : " shows the same as " + quote(other.name) + " on line ")
                        + std::to_string(other.line));
            }
            noteNonUtf8(line, 0, name, firstNonUtf8(name, NameShownBytes));
        }

        const std::size_t flagsAt = nameText.bytes + 1;
        if (!complete) {
            add(line, flagsAt, Severity::Error,
                counted(std::size_t(shape.commas() - 1), "comma")
                    + " after the name, 65 expected (one after each flag); flags and abilities are not read; "
                    + singleFlags(shape.singleFlags(), line.column(flagsAt)));
            return;
        }
        checkFlags(table, line, shape);
        checkAbilities(line, flagsAt + flagsText.bytes + 1, skills, skillsFacts.bytes, shape.emptyAbilities());
    }

    // Where the flags of a line with too few commas stop being one character
    // each: the gap is there, or after them.
    static std::string singleFlags(int n, std::size_t firstColumn)
    {
        if (n == 0)
            return "the first flag is not a single character";
        const std::string last = std::to_string(firstColumn + 2 * std::size_t(n - 1));
        if (n == 1)
            return "the first flag is a single character, at column " + last;
        return "the first " + std::to_string(n) + " flags are single characters, up to column " + last;
    }

    // Flag t is the t-th text between commas; the window reads it at
    // position 2t + 1 of the flags text, whatever the commas say.
    void checkFlags(const CivTable& table, const Line& line, const LineFacts& shape)
    {
        std::array<std::size_t, TechCount> starts{};     // in the flags text, in bytes
        std::array<std::size_t, TechCount> characters{}; // into it
        for (std::size_t t = 1; t < starts.size(); ++t) {
            const FieldFacts& before = shape.field(int(t));
            starts[t] = starts[t - 1] + before.bytes + 1;
            characters[t] = characters[t - 1] + before.characters.count() + 1;
        }
        for (std::size_t t = 0; t < starts.size(); ++t) {
            const FieldFacts& flag = shape.field(int(t) + 1);
            if (flag.bytes == 1 && (flag.quoted == "0" || flag.quoted == "1"))
                continue;
            const std::string& item = table.TechNames[t];
            std::string message = "flag " + oneBased(t) + (item.empty() ? "" : " (" + escaped(item) + ')')
                + (flag.bytes == 0 ? " is empty" : " is " + quote(flag.quoted));
            std::size_t u = t + 1; // past the flags read out of place after this one
            while (u < starts.size() && starts[u] != 2 * u)
                ++u;
            if (u == t + 2)
                message += ", so flag " + oneBased(t + 1) + " is read out of place";
            else if (u > t + 2)
                message += ", so flags " + oneBased(t + 1) + " to " + oneBased(u - 1) + " are read out of place";
            add(line.number(), line.columnIn(1, characters[t]), Severity::Error, std::move(message));
        }
    }

    // skills: as kept, of bytes in all
    void checkAbilities(const Line& line, std::size_t at, std::string_view skills, std::size_t bytes,
                        const EmptyAbilities& empties)
    {
        if (bytes == 0) {
            add(line, at, Severity::Warning, "no abilities after the flags");
            return;
        }
        // A run of ";" could give a finding for every byte; past the first
        // few, one finding counts the rest.
        const std::size_t listed = std::min(empties.count, EmptyAbilitiesListed);
        for (std::size_t k = 0; k < listed; ++k)
            add(line.number(), line.columnIn(2, empties.at[k]), Severity::Warning, "empty ability");
        if (empties.count > EmptyAbilitiesListed) {
            const std::size_t more = empties.count - EmptyAbilitiesListed;
            add(line.number(), line.columnIn(2, empties.at[EmptyAbilitiesListed]), Severity::Warning,
                std::to_string(more) + (more == 1 ? " more empty ability" : " more empty abilities") + " from here on");
        }
        noteNonUtf8(line, at, skills, firstShownNonUtf8Skills(skills));
    }

    // bad: the first byte that is not UTF-8 in what the window shows of text.
    void noteNonUtf8(const Line& line, std::size_t at, std::string_view text, std::size_t bad)
    {
        if (bad != std::string_view::npos)
            add(line, at + bad, Severity::Note, quote(text) + " is not UTF-8, so it shows as Windows-1252");
    }

    const FindingSink& m_sink;
    CheckResult m_result;
    std::vector<Finding> m_pending; // the last line's
    std::size_t m_lines = 0;        // ended so far
    bool m_past = false;            // the line being checked lies past a stop
    std::string m_pastNote;
    LineEnd m_firstEnd = LineEnd::None;
    bool m_mixed = false;
    // A civilization name as shown: its first line and its name there.
    struct CivName {
        std::size_t line;
        std::string name; // as kept
        FieldFacts facts;
    };
    std::unordered_map<std::string, CivName> m_civNames;
};

// The check of the lines the table reader cuts: the table keeps what the
// commands need of each text, and the check learns the rest as the reader
// tells it each field, then checks each line once the reader has taken it.
class Reading final : public detail::FieldWatcher {
public:
    explicit Reading(const FindingSink& sink) : m_checker(sink) { }

    void text(int field, const char* begin, const char* end) override { m_facts.text(field, begin, end); }
    void comma(int field) override { m_facts.comma(field); }
    void lineEnded(LineEnd how) override
    {
        m_facts.endLine();
        m_checker.lineEnded(m_reader, m_facts, how);
        m_reader.clearSpare();
        m_facts.nextLine(false);
    }

    // The reader that read() feeds.
    detail::TableReader& reader() { return m_reader; }

    // Checks what read() feeds.
    template <typename Read>
    CheckResult check(Read read)
    {
        try {
            try {
                read();
                m_reader.endOfBytes();
                m_checker.finish(m_reader);
            } catch (const std::bad_alloc&) {
                throw LoadStop(m_reader.line(), "too large to check; the memory ran out.", ENOMEM);
            }
        } catch (const LoadStop& stop) {
            // Reading on, the reader keeps its stops: this one is the file's.
            m_checker.unreadable(stop);
        }
        return m_checker.result();
    }

    // Reads file for the table too: the one the loader gives, or its first stop.
    CheckedTable load(const DataFile& file)
    {
        try {
            try {
                readDataFile(file, m_reader);
                m_reader.endOfBytes();
                m_checker.finish(m_reader);
            } catch (const std::bad_alloc&) {
                throw LoadStop(m_reader.line(), "too large to load; the memory ran out.", ENOMEM);
            }
        } catch (const LoadStop&) {
            // The loader would have ended at a stop before the reading failed.
            if (!m_reader.stopped())
                throw;
        }
        if (m_reader.stopped())
            throw *m_reader.stopped();
        return {m_reader.takeTable(), m_checker.result()};
    }

private:
    LineFacts m_facts;
    detail::TableReader m_reader{detail::TableReader::ReadOn{}, KeptBytes, *this};
    Checker m_checker;
};

} // namespace

int CheckResult::exitStatus() const
{
    if (unreadable)
        return 2;
    return count(Severity::Error) + count(Severity::Warning) > 0 ? 1 : 0;
}

CheckResult checkDataFile(const DataFile& file)
{
    return checkDataFile(file, {});
}

CheckResult checkDataFile(const DataFile& file, const FindingSink& sink)
{
    Reading reading(sink);
    return reading.check([&] { readDataFile(file, reading.reader()); });
}

CheckedTable loadChecked(const DataFile& file)
{
    const FindingSink counted = [](const Finding&) {};
    Reading reading(counted);
    return reading.load(file);
}

CheckResult checkData(std::string_view bytes)
{
    return detail::checkInPieces(bytes, bytes.size());
}

CheckResult detail::checkInPieces(std::string_view bytes, std::size_t pieceSize)
{
    pieceSize = std::max<std::size_t>(pieceSize, 1);
    const FindingSink keep;
    Reading reading(keep);
    return reading.check([&] {
        for (std::size_t at = 0; at < bytes.size(); at += pieceSize)
            reading.reader().feed(bytes.substr(at, pieceSize));
    });
}

std::string printableFileName(std::string_view file)
{
    return printable(file, "\\");
}

std::string place(std::string_view file, std::size_t line, std::size_t column)
{
    std::string out = printableFileName(file);
    if (line != 0)
        out += ':' + std::to_string(line) + ':' + std::to_string(column);
    return out;
}

std::string formatFinding(std::string_view file, const Finding& finding)
{
    static constexpr std::string_view Names[] = {"note", "warning", "error"};
    return place(file, finding.line, finding.column) + ": " + std::string(Names[int(finding.severity)]) + ": "
        + finding.message;
}

std::string countLine(std::string_view file, const CheckResult& result)
{
    const auto count = [&result](Severity severity, std::string_view what) {
        const int n = result.count(severity);
        return std::to_string(n) + ' ' + std::string(what) + (n == 1 ? "" : "s");
    };
    return printableFileName(file) + ": " + count(Severity::Error, "error") + ", " + count(Severity::Warning, "warning")
        + ", " + count(Severity::Note, "note");
}

std::string causeLine(std::string_view file, const CheckResult& result)
{
    return place(file, result.causeLine, 1) + ": " + result.cause;
}

std::string causeLine(std::string_view file, const LoadStop& stop)
{
    return place(file, stop.line(), 1) + ": " + stopCause(stop);
}

} // namespace civdata
