// SPDX-License-Identifier: MIT
// The address a private D-Bus daemon of a test or a benchmark listens on.
#pragma once

#include <filesystem>
#include <string>

namespace common {

// A socket in dir, with the path escaped as D-Bus addresses ask: every byte
// but [-0-9A-Za-z_/.*] as %XX, so that a space, a + or a letter beyond ASCII
// in TMPDIR still makes an address the daemon takes.
inline std::string busListenAddress(const std::filesystem::path& dir)
{
    static constexpr char Hex[] = "0123456789ABCDEF";
    std::string address = "unix:dir=";
    for (const unsigned char c : dir.string()) {
        const bool plain = (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '-'
            || c == '_' || c == '/' || c == '.' || c == '*';
        if (plain) {
            address += char(c);
        } else {
            address += '%';
            address += Hex[c >> 4];
            address += Hex[c & 0xF];
        }
    }
    return address;
}

} // namespace common
