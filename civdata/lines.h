// SPDX-License-Identifier: MIT
// Where the lines of data.txt begin and end, for everything that reads it:
// the loader and the check are fed from one splitter, so they cannot
// disagree on a line.
#pragma once

#include <cstddef>
#include <cstring>
#include <string_view>

namespace civdata {

// How a line ended; None for a last line without a line end.
enum class LineEnd { None, CR, LF, CRLF };

// The next c in [begin, end), or end.
inline const char* findByte(const char* begin, const char* end, char c)
{
    const void* hit = std::memchr(begin, c, std::size_t(end - begin));
    return hit ? static_cast<const char*>(hit) : end;
}

// Cuts bytes that come in pieces of any size into lines. A line ends at a
// CR, a LF or a CR LF, or at the end of the bytes, and its end is not part
// of it; a line end at the very end makes no further line.
class LineSplitter {
public:
    // Hands the bytes of piece to take, in order: take.text(begin, end,
    // ends) for each run of a line's bytes (never empty; ends: the line ends
    // right after it), and take.endLine(how) once a line has ended. A CR
    // that ends a piece is told as CR or CR LF when the next piece begins.
    template <typename Take>
    void feed(std::string_view piece, Take& take)
    {
        const char* p = piece.data();
        const char* const end = p + piece.size();
        if (p == end)
            return;
        if (m_pendingCR) {
            m_pendingCR = false;
            const bool crlf = *p == '\n';
            p += crlf;
            take.endLine(crlf ? LineEnd::CRLF : LineEnd::CR);
        }
        // The next CR and LF, each searched again only once it has been
        // passed, so a file with only one kind of line end is scanned once.
        const char* cr = findByte(p, end, '\r');
        const char* lf = findByte(p, end, '\n');
        while (p != end) {
            if (cr < p)
                cr = findByte(p, end, '\r');
            if (lf < p)
                lf = findByte(p, end, '\n');
            const char* const eol = cr < lf ? cr : lf;
            if (eol != p)
                take.text(p, eol, eol != end);
            if (eol == end) {
                m_open = true;
                return;
            }
            m_open = false;
            p = eol + 1;
            if (*eol == '\n') {
                take.endLine(LineEnd::LF);
            } else if (p == end) {
                m_pendingCR = true;
            } else if (*p == '\n') {
                ++p;
                take.endLine(LineEnd::CRLF);
            } else {
                take.endLine(LineEnd::CR);
            }
        }
    }

    // The end of the bytes: ends a line that has no line end yet.
    template <typename Take>
    void finish(Take& take)
    {
        if (m_pendingCR)
            take.endLine(LineEnd::CR);
        else if (m_open)
            take.endLine(LineEnd::None);
        m_pendingCR = m_open = false;
    }

private:
    bool m_open = false;      // the line being cut has bytes, and no end yet
    bool m_pendingCR = false; // the last piece ended in a CR; a LF next belongs to it
};

} // namespace civdata
