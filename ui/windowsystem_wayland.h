// SPDX-License-Identifier: MIT
// The window system's Wayland side, for windowsystem.cpp alone: what the
// windows ask of a compositor, and the box drawn inside its window.
#pragma once

class QWidget;

namespace windowsystem::wayland {

// True where the program runs as a native Wayland client.
bool active();

// Tells the compositor that the window's size is fixed, its minimum and
// maximum both its own size, while Qt itself keeps no maximum: a compositor
// that maximizes the window anyway is then obeyed until the program has
// undone it. Call whenever the window has shown; nothing where the
// compositor cannot be told.
void hintFixedSize(QWidget* window);

// Makes the box a part of its parent window, drawn over the parent's client
// area while it shows, with a veil over the rest of the window that takes
// every click, and the window's shortcuts held back.
void holdInWindow(QWidget* box);

// Centres the box over the client area of the window it is drawn in.
void centreInWindow(QWidget* box);

} // namespace windowsystem::wayland
