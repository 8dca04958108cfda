// Civilization data: the table read from data.txt and the rules that read it.
// Standard C++ only; the window layer sits on top of this, never the reverse.
#pragma once

#include <array>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>

namespace civdata {

constexpr int TechCount = 65;
constexpr int CivCount = 16;

// Everything data.txt gives. Texts are the file's bytes, unchanged.
struct CivTable {
    std::array<std::string, TechCount> TechNames;
    std::array<std::string, CivCount> CivNames, strStat, strSkills;
};

// Loading cannot go on; what() is the message to show the user.
class LoadStop : public std::runtime_error {
public:
    LoadStop(const std::string& message, bool notFound)
        : std::runtime_error(message), m_notFound(notFound) {}
    bool notFound() const noexcept { return m_notFound; }

private:
    bool m_notFound;
};

namespace Module1 {
// True when path names a file that can be opened for reading.
bool FileExists(const std::string& path) noexcept;
}

// Reads programDir / "data.txt"; throws LoadStop.
CivTable LoadCivTable(const std::filesystem::path& programDir);

// The same parse over bytes already in memory; throws LoadStop.
CivTable LoadCivTableFromBuffer(std::string_view bytes);

// The folder of the running program file, symlinks resolved.
std::filesystem::path ProgramDir();

std::string TechFlag(const CivTable& table, int i, int t);
bool TechShown(const CivTable& table, int i, int t);
bool CivMatches(const CivTable& table, int i, const std::array<bool, TechCount>& checked);
std::string SkillsText(const CivTable& table, int i);

} // namespace civdata
