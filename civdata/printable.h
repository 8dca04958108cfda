// SPDX-License-Identifier: MIT
// Texts from data.txt or a file's name made safe to print: nothing in them
// can move a terminal's cursor, change its colours or title, split a line
// or reorder the text around it.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace civdata {

// Whether c is a bidi or other format control (the invisible characters
// that change how text around them is shown, U+202E among them), or a line
// or paragraph separator.
bool isFormatControl(char32_t c);

// The code point of the UTF-8 sequence of length bytes (from
// utf8SequenceLength) that text begins with.
char32_t utf8CodePoint(std::string_view text, std::size_t length);

// Appends code point c to out in UTF-8.
void appendUtf8(std::string& out, char32_t c);

// text with control characters and bytes that are not UTF-8 written as \xNN,
// a byte each, and format controls as \uNNNN (\UNNNNNNNN past U+FFFF); every
// character of `also` (ASCII: the quote around a text, the backslash) gets a
// backslash before it. Cut after maxCharacters characters, with "...".
std::string printable(std::string_view text, std::string_view also = {},
                      std::size_t maxCharacters = std::string_view::npos);

} // namespace civdata
