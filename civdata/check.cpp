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
#include <new>
#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

namespace civdata {

namespace {

using detail::CommasBeforeSkills;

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

// What the table does not keep of a line: whether it is empty, how many
// commas it holds (up to CommasBeforeSkills), and how many single-character
// flags follow its first comma before the first longer or empty one.
class LineShape {
public:
    void take(const char* p, const char* const end)
    {
        m_empty = false;
        if (m_commas == 0) {
            p = findByte(p, end, ',');
            if (p == end)
                return;
            ++p;
            m_commas = 1;
            m_run = Run::Flag;
        }
        // The flags a byte at a time while each is one byte and a comma.
        for (; m_run != Run::Done && p != end; ++p) {
            const bool comma = *p == ',';
            m_commas += comma;
            if (m_run == Run::Flag)
                m_run = comma ? Run::Done : Run::Comma;
            else if (comma)
                m_run = ++m_singleFlags == TechCount ? Run::Done : Run::Flag;
            else
                m_run = Run::Done;
        }
        // The rest a block at a time, so that long abilities are not scanned.
        while (m_commas < CommasBeforeSkills && p != end) {
            const char* const block = p + std::min<std::ptrdiff_t>(end - p, 4096);
            m_commas = int(std::min<std::ptrdiff_t>(m_commas + std::count(p, block, ','), CommasBeforeSkills));
            p = block;
        }
    }

    // A last flag is ended by the line's end as well as by a comma.
    void endLine()
    {
        if (m_run == Run::Comma)
            ++m_singleFlags;
        m_run = Run::Done;
    }

    bool empty() const { return m_empty; }
    int commas() const { return m_commas; }
    int singleFlags() const { return m_singleFlags; }

private:
    enum class Run { Flag, Comma, Done }; // what the next byte of a single-character flag run is

    bool m_empty = true;
    int m_commas = 0;
    int m_singleFlags = 0;
    Run m_run = Run::Done;
};

// A line of the file as the table holds it, its texts joined by commas, to
// place findings in it. Columns are counted on from the last one asked for,
// so that many findings in a long line cost one pass over it.
class Line {
public:
    Line(std::size_t number, std::vector<std::string_view> texts) : m_number(number), m_texts(std::move(texts))
    {
        // Editors hide a byte order mark at the start of a file, and so does the window.
        if (number == HeaderLine && !m_texts.empty() && m_texts.front().starts_with(ByteOrderMark))
            m_start = m_at = {0, ByteOrderMark.size(), ByteOrderMark.size(), 0};
    }

    std::size_t number() const { return m_number; }

    // offset: of the first byte of a character, in the joined line
    std::size_t column(std::size_t offset) const
    {
        if (offset < m_at.offset)
            m_at = m_start;
        for (; m_at.offset < offset; ++m_at.characters) {
            const std::string_view text = m_texts[m_at.text];
            if (m_at.inText == text.size()) { // at the comma after it
                ++m_at.text;
                m_at.inText = 0;
                ++m_at.offset;
            } else {
                const std::size_t step = stepLength(text.substr(m_at.inText));
                m_at.inText += step;
                m_at.offset += step;
            }
        }
        return m_at.characters + 1;
    }

private:
    struct Place {
        std::size_t text = 0, inText = 0, offset = 0, characters = 0;
    };

    std::size_t m_number;
    std::vector<std::string_view> m_texts;
    Place m_start;      // where column 1 is
    mutable Place m_at; // where the last column was counted
};

// -- Checks ---------------------------------------------------------------

// Checks each line once it has ended, from what the reader took of it and
// its shape. A line's findings are handed on once the next line has ended
// or the file is done, so that those about the file's end fall in order.
class Checker {
public:
    explicit Checker(const FindingSink& sink) : m_sink(sink) { }

    void lineEnded(const detail::TableReader& reader, const LineShape& shape, LineEnd how)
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
        m_result.cause = stop.error() ? errorCause(stop.error()) : stop.cause();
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

    void checkHeader(const CivTable& table, const LineShape& shape)
    {
        const int names = shape.empty() ? 0 : std::min(shape.commas() + 1, TechCount);
        const Line line(HeaderLine, {table.TechNames.begin(), table.TechNames.begin() + names});
        std::array<std::size_t, TechCount + 1> starts{}; // and where the line ends
        for (int t = 0; t < names; ++t)
            starts[std::size_t(t) + 1] = starts[std::size_t(t)] + table.TechNames[std::size_t(t)].size() + 1;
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
                add(line, at, Severity::Warning,
                    item + ' ' + quote(name)
                        + (other == name ? " has the same name as " + firstItem
                                         : " shows the same as " + firstItem + ' ' + quote(other)));
            }
            noteNonUtf8(line, at, name, firstNonUtf8(name, NameShownBytes));
        }
    }

    // A civilization line's texts, and the table for the item names.
    void checkCivilization(const CivTable& table, std::size_t number, const LineShape& shape, std::string_view name,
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
        const Line line(number,
                        complete ? std::vector<std::string_view>{name, stat, skills}
                                 : std::vector<std::string_view>{name, {}});

        std::string shown = shownName(name);
        if (name.empty()) {
            add(line, 0, Severity::Warning, "empty civilization name");
        } else if (shown.empty()) {
            add(line, 0, Severity::Warning, "civilization name " + quote(name) + " shows as an empty name");
        } else {
            const auto [first, isNew] = m_civNames.try_emplace(std::move(shown), number, std::string(name));
            if (!isNew) {
                const auto& [otherLine, other] = first->second;
                add(line, 0, Severity::Warning,
                    "civilization name " + quote(name)
                        + (other == name ? " is also on line " : " shows the same as " + quote(other) + " on line ")
                        + std::to_string(otherLine));
            }
            noteNonUtf8(line, 0, name, firstNonUtf8(name, NameShownBytes));
        }

        const std::size_t flagsAt = name.size() + 1;
        if (!complete) {
            add(line, flagsAt, Severity::Error,
                counted(std::size_t(shape.commas() - 1), "comma")
                    + " after the name, 65 expected (one after each flag); flags and abilities are not read; "
                    + singleFlags(shape.singleFlags(), line.column(flagsAt)));
            return;
        }
        checkFlags(table, line, flagsAt, stat);
        checkAbilities(line, flagsAt + stat.size() + 1, skills);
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
    void checkFlags(const CivTable& table, const Line& line, std::size_t at, std::string_view stat)
    {
        std::array<std::string_view, TechCount> flags;
        std::array<std::size_t, TechCount> starts{};
        for (std::size_t t = 0, from = 0; t < flags.size(); ++t) {
            const std::size_t comma = std::min(stat.find(',', from), stat.size());
            flags[t] = stat.substr(from, comma - from);
            starts[t] = from;
            from = comma + 1;
        }
        for (std::size_t t = 0; t < flags.size(); ++t) {
            if (flags[t] == "0" || flags[t] == "1")
                continue;
            const std::string& item = table.TechNames[t];
            std::string message = "flag " + oneBased(t) + (item.empty() ? "" : " (" + escaped(item) + ')')
                + (flags[t].empty() ? " is empty" : " is " + quote(flags[t]));
            std::size_t u = t + 1; // past the flags read out of place after this one
            while (u < flags.size() && starts[u] != 2 * u)
                ++u;
            if (u == t + 2)
                message += ", so flag " + oneBased(t + 1) + " is read out of place";
            else if (u > t + 2)
                message += ", so flags " + oneBased(t + 1) + " to " + oneBased(u - 1) + " are read out of place";
            add(line, at + starts[t], Severity::Error, std::move(message));
        }
    }

    void checkAbilities(const Line& line, std::size_t at, std::string_view skills)
    {
        if (skills.empty()) {
            add(line, at, Severity::Warning, "no abilities after the flags");
            return;
        }
        // A run of ";" could give a finding for every byte; past the first
        // few, one finding counts the rest.
        std::size_t empty = 0, moreAt = 0;
        for (std::size_t from = 0;;) {
            const std::size_t semicolon = skills.find(';', from);
            if (std::min(semicolon, skills.size()) == from) {
                if (++empty <= EmptyAbilitiesListed)
                    add(line, at + from, Severity::Warning, "empty ability");
                else if (empty == EmptyAbilitiesListed + 1)
                    moreAt = at + from;
            }
            if (semicolon == std::string_view::npos)
                break;
            from = semicolon + 1;
        }
        if (empty > EmptyAbilitiesListed) {
            const std::size_t more = empty - EmptyAbilitiesListed;
            add(line, moreAt, Severity::Warning,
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
    // A civilization name as shown: its first line and its bytes there.
    std::unordered_map<std::string, std::pair<std::size_t, std::string>> m_civNames;
};

// The file's lines, cut once, for the reader and the check alike.
class Reading final : public ByteSink {
public:
    explicit Reading(const FindingSink& sink) : m_checker(sink) { }

    void feed(std::string_view piece) override { m_lines.feed(piece, *this); }
    std::size_t line() const noexcept override { return m_reader.line(); }

    void text(const char* begin, const char* end, bool lineEnds)
    {
        m_shape.take(begin, end);
        m_reader.text(begin, end, lineEnds);
    }

    void endLine(LineEnd how)
    {
        m_shape.endLine();
        m_reader.endLine(how);
        m_checker.lineEnded(m_reader, m_shape, how);
        m_reader.clearSpare();
        m_shape = {};
    }

    // Checks what read() feeds.
    template <typename Read>
    CheckResult check(Read read)
    {
        try {
            try {
                read();
                m_lines.finish(*this);
                m_reader.endOfFile();
                m_checker.finish(m_reader);
            } catch (const std::bad_alloc&) {
                throw LoadStop(line(), "too large to check; the memory ran out.", ENOMEM);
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
                readDataFile(file, *this);
                m_lines.finish(*this);
                m_reader.endOfFile();
                m_checker.finish(m_reader);
            } catch (const std::bad_alloc&) {
                throw LoadStop(line(), "too large to load; the memory ran out.", ENOMEM);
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
    LineSplitter m_lines;
    LineShape m_shape;
    detail::TableReader m_reader{detail::TableReader::ReadOn{}};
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
    return reading.check([&] { readDataFile(file, reading); });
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
            reading.feed(bytes.substr(at, pieceSize));
    });
}

std::string printableFileName(std::string_view file)
{
    return printable(file, "\\");
}

std::string formatFinding(std::string_view file, const Finding& finding)
{
    static constexpr std::string_view Names[] = {"note", "warning", "error"};
    std::string out = printableFileName(file);
    if (finding.line != 0)
        out += ':' + std::to_string(finding.line) + ':' + std::to_string(finding.column);
    out += ": ";
    out += Names[int(finding.severity)];
    out += ": ";
    out += finding.message;
    return out;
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
    std::string out = printableFileName(file);
    if (result.causeLine != 0)
        out += ':' + std::to_string(result.causeLine) + ":1";
    return out + ": " + result.cause;
}

} // namespace civdata
