// SPDX-License-Identifier: MIT
// Qt's messages for the whole run: held back while the start goes on, and
// those that mean the end made its one line.
#pragma once

#include <QString>

#include <string_view>

namespace startup {

// Text that the environment gave Qt, as file names are printed: control
// characters and bytes that are not UTF-8 escaped, and a backslash before
// the backslash and each of quotes.
QString escaped(const QString& text, std::string_view quotes = "\\");

} // namespace startup
