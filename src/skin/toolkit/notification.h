// What controls report to their window.
#pragma once

#include <QString>

class QWidget;

namespace skin {

struct Notification {
    QString type;    // "click", "link", "selectchanged", "itemselect"
    QString sender;  // the control's name
    QWidget* control = nullptr;
    QString target;  // "link": the link's target
};

}  // namespace skin
