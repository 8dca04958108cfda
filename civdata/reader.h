// SPDX-License-Identifier: MIT
// Internal: the parser behind LoadCivTable and loadCivTableFromBuffer,
// open to the check, the tests and the fuzzer so they can cut the input anywhere.
#pragma once

#include "civdata.h"
#include "lines.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace civdata::detail {

// The commas of data.txt's lines. 64 separate the header's 65 item names.
// A civilization line's first comma ends its name, and each of the 65 after
// it ends a flag: the last of them ends the flags text, and the abilities
// follow it.
inline constexpr int HeaderCommas = TechCount - 1;
inline constexpr int FlagCommas = TechCount;              // counted after the name's comma
inline constexpr int CommasBeforeSkills = 1 + FlagCommas; // counted from the start of the line

// A civilization line's three texts.
struct CivLine {
    std::string name, stat, skills;
};

// The fields of a line, numbered as the reader cuts them: on the header,
// field t is item name t; on a civilization line, field 0 is its name,
// fields 1 to 65 its flags and field 66 its abilities.
inline constexpr int NameField = 0;
inline constexpr int SkillsField = 1 + FlagCommas;

// What a reader of the same lines is told of each field as the table reader
// cuts it, so that the commas are counted once for both.
class FieldWatcher {
public:
    // The next bytes of the field, in order; never empty.
    virtual void text(int field, const char* begin, const char* end) = 0;
    // The field ends at a comma; one that the line's end ends is not told.
    virtual void comma(int field) = 0;
    // The line has ended, and the table reader has taken it: line() is the next.
    virtual void lineEnded(LineEnd how) = 0;

protected:
    ~FieldWatcher() = default;
};

// A push parser for data.txt: feed it the bytes in pieces of any size, in
// order, as readDataFile does, then call finish(). Every text is copied
// once, straight from the piece into its field; a field cut by a piece
// boundary grows piece by piece.
class TableReader final : public ByteSink {
public:
    TableReader() = default;
    // For the check: a stop on what the file holds does not end the reading.
    // The first is kept as stopped(), and every line after it is read as a
    // civilization line; one past the 16th into spare(), which holds it
    // until clearSpare().
    struct ReadOn { };
    explicit TableReader(ReadOn) : m_readOn(true) { }
    // Reading on, and keeping only the first keep bytes of each text, for a
    // reader that needs no more of them: its memory then stays the same
    // whatever the file's size. Each field is told to watcher as it is cut.
    TableReader(ReadOn, std::size_t keep, FieldWatcher& watcher) : m_readOn(true), m_keep(keep), m_watcher(&watcher) { }

    void feed(std::string_view bytes) override { m_lines.feed(bytes, *this); } // throws LoadStop
    // The end of the bytes; throws LoadStop. endOfBytes() and then the table.
    void endOfBytes();
    CivTable finish();
    CivTable takeTable() { return std::move(m_table); }

    // The line of the file being read, counted from 1.
    std::size_t line() const noexcept override { return m_line; }

    // As the LineSplitter's taker.
    void text(const char* begin, const char* end, bool lineEnds); // throws LoadStop
    void endLine(LineEnd how);

    // Reading on: the table so far, and the line past the 16th civilization.
    const CivTable& table() const noexcept { return m_table; }
    const CivLine& spare() const noexcept { return m_spare; }
    void clearSpare();
    // Reading on: the first stop, if any.
    const std::optional<LoadStop>& stopped() const noexcept { return m_stopped; }

private:
    enum class Field { Name, Flags, Skills };

    void takeHeader(const char* begin, const char* end);
    void takeCivilization(const char* begin, const char* end, bool lineEnds);
    // Keeps [begin, end) of field in text, as far as keep allows.
    void keep(std::string& text, const char* begin, const char* end);
    void tell(int field, const char* begin, const char* end)
    {
        if (m_watcher && begin != end)
            m_watcher->text(field, begin, end);
    }
    void tellComma(int field)
    {
        if (m_watcher)
            m_watcher->comma(field);
    }
    // Throws, or when reading on keeps the first.
    void stop(const std::string& cause);
    std::string& name(std::size_t k) { return k < CivCount ? m_table.CivNames[k] : m_spare.name; }
    std::string& stat(std::size_t k) { return k < CivCount ? m_table.strStat[k] : m_spare.stat; }
    std::string& skills(std::size_t k) { return k < CivCount ? m_table.strSkills[k] : m_spare.skills; }

    LineSplitter m_lines;
    CivTable m_table;
    std::size_t m_line = 1;
    int m_tech = 0; // header: the name being filled
    Field m_field = Field::Name;
    int m_commas = 0; // civilization line: commas after the name's comma
    bool m_readOn = false;
    std::size_t m_keep = std::string::npos;
    FieldWatcher* m_watcher = nullptr;
    CivLine m_spare;
    std::optional<LoadStop> m_stopped;
};

// LoadCivTable's reading loop with a chosen buffer size.
CivTable loadCivTableFile(const DataFile& file, std::size_t bufferSize);

} // namespace civdata::detail
