/*
 * Works out the keyboard order of a window's controls from where they lie, not from how they are
 * nested. Positions are mapped to window coordinates, so that widgets with different parents can
 * be compared. tabOrder filters the widgets, sorts them by top edge, gathers them into rows and
 * then sorts each row in reading direction.
 */
#include "skin/toolkit/reading_order.h"

#include <algorithm>

#include "skin/toolkit/skin_control.h"

namespace skin {
namespace {

QRect placeIn(const QWidget& widget, const QWidget& window) {
    return QRect(widget.mapTo(&window, QPoint(0, 0)), widget.size());
}

struct Row {
    int top = 0;
    int bottom = 0;
    std::vector<QWidget*> members;
};

}  // namespace

bool isShownWhole(const QWidget& widget, const QWidget& window) {
    if (!widget.isVisibleTo(&window) || widget.size().isEmpty()) return false;
    const QRect place = placeIn(widget, window);
    // Climbs until it meets the window; a widget that does not descend from it runs out of parents
    // and counts as not shown.
    for (const QWidget* ancestor = widget.parentWidget(); ancestor;
         ancestor = ancestor->parentWidget()) {
        const QRect room = ancestor == &window ? window.rect() : placeIn(*ancestor, window);
        if (!room.contains(place)) return false;
        if (ancestor == &window) return true;
    }
    return false;
}

std::vector<QWidget*> tabOrder(const QWidget& window, QWidget* keep) {
    std::vector<QWidget*> reachable;
    for (QWidget* widget : window.findChildren<QWidget*>()) {
        const bool reaches = asControl(widget) && (widget->focusPolicy() & Qt::TabFocus) &&
                             widget->isEnabled() && isShownWhole(*widget, window);
        // `keep` skips the tests but must still be a descendant of the window to be found.
        if (reaches || widget == keep) reachable.push_back(widget);
    }
    // The grouping below compares with the last row alone, so it needs the widgets from top to
    // bottom.
    std::stable_sort(reachable.begin(), reachable.end(), [&window](QWidget* a, QWidget* b) {
        return placeIn(*a, window).top() < placeIn(*b, window).top();
    });
    // Controls whose middle lies within a row's height share that row.
    std::vector<Row> rows;
    for (QWidget* widget : reachable) {
        const QRect place = placeIn(*widget, window);
        const int middle = place.center().y();
        // With a row spanning 10 to 29, a control from 20 to 29 has its middle at 24 and joins;
        // one from 25 to 44 has it at 34 and starts a new row. A taller member then extends the
        // row's bottom.
        if (rows.empty() || middle > rows.back().bottom) {
            rows.push_back({place.top(), place.bottom(), {}});
        }
        rows.back().bottom = std::max(rows.back().bottom, place.bottom());
        rows.back().members.push_back(widget);
    }
    const bool rightToLeft = window.layoutDirection() == Qt::RightToLeft;
    std::vector<QWidget*> order;
    for (Row& row : rows) {
        std::stable_sort(row.members.begin(), row.members.end(),
                         [&window, rightToLeft](QWidget* a, QWidget* b) {
                             const QRect first = placeIn(*a, window);
                             const QRect second = placeIn(*b, window);
                             return rightToLeft ? first.right() > second.right()
                                                : first.left() < second.left();
                         });
        order.insert(order.end(), row.members.begin(), row.members.end());
    }
    return order;
}

}  // namespace skin
