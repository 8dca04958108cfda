// SPDX-License-Identifier: MIT
// No session bus or runtime folder of the process's own making, and a
// screen reader's bus found all the same where one is named.
#pragma once

namespace startup {

// Inside this process only: what keeps Qt and its libraries from starting
// a session bus or making a runtime folder.
void hideBusAndRuntimeDir();
// Whether hideBusAndRuntimeDir() took away a runtime folder Qt cannot use,
// so that Qt's words about it mean nothing.
bool runtimeDirHidden();

// Once QApplication exists: lets the accessibility bridge find a screen
// reader's bus where there is no session bus but the X root window names
// one.
void findReadersBus();

} // namespace startup
