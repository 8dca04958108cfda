// SPDX-License-Identifier: MIT
// Built without wayland-client: a compositor is not told the fixed size.
#include "windowsystem_p.h"

namespace windowsystem::wayland {

void hintFixedSize(QWidget* /*window*/)
{ }

} // namespace windowsystem::wayland
