// Which controls of a window the keyboard reaches, and in which order: the
// order a reader of the window's language takes them in.
#pragma once

#include <QWidget>
#include <vector>

namespace skin {

// The widget and its ancestors up to the window are shown, and each ancestor
// holds all of it: nothing of it is cut off or out of the window.
bool isShownWhole(const QWidget& widget, const QWidget& window);

// The controls Tab visits: enabled, taking keyboard focus and shown whole;
// top to bottom, and in each row left to right, or right to left when the
// window is laid out right to left. `keep` (the control that had the focus,
// even as it goes) takes its place among them when given.
std::vector<QWidget*> tabOrder(const QWidget& window, QWidget* keep = nullptr);

}  // namespace skin
