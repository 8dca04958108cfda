// SPDX-License-Identifier: MIT
#include "design.h"

#include "controls.h"

#include <QWidget>

#include <algorithm>
#include <numeric>
#include <vector>

namespace ui::design {
namespace {

// The row of the container named, made before the controls it holds.
std::size_t rowOf(std::span<const Control* const> table, std::string_view name)
{
    // Only a row whose index is Single can be a container, so a name shared by the members of a
    // control array never matches here.
    const auto row = std::find_if(table.begin(), table.end(),
                                  [&](const Control* c) { return c->name == name && c->index == Single; });
    Q_ASSERT(row != table.end());
    return std::size_t(row - table.begin());
}

} // namespace

QList<QWidget*> build(QWidget& window, std::span<const Control* const> table,
                      const std::function<QWidget*(std::size_t row, QWidget* container)>& make)
{
    QList<QWidget*> controls;
    controls.reserve(qsizetype(table.size()));
    for (std::size_t n = 0; n < table.size(); ++n) {
        const Control& c = *table[n];
        // The row found indexes controls, which holds only the rows made so far: a container
        // listed after its contents would be read past the end of the list.
        QWidget* container = c.parent.empty() ? &window : controls[qsizetype(rowOf(table, c.parent))];
        QWidget* control = make(n, container);
        control->setGeometry(look::toPixels(c.place));
        controls.append(control);
    }

    // Raising from the back leaves rank 0 in front.
    std::vector<std::size_t> order(table.size());
    std::iota(order.begin(), order.end(), std::size_t(0));
    // Sorts row numbers, not controls, which stays in table order. Ranks of different containers
    // mix here without harm, as raise() restacks a widget only among its siblings.
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return table[a]->rank > table[b]->rank; });
    for (std::size_t n : order)
        controls[qsizetype(n)]->raise();

    // The labels and panels, which take no focus, hold their places for
    // screen readers.
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return table[a]->tab < table[b]->tab; });
    QWidget* previous = nullptr;
    for (std::size_t n : order) {
        QWidget* control = controls[qsizetype(n)];
        // make has to set the focus policy before it returns: optBlank has tab index 0 but
        // Qt::NoFocus, so it is left out of the chain.
        if (control->focusPolicy() == Qt::NoFocus)
            continue;
        // Each call puts control right after previous, so the pairs must be linked in ascending
        // order to form one chain.
        if (previous)
            QWidget::setTabOrder(previous, control);
        previous = control;
    }
    for (QWidget* container : std::as_const(controls)) {
        auto* panel = qobject_cast<Panel*>(container);
        if (!panel)
            continue;
        QList<QWidget*> reading;
        for (std::size_t n : order) {
            // Direct children only; what a nested panel holds goes into that panel's own list.
            if (controls[qsizetype(n)]->parentWidget() == panel)
                reading.append(controls[qsizetype(n)]);
        }
        panel->setReadingOrder(reading);
    }
    return controls;
}

} // namespace ui::design
