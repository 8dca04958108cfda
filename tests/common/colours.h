// SPDX-License-Identifier: MIT
// The windows' own colours as a screenshot shows them, whatever the
// desktop's colour scheme: the end-to-end tests read the windows by them,
// written down apart from the windows' own look.
#pragma once

#include <QRgb>

namespace colours {

// ---- The main window ----

inline constexpr QRgb BottomPanel = 0xFF004000; // Frame2's dark green
// The top panel's texture, and the face of a civilization not lit.
inline constexpr QRgb PaleYellow = 0xFFFFFFCC;
inline constexpr QRgb Found = 0xFFFFFF80;     // a civilization that Match found
inline constexpr QRgb Checked = 0xFFFFFF00;   // a ticked item's caption
inline constexpr QRgb Unchecked = 0xFF808000; // an unticked item's caption, olive
// The headings in the bottom panel, and the abilities box; its heading is black.
inline constexpr QRgb White = 0xFFFFFFFF;
inline constexpr QRgb Black = 0xFF000000;

// ---- The About box ----

inline constexpr QRgb AboutFace = 0xFF804040; // its background
inline constexpr QRgb Separator = 0xFFFFC080; // Line1
inline constexpr QRgb Teal = 0xFF008080;      // "Written by:"

} // namespace colours
