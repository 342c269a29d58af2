// What controls report to their window, and the window's private messages.
#pragma once

#include <QString>
#include <QtGlobal>

class QWidget;

namespace skin {

struct Notification {
    QString type;    // "click", "link", "selectchanged", "itemselect"
    QString sender;  // the control's name
    QWidget* control = nullptr;
    QString target;  // "link": the link's target
};

// The first private window message; the window's own ones are kWmUser + n.
inline constexpr int kWmUser = 0x0400;

struct WindowMessage {
    int id = 0;
    qintptr wParam = 0;
    qintptr lParam = 0;
};

}  // namespace skin
