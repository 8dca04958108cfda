// SPDX-License-Identifier: MIT
// A folder of its own for a test or a benchmark: made empty under the
// system's temporary folder, removed with everything in it at the end.
#pragma once

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <system_error>

#include <stdlib.h>

namespace common {

class ScratchDir {
public:
    // The folder's name starts with prefix, so a leftover tells whose it is.
    explicit ScratchDir(const std::string& prefix)
    {
        std::string pattern = (std::filesystem::temp_directory_path() / (prefix + "-XXXXXX")).string();
        if (!mkdtemp(pattern.data()))
            throw std::system_error(errno, std::generic_category(), "mkdtemp " + pattern);
        m_path = pattern;
    }
    ~ScratchDir()
    {
        // A folder that a test took the permissions of is given them back,
        // so that it and what it holds can go; links are not followed.
        std::error_code error;
        for (auto entry = std::filesystem::recursive_directory_iterator(m_path, error);
             !error && entry != std::filesystem::recursive_directory_iterator(); entry.increment(error)) {
            if (entry->symlink_status().type() == std::filesystem::file_type::directory)
                std::filesystem::permissions(entry->path(), std::filesystem::perms::owner_all,
                                             std::filesystem::perm_options::add, error);
        }
        std::filesystem::remove_all(m_path, error);
    }
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;

    const std::filesystem::path& path() const { return m_path; }
    std::filesystem::path operator/(const std::filesystem::path& name) const { return m_path / name; }

    // Writes the bytes to the file name in the folder; its path.
    std::filesystem::path write(const std::filesystem::path& name, std::string_view bytes) const
    {
        std::filesystem::path file = m_path / name;
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        if (!out.write(bytes.data(), std::streamsize(bytes.size())).flush())
            throw std::system_error(errno, std::generic_category(), "write " + file.string());
        return file;
    }

private:
    std::filesystem::path m_path;
};

} // namespace common
