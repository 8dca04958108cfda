// SPDX-License-Identifier: MIT
#include "civdata.h"
#include "reader.h"

#include <algorithm>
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

// Why what fd is may not be read as a data file, as an error number; 0
// where it may: a regular file or a stream. A device need never end
// (/dev/zero); of the devices only the null device, which ends at once, is
// read, and as standard input a terminal, whose user types the end, and a
// socket too.
int refusal(const struct stat& info, int fd, bool standardInput) noexcept
{
    if (S_ISDIR(info.st_mode))
        return EISDIR;
    if (S_ISREG(info.st_mode) || S_ISFIFO(info.st_mode) || (standardInput && S_ISSOCK(info.st_mode)))
        return 0;
    struct stat null { };
    if (S_ISCHR(info.st_mode)
        && ((::stat("/dev/null", &null) == 0 && S_ISCHR(null.st_mode) && info.st_rdev == null.st_rdev)
            || (standardInput && ::isatty(fd))))
        return 0;
    return ENODEV;
}

// The one open of a file to read. Without O_NONBLOCK, opening a named pipe
// waits until some writer comes; with it the open returns at once, and
// reads are made to wait again afterwards, so a stream is read to its end.
// Closed, and so false, for what cannot be read as a data file (refusal).
// error tells why it is closed.
Descriptor openForReading(const std::string& path, int& error) noexcept
{
    Descriptor file(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    struct stat info { };
    if (!file || ::fstat(file.get(), &info) != 0) {
        error = errno;
        return Descriptor(-1);
    }
    if ((error = refusal(info, file.get(), false)) != 0)
        return Descriptor(-1);
    const int flags = ::fcntl(file.get(), F_GETFL);
    if (flags < 0 || ::fcntl(file.get(), F_SETFL, flags & ~O_NONBLOCK) != 0) {
        error = errno;
        return Descriptor(-1);
    }
    return file;
}

} // namespace

namespace detail {

void TableReader::endOfBytes()
{
    m_lines.finish(*this);
    if (m_line == 1)
        stop("the file is empty; its first line should hold the technology names.");
}

CivTable TableReader::finish()
{
    endOfBytes();
    return takeTable();
}

void TableReader::text(const char* begin, const char* end, bool lineEnds)
{
    if (m_line == 1)
        takeHeader(begin, end);
    else
        takeCivilization(begin, end, lineEnds);
}

void TableReader::keep(std::string& text, const char* begin, const char* end)
{
    if (m_keep == std::string::npos)
        append(text, begin, end);
    else if (text.size() < m_keep)
        append(text, begin, begin + std::min<std::ptrdiff_t>(end - begin, std::ptrdiff_t(m_keep - text.size())));
}

void TableReader::takeHeader(const char* begin, const char* end)
{
    if (m_tech > HeaderCommas)
        return; // read on past the stop: the names after the 65th are not taken
    for (;;) {
        const char* comma = findByte(begin, end, ',');
        keep(m_table.TechNames[m_tech], begin, comma);
        tell(m_tech, begin, comma);
        if (comma == end)
            return;
        tellComma(m_tech);
        if (++m_tech > HeaderCommas) {
            stop("more than 65 technology names (65 or more commas; 64 separate the 65 names).");
            return;
        }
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
        tell(NameField, begin, comma);
        if (comma == end) {
            if (!lineEnds && (k < CivCount || m_readOn))
                keep(name(k), begin, end);
            return;
        }
        tellComma(NameField);
        if (k >= CivCount)
            stop("more than 16 civilization lines (only 16 fit).");
        keep(name(k), begin, comma);
        m_field = Field::Flags;
        begin = comma + 1;
    }
    if (m_field == Field::Flags) {
        const char* flags = begin;
        for (;;) {
            const char* comma = findByte(begin, end, ',');
            tell(1 + m_commas, begin, comma);
            if (comma == end) {
                if (!lineEnds)
                    keep(stat(k), flags, end);
                return;
            }
            tellComma(1 + m_commas);
            begin = comma + 1;
            if (++m_commas == FlagCommas) {
                keep(stat(k), flags, comma);
                m_field = Field::Skills;
                break;
            }
        }
    }
    keep(skills(k), begin, end);
    tell(SkillsField, begin, end);
}

void TableReader::endLine(LineEnd how)
{
    if (m_line >= 2) {
        const std::size_t k = m_line - 2;
        if (m_field == Field::Name && (k < CivCount || m_readOn))
            drop(name(k));
        else if (m_field == Field::Flags)
            drop(stat(k));
    }
    ++m_line;
    m_field = Field::Name;
    m_commas = 0;
    if (m_watcher)
        m_watcher->lineEnded(how);
}

void TableReader::clearSpare()
{
    m_spare.name.clear();
    m_spare.stat.clear();
    m_spare.skills.clear();
}

void TableReader::stop(const std::string& cause)
{
    if (!m_readOn)
        throw LoadStop(m_line, cause);
    if (!m_stopped)
        m_stopped.emplace(m_line, cause);
}

CivTable loadCivTableFile(const DataFile& file, std::size_t bufferSize)
{
    TableReader reader;
    readDataFile(file, reader, bufferSize);
    return reader.finish();
}

} // namespace detail

namespace Module1 {

bool FileExists(const std::string& path) noexcept
{
    int error = 0;
    return bool(openForReading(path, error));
}

} // namespace Module1

void readDataFile(const DataFile& file, ByteSink& sink, std::size_t bufferSize)
{
    int error = 0;
    const Descriptor opened = file.isStandardInput() ? Descriptor(-1) : openForReading(file.path(), error);
    const int fd = file.isStandardInput() ? STDIN_FILENO : opened.get();
    // A file cut short or written to while it is read would load as part
    // old, part new: its size and time at the end must be those at the open.
    struct stat atOpen { };
    if (fd >= 0 && ::fstat(fd, &atOpen) != 0)
        error = errno;
    else if (fd >= 0)
        error = refusal(atOpen, fd, file.isStandardInput());
    if (fd < 0 || error != 0)
        throw LoadStop("data.txt not found.", LoadStop::Kind::NotFound, error);
    const bool regular = S_ISREG(atOpen.st_mode);
    const auto unchanged = [&] {
        struct stat now { };
        return ::fstat(fd, &now) == 0 && now.st_size == atOpen.st_size && now.st_mtim.tv_sec == atOpen.st_mtim.tv_sec
            && now.st_mtim.tv_nsec == atOpen.st_mtim.tv_nsec;
    };
    // Memory too short for the buffer is no fault of the file's.
    const std::unique_ptr<char[]> buffer(new char[bufferSize]);
    try {
        for (;;) {
            const ssize_t got = ::read(fd, buffer.get(), bufferSize);
            if (got > 0) {
                sink.feed(std::string_view(buffer.get(), std::size_t(got)));
            } else if (got == 0) {
                if (regular && !unchanged())
                    throw LoadStop(sink.line(), "the file changed while it was read.");
                return;
            } else if (error = errno; error != EINTR) {
                throw LoadStop(sink.line(), std::string("the file could not be read: ") + std::strerror(error) + ".",
                               error);
            }
        }
    } catch (const std::bad_alloc&) {
        throw LoadStop(sink.line(), "too large to load; the memory ran out.", ENOMEM);
    }
}

std::string dataFilePath(const std::filesystem::path& programDir)
{
    return programDir.string() + "/" + "data.txt";
}

namespace {

// Where the links at path lead, through every folder: the file itself. As
// it is where nothing can be followed, or the links go round.
std::string followLinks(const std::string& path)
{
    namespace fs = std::filesystem;
    constexpr int MostLinks = 40; // as the system follows them
    fs::path at = path;
    std::error_code error;
    for (int links = 0; fs::is_symlink(fs::symlink_status(at, error)); ++links) {
        const fs::path target = fs::read_symlink(at, error);
        if (error || links == MostLinks)
            return path;
        at = at.parent_path() / target; // a whole path as target replaces it
    }
    const fs::path real = fs::weakly_canonical(at, error);
    return error ? at.string() : real.string();
}

} // namespace

DataFile DataFile::fromArgument(std::string_view argument)
{
    if (argument == "-")
        return {{}, "(standard input)", true};
    return DataFile(std::string(argument));
}

DataFile DataFile::beside(const std::filesystem::path& programDir)
{
    std::string path = dataFilePath(programDir);
    std::string name = followLinks(path);
    return {std::move(path), std::move(name), false};
}

CivTable LoadCivTable(const DataFile& file)
{
    return detail::loadCivTableFile(file, ReadBufferSize);
}

CivTable LoadCivTable(const std::filesystem::path& programDir)
{
    return LoadCivTable(DataFile(dataFilePath(programDir)));
}

CivTable loadCivTableFromBuffer(std::string_view bytes)
{
    detail::TableReader reader;
    reader.feed(bytes);
    return reader.finish();
}

std::filesystem::path programDir()
{
    std::error_code error;
    const std::filesystem::path program = std::filesystem::canonical("/proc/self/exe", error);
    if (error)
        throw LoadStop("data.txt not found.", LoadStop::Kind::NotFound, error.value() ? error.value() : ENOENT);
    return program.parent_path();
}

std::string stopCause(const LoadStop& stop)
{
    return stop.error() ? errorCause(stop.error()) : stop.cause();
}

std::string errorCause(int error)
{
    switch (error) {
    case ENOENT:
        return "no such file";
    case EACCES:
    case EPERM:
        return "permission denied";
    case ELOOP:
        return "a loop of symbolic links";
    case ENOTDIR:
        return "a part of the path is not a folder";
    case EISDIR:
        return "a folder, not a file";
    case ENXIO:
    case ENODEV:
    case EOPNOTSUPP:
        return "not a regular file or stream";
    case ENAMETOOLONG:
        return "the name is too long";
    case EMFILE:
    case ENFILE:
        return "too many open files";
    case ENOMEM:
        return "out of memory";
    default: {
        std::string cause = std::strerror(error);
        if (!cause.empty() && cause.front() >= 'A' && cause.front() <= 'Z')
            cause.front() = char(cause.front() - 'A' + 'a');
        return cause;
    }
    }
}

} // namespace civdata
