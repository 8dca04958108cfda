// SPDX-License-Identifier: MIT
// The process around the window: what it must have and hold back before
// Qt starts, and how a start that cannot go on ends. The program reads
// data.txt and nothing else: it starts no other program, makes no file or
// folder, and ends a start it cannot finish with one line on stderr.
#pragma once

#include "stopline.h"

class QWidget;

namespace startup {

// Before QApplication, first thing in main: opens standard input, output
// and error on /dev/null where they are closed, before anything else opens
// a file; stops where too few file descriptors, too little stack or too
// little memory are left to start with, and holds back the memory Qt's
// start needs until holdMessages(); gives Qt's threads the one heap and a
// stack of their own size rather than one sized by the stack limit; drops
// the settings the environment gives that Qt would make no usable window
// from, each with one line on stderr; sets, inside this process only, what
// keeps Qt and its libraries from starting a session bus or making a
// runtime folder; and ignores SIGPIPE, so that a
// display that goes away ends the program with its one line. Each job is
// a unit of its own: resources, settings, bus, displayloss, messages.
void prepare();

// Right before QApplication: gives back the memory prepare() held for it.
// While QApplication starts and the main window is built, Qt's messages are
// held back: a fatal one, or a thread that cannot be started, stops the
// program with the cause in one line; the others are passed on once the
// window is up (releaseMessages), less those about the runtime folder that
// prepare() took away on purpose. For the whole run, a fatal message, or
// one that the display connection is lost, stops the program in one line
// ("the display closed"), and Qt's warning of an exception leaving an
// event handler, which the end of run() tells, is dropped.
void holdMessages();
void releaseMessages();

// Right after QApplication exists: stops where the platform has no screen
// to show a window on, and lets the accessibility bridge find a screen
// reader's bus where there is no session bus but the X root window names
// one. Throws nothing.
void afterApplication();

// Once the window is made, before it is first drawn: stops where the memory
// free cannot take drawing it at its scale.
void requireDrawingMemory(const QWidget& window);

// Whether a message box can be drawn readably; where not, its text goes to
// stderr instead.
bool canShowBox();

} // namespace startup
