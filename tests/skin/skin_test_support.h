// Windows built from tiny inline layouts, recording what the toolkit reports.
#pragma once

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QWidget>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "skin/data/skin_package.h"
#include "skin/toolkit/skin_button.h"
#include "skin/toolkit/skin_window.h"

namespace skintest {

struct Recorded {
    QString type;
    QString sender;
    QString target;
    // For options: whether the option was selected when the notification came.
    std::optional<bool> selected;
};

class RecordingWindow : public skin::SkinWindow {
  public:
    using SkinWindow::SkinWindow;

    std::vector<Recorded> notes;
    std::vector<int> keys;
    int inits = 0;
    int finals = 0;
    bool allowSystemClose = true;

  protected:
    void initWindow() override { ++inits; }
    void notify(const skin::Notification& n) override {
        Recorded note{n.type, n.sender, n.target, std::nullopt};
        if (auto* option = dynamic_cast<skin::SkinOption*>(skin::asControl(n.control)))
            note.selected = option->isSelected();
        notes.push_back(note);
    }
    void onFinalMessage() override { ++finals; }
    bool handleKey(int key) override {
        keys.push_back(key);
        return SkinWindow::handleKey(key);
    }
    bool onSystemClose() override { return allowSystemClose; }
};

// A window built from "main.xml" of `files`; a failed build is a test failure.
inline std::unique_ptr<RecordingWindow> windowFrom(std::map<std::string, std::string> files) {
    auto window = std::make_unique<RecordingWindow>(skin::SkinPackage::fromFiles(std::move(files)));
    std::string error;
    if (!window->create("main.xml", &error)) ADD_FAILURE() << "create failed: " << error;
    return window;
}

inline std::unique_ptr<RecordingWindow> windowFrom(const std::string& mainXml) {
    return windowFrom(std::map<std::string, std::string>{{"main.xml", mainXml}});
}

// Where a control sits in its window.
inline QRect placeOf(const skin::SkinWindow& window, const char* name) {
    const skin::SkinControl* control = window.control(name);
    if (!control) {
        ADD_FAILURE() << "no control " << name;
        return {};
    }
    const QWidget* widget = control->widget();
    return QRect(widget->mapTo(&window, QPoint(0, 0)), widget->size());
}

// Runs the event loop until `done` holds or five seconds pass.
inline bool processUntil(const std::function<bool()>& done) {
    QDeadlineTimer deadline(5000);
    while (!done() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    return done();
}

}  // namespace skintest

inline void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}

inline std::ostream& operator<<(std::ostream& out, const QRect& r) {
    return out << "QRect(" << r.x() << "," << r.y() << " " << r.width() << "x" << r.height() << ")";
}
