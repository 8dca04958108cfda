// Turns the bytes of data.txt into text for the screen.
#pragma once

#include <QString>
#include <cstddef>
#include <string_view>

namespace ui {

// UTF-8 where the bytes are valid UTF-8, otherwise Windows-1252.
QString DisplayText(std::string_view bytes);

// The same for a control that can show only the start of a text: bytes
// longer than maxBytes give their first maxBytes, judged as the start of a
// text, so a UTF-8 character cut at the end is left out, not a fault.
QString DisplayStart(std::string_view bytes, std::size_t maxBytes);

} // namespace ui
