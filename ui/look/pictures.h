// SPDX-License-Identifier: MIT
// The pictures both windows show, built into the program as raw pixels.
#pragma once

#include <QIcon>
#include <QPixmap>
#include <QSize>

namespace look {

QIcon windowIcon();
QPixmap texture(QSize shown); // the part a panel of that size shows
QPixmap logo();

} // namespace look
