#include "civdata.h"
#include "reader.h"

#include <cerrno>
#include <cstring>
#include <memory>
#include <new>
#include <system_error>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace civdata {

namespace {

using detail::FlagCommas;

void append(std::string& field, const char* begin, const char* end)
{
    field.append(begin, std::size_t(end - begin));
}

// Gives back the memory of a field that turned out to get nothing.
void drop(std::string& field)
{
    std::string().swap(field);
}

class Descriptor {
public:
    explicit Descriptor(int fd) noexcept : m_fd(fd) { }
    Descriptor(Descriptor&& other) noexcept : m_fd(std::exchange(other.m_fd, -1)) { }
    ~Descriptor()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    Descriptor& operator=(Descriptor&&) = delete;
    int get() const noexcept { return m_fd; }
    explicit operator bool() const noexcept { return m_fd >= 0; }

private:
    int m_fd;
};

// The one open of a file to read. Without O_NONBLOCK, opening a named pipe
// waits until some writer comes; with it the open returns at once, and
// reads are made to wait again afterwards, so a stream is read to its end.
// Closed, and so false, for what cannot be read as a file: a folder.
Descriptor openForReading(const std::string& path) noexcept
{
    Descriptor file(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    struct stat info { };
    if (!file || ::fstat(file.get(), &info) != 0 || S_ISDIR(info.st_mode))
        return Descriptor(-1);
    const int flags = ::fcntl(file.get(), F_GETFL);
    if (flags < 0 || ::fcntl(file.get(), F_SETFL, flags & ~O_NONBLOCK) != 0)
        return Descriptor(-1);
    return file;
}

std::string atLine(const ByteSink& sink, const std::string& cause)
{
    return "data.txt, line " + std::to_string(sink.line()) + ": " + cause;
}

} // namespace

namespace detail {

CivTable TableReader::finish()
{
    m_lines.finish(*this);
    return takeTable();
}

CivTable TableReader::takeTable()
{
    if (m_line == 1)
        stop("the file is empty; its first line should hold the technology names.");
    return std::move(m_table);
}

void TableReader::text(const char* begin, const char* end, bool lineEnds)
{
    if (m_line == 1)
        takeHeader(begin, end);
    else
        takeCivilization(begin, end, lineEnds);
}

void TableReader::takeHeader(const char* begin, const char* end)
{
    for (;;) {
        const char* comma = findByte(begin, end, ',');
        append(m_table.TechNames[m_tech], begin, comma);
        if (comma == end)
            return;
        if (++m_tech > HeaderCommas)
            stop("more than 65 technology names (65 or more commas; 64 separate the 65 names).");
        begin = comma + 1;
    }
}

// A civilization line's name and flags are only kept once the comma that
// ends them turns up, so a piece that ends the line without it stores
// nothing, and one cut by the buffer keeps its part only for the time being.
void TableReader::takeCivilization(const char* begin, const char* end, bool lineEnds)
{
    const std::size_t k = m_line - 2;
    if (m_field == Field::Name) {
        const char* comma = findByte(begin, end, ',');
        if (comma == end) {
            if (!lineEnds && k < CivCount)
                append(m_table.CivNames[k], begin, end);
            return;
        }
        if (k >= CivCount)
            stop("more than 16 civilization lines (only 16 fit).");
        append(m_table.CivNames[k], begin, comma);
        m_field = Field::Flags;
        begin = comma + 1;
    }
    if (m_field == Field::Flags) {
        const char* flags = begin;
        for (;;) {
            const char* comma = findByte(begin, end, ',');
            if (comma == end) {
                if (!lineEnds)
                    append(m_table.strStat[k], flags, end);
                return;
            }
            begin = comma + 1;
            if (++m_commas == FlagCommas) {
                append(m_table.strStat[k], flags, comma);
                m_field = Field::Skills;
                break;
            }
        }
    }
    append(m_table.strSkills[k], begin, end);
}

void TableReader::endLine(LineEnd /*how*/)
{
    if (m_line >= 2 && m_line - 2 < std::size_t(CivCount)) {
        const std::size_t k = m_line - 2;
        if (m_field == Field::Name)
            drop(m_table.CivNames[k]);
        else if (m_field == Field::Flags)
            drop(m_table.strStat[k]);
    }
    ++m_line;
    m_field = Field::Name;
    m_commas = 0;
}

void TableReader::stop(const std::string& cause) const
{
    throw LoadStop(m_line, cause);
}

CivTable LoadCivTableFile(const std::string& path, std::size_t bufferSize, const PieceSink& also)
{
    // Each piece goes to also first, as it is read, then to the table.
    struct Reading final : ByteSink {
        TableReader reader;
        const PieceSink& also;
        explicit Reading(const PieceSink& a) : also(a) { }
        void feed(std::string_view piece) override
        {
            if (also)
                also(piece);
            reader.feed(piece);
        }
        std::size_t line() const noexcept override { return reader.line(); }
    } reading(also);
    ReadDataFile(path, reading, bufferSize);
    return reading.reader.finish();
}

} // namespace detail

namespace Module1 {

bool FileExists(const std::string& path) noexcept
{
    return bool(openForReading(path));
}

} // namespace Module1

void ReadDataFile(const std::string& path, ByteSink& sink, std::size_t bufferSize)
{
    const Descriptor file = openForReading(path);
    if (!file)
        throw LoadStop("data.txt not found.", LoadStop::Kind::NotFound);
    // A file cut short or written to while it is read would load as part
    // old, part new: its size and time at the end must be those at the open.
    struct stat opened { };
    const bool regular = ::fstat(file.get(), &opened) == 0 && S_ISREG(opened.st_mode);
    const auto unchanged = [&] {
        struct stat now { };
        return ::fstat(file.get(), &now) == 0 && now.st_size == opened.st_size
            && now.st_mtim.tv_sec == opened.st_mtim.tv_sec && now.st_mtim.tv_nsec == opened.st_mtim.tv_nsec;
    };
    try {
        const std::unique_ptr<char[]> buffer(new char[bufferSize]);
        for (;;) {
            const ssize_t got = ::read(file.get(), buffer.get(), bufferSize);
            if (got > 0) {
                sink.feed(std::string_view(buffer.get(), std::size_t(got)));
            } else if (got == 0) {
                if (regular && !unchanged())
                    throw LoadStop(sink.line(), "the file changed while it was read.");
                return;
            } else if (const int error = errno; error != EINTR) {
                throw LoadStop(atLine(sink, std::string("the file could not be read: ") + std::strerror(error) + "."),
                               LoadStop::Kind::Error);
            }
        }
    } catch (const std::bad_alloc&) {
        throw LoadStop(atLine(sink, "too large to load; the memory ran out."), LoadStop::Kind::Error);
    }
}

std::string DataFilePath(const std::filesystem::path& programDir)
{
    return programDir.string() + "/" + "data.txt";
}

CivTable detail::LoadCivTableAt(const std::string& path)
{
    return LoadCivTableFile(path, ReadBufferSize);
}

CivTable LoadCivTable(const std::filesystem::path& programDir)
{
    return detail::LoadCivTableAt(DataFilePath(programDir));
}

CivTable LoadCivTableFromBuffer(std::string_view bytes)
{
    detail::TableReader reader;
    reader.feed(bytes);
    return reader.finish();
}

std::filesystem::path ProgramDir()
{
    std::error_code error;
    const std::filesystem::path program = std::filesystem::canonical("/proc/self/exe", error);
    if (error)
        throw LoadStop("data.txt not found.", LoadStop::Kind::NotFound);
    return program.parent_path();
}

} // namespace civdata
