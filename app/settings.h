// SPDX-License-Identifier: MIT
// The settings of the environment that Qt would make no usable window
// from: each is dropped with one line that says so.
#pragma once

#include <optional>
#include <string>

namespace startup {

struct BadSetting {
    std::string name;  // QT_SCALE_FACTOR
    std::string value; // as it was set
    std::string rule;  // what a usable value is
};
// The first such setting in this environment, if any.
std::optional<BadSetting> findBadSetting();

// Unsets each, with "velmora-civs: ignoring NAME=VALUE: RULE" on stderr.
void dropBadSettings();

} // namespace startup
