// SPDX-License-Identifier: MIT
// The style both windows are drawn in.
#pragma once

class QApplication;

namespace look {

// Fusion everywhere, so the colours set by palette look the same on every
// desktop, with a dotted focus outline; and the window icon.
void applyApplicationLook(QApplication& app);

} // namespace look
