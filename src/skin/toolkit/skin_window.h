// A frameless window built from a layout of the skin package, with hooks for
// its start, its controls' notifications, timers, keys and the system close
// command, a modal loop, and the one way other threads reach its widgets.
// Tab moves through its controls in reading order; a ring shows the focus
// while the keyboard is in use.
#pragma once

#include <QAccessible>
#include <QColor>
#include <QHash>
#include <QWidget>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "skin/data/skin_package.h"
#include "skin/toolkit/font_table.h"
#include "skin/toolkit/image_cache.h"
#include "skin/toolkit/notification.h"

class QEventLoop;
class QTimer;

namespace skin {

class FocusRing;
class SkinControl;

struct Theme {
    FontTable fonts;
    int defaultFont = 0;
    QColor linkColor = QColor(0x28, 0xBF, 0x74);
    QColor linkHoverColor = QColor(0xE1, 0x84, 0x07);
};

class SkinWindow : public QWidget {
  public:
    explicit SkinWindow(std::shared_ptr<const SkinPackage> package);
    ~SkinWindow() override;

    // Builds the window from `layoutFile` and runs initWindow(). False, with
    // the reason in `error` (also logged), when the layout cannot be built;
    // the window then stays empty.
    bool create(const std::string& layoutFile, std::string* error = nullptr);

    // Controls by name; null when the skin has none of that name.
    SkinControl* control(const QString& name) const;
    template <typename T>
    T* find(const QString& name) const {
        return dynamic_cast<T*>(control(name));
    }
    QString controlText(const QString& name) const;
    void setControlText(const QString& name, const QString& text);
    bool isControlVisible(const QString& name) const;
    void setControlVisible(const QString& name, bool visible);
    void setControlEnabled(const QString& name, bool enabled);
    void setControlBackground(const QString& name, const QString& image);
    void setControlFixedWidth(const QString& name, int width);
    void setControlFixedHeight(const QString& name, int height);
    // Text colour of disabled controls whose skin names none.
    void setDisabledTextColor(const QColor& colour);
    // Tab layouts: the selected page; -1 when there is no such tab layout.
    int selectedTab(const QString& name) const;
    bool selectTab(const QString& name, int index);

    ImageCache& images() { return m_images; }
    const Theme& theme() const { return m_theme; }
    QFont defaultFont() const { return fontAt(m_theme.fonts, m_theme.defaultFont); }
    const SkinPackage& package() const { return *m_package; }

    enum class Delivery {
        Queued,  // runs later, after everything queued before it
        Waited,  // the caller waits until it has run
    };
    // Runs `work` on the window's thread. From another thread, queued and
    // waited work runs in call order. On the window's thread, waited work
    // runs at once, ahead of work still queued. A thread that waits must not
    // be one the window's thread waits for, or neither goes on.
    void onUiThread(std::function<void()> work, Delivery delivery = Delivery::Queued);
    // Starts or restarts timer `id`; onTimer(id) runs every `milliseconds`.
    void startSkinTimer(int id, int milliseconds);
    void stopSkinTimer(int id);

    // Shows the window centred over `owner` (or its screen) and runs a modal
    // loop until closeWindow(); other windows take no input meanwhile.
    int showModal(QWidget* owner = nullptr);
    // The control that has the focus when the window first shows.
    void setFocusOnShow(const QString& control) { m_focusOnShow = control; }
    // Closes the window: ends its modal loop with `code`, then onFinalMessage().
    void closeWindow(int code = 0);
    // Centres over a visible owner, else on the owner's (or this window's) screen.
    void centerOver(QWidget* owner);
    // The window's one size, sent as its minimum and maximum so that tiling
    // window managers keep it; a shown window that grows stays on its screen.
    void setSkinSize(const QSize& size);

    // Controls report here; notify() receives what they raise.
    void dispatch(const Notification& notification);

    // Gives a control the focus as the keyboard would, ring included when the
    // keyboard is in use; false when it cannot take it (missing, hidden,
    // disabled or cut off).
    bool focusControl(const QString& name);
    // The control the ring is drawn around; null while none is.
    QWidget* ringedControl() const;

    // What assistive technology takes the window for: a frame, a dialog, an
    // alert.
    QAccessible::Role accessibleRole() const { return m_accessibleRole; }
    void setAccessibleRole(QAccessible::Role role) { m_accessibleRole = role; }

  protected:
    virtual void initWindow() {}
    virtual void notify(const Notification&) {}
    virtual void onTimer(int) {}
    // The window has closed for good.
    virtual void onFinalMessage() {}
    // Enter and Escape; true when handled. Escape is handled (and ignored) by
    // default, so it never closes a window.
    virtual bool handleKey(int key);
    // The system close command (Alt+F4, the window manager); true lets the
    // window close.
    virtual bool onSystemClose() { return true; }

    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool event(QEvent* event) override;
    bool focusNextPrevChild(bool next) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    friend class SkinBuilder;

    // Every control tells the window about focus, keys and the mouse.
    void watchControls();
    void updateFocusRing();
    void noteKeyPress(const QKeyEvent& event);
    void notePointerInput();

    std::shared_ptr<const SkinPackage> m_package;
    ImageCache m_images;
    Theme m_theme;
    QWidget* m_root = nullptr;
    QHash<QString, SkinControl*> m_controls;
    QRect m_caption;
    QString m_backgroundImage;
    QColor m_backgroundColor;
    int m_cornerRadius = 0;
    std::map<int, QTimer*> m_timers;
    QEventLoop* m_modalLoop = nullptr;
    FocusRing* m_focusRing = nullptr;
    QString m_focusOnShow;
    QAccessible::Role m_accessibleRole = QAccessible::Window;
    bool m_closed = false;
    // The user's last input here: keys ring the focus, the mouse does not.
    bool m_keyboardInUse = false;
    int m_closeCode = 0;
};

}  // namespace skin
