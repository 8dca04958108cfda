// SPDX-License-Identifier: MIT
// Inside the window system, for its own files alone: what each platform's
// side gives windowsystem.cpp, and the placing that the sides share with it.
// The build chooses each side once: the platform's file where its library
// is found, else its _dummy file, whose calls do nothing.
#pragma once

#include <QMargins>
#include <QPoint>
#include <QtCore/qnamespace.h>

class QWidget;

namespace windowsystem {

// Places the client area, not the frame: window managers differ in how they
// read a frame's position, and most keep a client's where asked. Where one
// puts it elsewhere by the same amount each time, shift says by how much.
void placeCentred(QWidget* window, QMargins frame, QPoint shift = {});

} // namespace windowsystem

// What the windows ask of an X11 window manager through the hints that Qt
// has no flags for: windowsystem_x11.cpp, on xcb.
namespace windowsystem::x11 {

// Centres the window on its screen, frame included, and again each time the
// window manager tells a new frame, unless the window was moved meanwhile.
// False where the program does not run on X11.
bool centreOnScreen(QWidget* window);

// Keeps a window of fixed size (its minimum) at its size, whatever a window
// manager does, offers no resizing or maximizing, and asks each of the
// refused states away that the manager gives it.
void keepSize(QWidget* window, Qt::WindowStates refused);

// Puts the hints of a box without title bar onto its unmapped window.
void markAsBox(QWidget* box);

// Keeps a modal box in sight above its parent while it shows, whatever the
// window manager does to it, and gives the parent the keyboard back once it
// hides. Call once; nothing where the program does not run on X11.
void keepBoxInSight(QWidget* box);

} // namespace windowsystem::x11

// What the windows ask of a Wayland compositor, and the box drawn inside
// its window: windowsystem_wayland.cpp, on Qt alone, and the size told
// through wayland-client in windowsystem_wayland_hints.cpp.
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
