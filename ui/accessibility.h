// SPDX-License-Identifier: MIT
// What assistive tools see of the windows' own controls: the buttons'
// names, states and actions (which wait while a modal box is up), panels
// that read their controls in the order given, the abilities box as text
// named by its label, the About box as modal, and the notifications in
// which a control tells the answer of an action.
#pragma once

namespace accessibility {

// Before any control exists: from then on the controls' interfaces are
// these. Qt's own serve every other widget.
void install();

} // namespace accessibility
