// Turns the bytes of data.txt into text for the screen.
#pragma once

#include <QString>
#include <string_view>

namespace ui {

// UTF-8 where the bytes are valid UTF-8, otherwise Windows-1252.
QString DisplayText(std::string_view bytes);

} // namespace ui
