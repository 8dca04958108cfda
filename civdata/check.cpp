#include "check.h"
#include "civdata.h"
#include "lines.h"
#include "reader.h"
#include "shown.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <unordered_map>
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

bool isAscii(char c)
{
    return static_cast<unsigned char>(c) < 0x80;
}

// One step through a text: a UTF-8 sequence, or else a single byte.
std::size_t stepLength(std::string_view text)
{
    return isAscii(text.front()) ? 1 : std::max<std::size_t>(utf8SequenceLength(text), 1);
}

// A text of the file, safe to print: control characters and bytes that are
// not UTF-8 as \xNN, quotes and backslashes escaped, long texts cut.
std::string escaped(std::string_view text)
{
    static constexpr char Hex[] = "0123456789abcdef";
    std::string out;
    std::size_t shown = 0;
    for (std::size_t at = 0; at < text.size(); ++shown) {
        if (shown == QuoteLength) {
            out += "...";
            break;
        }
        const std::size_t length = utf8SequenceLength(text.substr(at));
        const auto lead = static_cast<unsigned char>(text[at]);
        const bool control = length == 0 || (length == 1 && (lead < 0x20 || lead == 0x7F))
            || (length == 2 && lead == 0xC2 && static_cast<unsigned char>(text[at + 1]) < 0xA0);
        const std::string_view step = text.substr(at, std::max<std::size_t>(length, 1));
        if (control) {
            for (const unsigned char c : step)
                out += {'\\', 'x', Hex[c >> 4], Hex[c & 15]};
        } else {
            if (lead == '\'' || lead == '\\')
                out += '\\';
            out += step;
        }
        at += step.size();
    }
    return out;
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

// What the table does not keep of the lines: how each ends, and whether the
// header and the civilization lines are empty and how many commas they hold.
// It takes the same lines as the loader, from the same splitter.
class LineSurvey {
public:
    struct Shape {
        bool empty = true;
        int commas = 0; // counted up to CommasBeforeSkills
    };

    // A LineSplitter's taker. Commas are counted a block at a time up to
    // CommasBeforeSkills, so that long abilities are not scanned for them.
    void text(const char* p, const char* end, bool /*lineEnds*/)
    {
        if (m_lines >= LastCivLine)
            return;
        Shape& shape = m_shapes[m_lines];
        shape.empty = false;
        while (shape.commas < CommasBeforeSkills && p != end) {
            const char* const block = p + std::min<std::ptrdiff_t>(end - p, 4096);
            shape.commas = int(std::min<std::ptrdiff_t>(shape.commas + std::count(p, block, ','), CommasBeforeSkills));
            p = block;
        }
    }

    void endLine(LineEnd end)
    {
        ++m_lines;
        if (end == LineEnd::None)
            return;
        if (m_firstEnd == LineEnd::None)
            m_firstEnd = end;
        else if (end != m_firstEnd && m_mixedLine == 0)
            m_mixedLine = m_lines, m_mixedEnd = end;
    }

    std::size_t lines() const { return m_lines; }
    // For lines 1 to LastCivLine.
    const Shape& shape(std::size_t line) const { return m_shapes[line - 1]; }
    // The first line that ends otherwise than the first line; 0 when none.
    std::size_t mixedLine() const { return m_mixedLine; }
    LineEnd firstEnd() const { return m_firstEnd; }
    LineEnd mixedEnd() const { return m_mixedEnd; }

private:
    std::array<Shape, LastCivLine> m_shapes{};
    std::size_t m_lines = 0; // lines ended so far
    LineEnd m_firstEnd = LineEnd::None;
    LineEnd m_mixedEnd = LineEnd::None;
    std::size_t m_mixedLine = 0;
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

class Checker {
public:
    // The line findings that need no table: empty lines and lines without a
    // comma among the civilization lines, and mixed line ends, before line `before`.
    void checkLines(const LineSurvey& survey, std::size_t before)
    {
        const std::size_t last = std::min({survey.lines(), LastCivLine, before - 1});
        for (std::size_t number = HeaderLine + 1; number <= last; ++number) {
            const LineSurvey::Shape& shape = survey.shape(number);
            const std::string civ = oneBased(number - HeaderLine - 1);
            if (shape.empty)
                add(number, 1, Severity::Warning,
                    "empty line, so civilization " + civ + " gets no name, flags or abilities");
            else if (shape.commas == 0)
                add(number, 1, Severity::Error,
                    "no comma, so civilization " + civ + " gets no name, flags or abilities");
        }
        if (survey.mixedLine() != 0 && survey.mixedLine() < before) {
            add(survey.mixedLine(), 1, Severity::Note,
                "line ends mixed: " + std::string(nameOf(survey.mixedEnd())) + " here, "
                    + std::string(nameOf(survey.firstEnd())) + " before");
        }
    }

    void checkHeader(const CivTable& table, const LineSurvey::Shape& shape)
    {
        const int names = shape.empty ? 0 : std::min(shape.commas + 1, TechCount);
        const Line line(HeaderLine, {table.TechNames.begin(), table.TechNames.begin() + names});
        std::array<std::size_t, TechCount + 1> starts{}; // and where the line ends
        for (int t = 0; t < names; ++t)
            starts[std::size_t(t) + 1] = starts[std::size_t(t)] + table.TechNames[std::size_t(t)].size() + 1;
        if (names != TechCount) {
            add(line, names ? starts[std::size_t(names)] - 1 : 0, Severity::Error,
                counted(std::size_t(names), "item name") + ", 65 expected");
        }

        std::unordered_map<std::string_view, int> seen;
        for (int t = 0; t < names; ++t) {
            const std::string& name = table.TechNames[std::size_t(t)];
            const std::size_t at = starts[std::size_t(t)];
            if (name.empty()) {
                add(line, at, Severity::Warning, "item " + oneBased(std::size_t(t)) + " has an empty name");
                continue;
            }
            const auto [first, isNew] = seen.try_emplace(name, t);
            if (!isNew) {
                add(line, at, Severity::Warning,
                    "item " + oneBased(std::size_t(t)) + ' ' + quote(name) + " has the same name as item "
                        + oneBased(std::size_t(first->second)));
            }
            noteNonUtf8(line, at, name);
        }
    }

    void checkCivilizations(const CivTable& table, const LineSurvey& survey)
    {
        std::unordered_map<std::string_view, std::size_t> seen; // name -> its first line
        const std::size_t last = std::min(survey.lines(), LastCivLine);
        for (std::size_t number = HeaderLine + 1; number <= last; ++number) {
            const int commas = survey.shape(number).commas;
            if (commas == 0)
                continue; // the window takes nothing from it; checkLines says so
            const std::size_t k = number - HeaderLine - 1;
            const std::string& name = table.CivNames[k];
            const std::string& stat = table.strStat[k];
            const std::string& skills = table.strSkills[k];
            const Line line(number,
                            commas >= CommasBeforeSkills ? std::vector<std::string_view>{name, stat, skills}
                                                         : std::vector<std::string_view>{name, {}});

            if (name.empty()) {
                add(line, 0, Severity::Warning, "empty civilization name");
            } else {
                const auto [first, isNew] = seen.try_emplace(name, number);
                if (!isNew)
                    add(line, 0, Severity::Warning,
                        "civilization name " + quote(name) + " is also on line " + std::to_string(first->second));
                noteNonUtf8(line, 0, name);
            }

            const std::size_t flagsAt = name.size() + 1;
            if (commas < CommasBeforeSkills) {
                add(line, flagsAt, Severity::Error,
                    counted(std::size_t(commas - 1), "comma")
                        + " after the name, 65 expected (one after each flag); flags and abilities are not read");
                continue;
            }
            checkFlags(table, line, flagsAt, stat);
            checkAbilities(line, flagsAt + stat.size() + 1, skills);
        }
        if (survey.lines() < LastCivLine) {
            add(std::max<std::size_t>(survey.lines(), 1), 1, Severity::Warning,
                counted(survey.lines() - HeaderLine, "civilization line") + ", 16 expected");
        }
    }

    CheckResult unreadable(const std::string& message) { return {{Finding{0, 0, Severity::Error, message}}, true}; }

    void add(std::size_t line, std::size_t column, Severity severity, std::string message)
    {
        m_result.findings.push_back({line, column, severity, std::move(message)});
    }

    CheckResult result()
    {
        std::stable_sort(m_result.findings.begin(), m_result.findings.end(), [](const Finding& a, const Finding& b) {
            return a.line != b.line ? a.line < b.line : a.column < b.column;
        });
        return std::move(m_result);
    }

private:
    void add(const Line& line, std::size_t offset, Severity severity, std::string message)
    {
        add(line.number(), line.column(offset), severity, std::move(message));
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
        noteNonUtf8(line, at, skills);
    }

    void noteNonUtf8(const Line& line, std::size_t at, std::string_view text)
    {
        const std::size_t bad = firstNonUtf8(text);
        if (bad != std::string_view::npos)
            add(line, at + bad, Severity::Note, quote(text) + " is not UTF-8, so it shows as Windows-1252");
    }

    CheckResult m_result;
};

// The file's lines, cut once, for the table and the survey alike.
class Reading final : public ByteSink {
public:
    void feed(std::string_view piece) override { m_lines.feed(piece, *this); }
    std::size_t line() const noexcept override { return m_reader.line(); }

    void text(const char* begin, const char* end, bool lineEnds)
    {
        m_survey.text(begin, end, lineEnds);
        m_reader.text(begin, end, lineEnds);
    }
    void endLine(LineEnd how)
    {
        m_survey.endLine(how);
        m_reader.endLine(how);
    }

    // Checks what was fed, once read() has fed it all.
    template <typename Read>
    CheckResult check(Read read)
    {
        Checker checker;
        try {
            read();
            m_lines.finish(*this);
            const CivTable table = m_reader.takeTable();
            checker.checkLines(m_survey, std::size_t(-1));
            checker.checkHeader(table, m_survey.shape(HeaderLine));
            checker.checkCivilizations(table, m_survey);
        } catch (const LoadStop& stop) {
            if (stop.line() == 0)
                return checker.unreadable(stop.what());
            // What the window read before it stopped; the table is gone, so only
            // what the survey saw, which holds the usual causes of a stop.
            checker.checkLines(m_survey, stop.line());
            checker.add(stop.line(), 1, Severity::Error, stop.cause());
        }
        return checker.result();
    }

private:
    LineSplitter m_lines;
    LineSurvey m_survey;
    detail::TableReader m_reader;
};

} // namespace

int CheckResult::count(Severity severity) const
{
    return int(std::count_if(findings.begin(), findings.end(),
                             [severity](const Finding& f) { return f.severity == severity; }));
}

int CheckResult::exitStatus() const
{
    if (unreadable)
        return 2;
    return count(Severity::Error) + count(Severity::Warning) > 0 ? 1 : 0;
}

CheckResult CheckDataFile(const std::string& path)
{
    Reading reading;
    return reading.check([&] { ReadDataFile(path, reading); });
}

CheckResult CheckData(std::string_view bytes)
{
    return detail::CheckInPieces(bytes, bytes.size());
}

CheckResult detail::CheckInPieces(std::string_view bytes, std::size_t pieceSize)
{
    pieceSize = std::max<std::size_t>(pieceSize, 1);
    Reading reading;
    return reading.check([&] {
        for (std::size_t at = 0; at < bytes.size(); at += pieceSize)
            reading.feed(bytes.substr(at, pieceSize));
    });
}

std::string FormatFinding(std::string_view file, const Finding& finding)
{
    static constexpr std::string_view Names[] = {"note", "warning", "error"};
    std::string out(file);
    if (finding.line != 0)
        out += ':' + std::to_string(finding.line) + ':' + std::to_string(finding.column);
    out += ": ";
    out += Names[int(finding.severity)];
    out += ": ";
    out += finding.message;
    return out;
}

std::string CountLine(std::string_view file, const CheckResult& result)
{
    const auto count = [&result](Severity severity, std::string_view what) {
        const int n = result.count(severity);
        return std::to_string(n) + ' ' + std::string(what) + (n == 1 ? "" : "s");
    };
    return std::string(file) + ": " + count(Severity::Error, "error") + ", " + count(Severity::Warning, "warning")
        + ", " + count(Severity::Note, "note");
}

} // namespace civdata
