// SPDX-License-Identifier: MIT
// Texts from data.txt reach the window as civdata decides to show them, in
// UTF-8 (civdata/shown.h); this turns them into Qt's strings.
#pragma once

#include <QString>
#include <string_view>

namespace ui {

inline QString fromUtf8(std::string_view utf8)
{
    return QString::fromUtf8(utf8.data(), qsizetype(utf8.size()));
}

} // namespace ui
