// Internal: the parser behind LoadCivTable and LoadCivTableFromBuffer,
// open to the tests and the fuzzer so they can cut the input anywhere.
#pragma once

#include "civdata.h"

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace civdata::detail {

// A push parser for data.txt: feed it the bytes in pieces of any size, in
// order, then call finish(). Every text is copied once, straight from the
// piece into its field; a field cut by a piece boundary grows piece by piece.
class TableReader {
public:
    void feed(std::string_view bytes); // throws LoadStop
    CivTable finish();                 // throws LoadStop

    // The line of the file being read, counted from 1.
    std::size_t line() const noexcept { return m_line; }

private:
    enum class Field { Name, Flags, Skills };

    void takePiece(const char* begin, const char* end, bool lineEnds);
    void takeHeader(const char* begin, const char* end);
    void takeCivilization(const char* begin, const char* end, bool lineEnds);
    void endLine();
    [[noreturn]] void stop(const std::string& cause) const;

    CivTable m_table;
    std::size_t m_line = 1;
    bool m_lineOpen = false; // bytes of the current line seen, its end not yet
    bool m_skipLF = false;   // the last piece ended in CR; a leading LF belongs to it
    int m_tech = 0;          // header: the name being filled
    Field m_field = Field::Name;
    int m_commas = 0; // civilization line: commas after the name's comma
};

// Takes each piece of the file as it is read, before the loader parses it.
using PieceSink = std::function<void(std::string_view piece)>;

// LoadCivTable's reading loop with a chosen buffer size.
CivTable LoadCivTableFile(const std::string& path, std::size_t bufferSize, const PieceSink& also = {});

// LoadCivTable for a file at any path: the same probe, reading and stops.
CivTable LoadCivTableAt(const std::string& path, const PieceSink& also = {});

} // namespace civdata::detail
