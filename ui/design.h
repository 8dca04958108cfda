// SPDX-License-Identifier: MIT
// A window's design as one table, a row for each control: its name, its
// container, its place, its tab index and how it is stacked; and the one
// builder that makes a window's controls from it.
#pragma once

#include "look/twips.h"

#include <QList>

#include <array>
#include <functional>
#include <span>
#include <string_view>
#include <type_traits>

class QWidget;

namespace ui::design {

// The index of a control that is no member of a control array.
inline constexpr int Single = -1;
// The tab index of a control that has none, such as a line.
inline constexpr int NoTab = -1;

struct Control {
    std::string_view name;   // as the design names it
    int index;               // its member of a control array, or Single
    std::string_view parent; // the container's name; empty: the window
    look::Twips place;
    // Tab index. Where a label takes the index of the control it heads, it
    // comes just before it: ties keep the order of the table.
    int tab;
    int rank; // among its container's controls, 0 in front
};

// Makes the controls in the order of the table, each by `make` in its
// container, then puts each at its place, stacks each container's by rank,
// links those that take the focus by tab index and has each panel read its
// own in that order. Gives the controls in the order of the table.
QList<QWidget*> build(QWidget& window, std::span<const Control* const> table,
                      const std::function<QWidget*(std::size_t row, QWidget* container)>& make);

// The same for a table whose rows hold more of each control than the design.
template <class Row, std::size_t N>
QList<QWidget*> build(QWidget& window, const std::array<Row, N>& table,
                      const std::function<QWidget*(const Row& row, QWidget* container)>& make)
{
    static_assert(std::is_base_of_v<Control, Row>);
    std::array<const Control*, N> rows{};
    for (std::size_t n = 0; n < N; ++n)
        rows[n] = &table[n];
    return build(window, rows, [&](std::size_t n, QWidget* container) { return make(table[n], container); });
}

} // namespace ui::design
