// SPDX-License-Identifier: MIT
// A display that goes away, as the program starts or later: the one line
// "the display closed", never a death by SIGPIPE, Xlib's several lines or
// a crash that the loss caused.
#pragma once

#include <QString>

#include <optional>
#include <string>

namespace startup {

// Before Qt connects: ignores SIGPIPE, gives Xlib an end of the program's
// own, and turns a crash while the display's socket no longer answers into
// the line.
void endWithLostDisplay();

// Once QApplication exists: the display connection that displayLost()
// asks about.
void watchConnection();

// The end that a message of Qt's means where the display connection is
// lost, if it is.
std::optional<std::string> displayLost(const QString& text);

} // namespace startup
