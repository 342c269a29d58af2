/*
 * Builds a frameless window from a layout, then runs its focus ring, timers, modal loop and
 * closing. The ring and the event filters exist only once create() has built the layout. Key and
 * mouse events, seen by the filter on the controls or by the window itself, set m_keyboardInUse,
 * and updateFocusRing() combines that flag with the focused control to show or hide the ring.
 * showModal() and closeWindow() share m_closed, m_closeCode and m_modalLoop, so the first close
 * decides the result. Work from other threads comes in through onUiThread().
 */
#include "skin/toolkit/skin_window.h"

#include <easylogging++.h>

#include <QCloseEvent>
#include <QEventLoop>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMetaObject>
#include <QPainter>
#include <QScreen>
#include <QThread>
#include <QTimer>
#include <QWindow>
#include <algorithm>

#include "skin/data/layout_document.h"
#include "skin/toolkit/focus_ring.h"
#include "skin/toolkit/reading_order.h"
#include "skin/toolkit/skin_accessible.h"
#include "skin/toolkit/skin_builder.h"
#include "skin/toolkit/skin_container.h"
#include "skin/toolkit/skin_control.h"
#include "skin/toolkit/window_placement.h"

namespace skin {

// m_images is built from the member because the parameter has been moved from by then; this relies
// on m_package being declared before m_images in the class.
SkinWindow::SkinWindow(std::shared_ptr<const SkinPackage> package)
    : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint),
      m_package(std::move(package)),
      m_images(m_package) {
    installAccessibility();
    // Set before create() builds any control. The ratio is taken once, from the primary screen.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        m_images.setDevicePixelRatio(screen->devicePixelRatio());
}

// Child widgets and timers are deleted by QWidget's destructor, after this class's own members,
// such as the control table and the image cache, have gone.
SkinWindow::~SkinWindow() = default;

bool SkinWindow::create(const std::string& layoutFile, std::string* error) {
    std::string reason;
    auto layout = loadLayout(*m_package, layoutFile, reason);
    bool built = false;
    if (layout) built = SkinBuilder(*this).build(*layout, reason);
    if (!built) {
        LOG(INFO) << " Skin window " << layoutFile << " not created: " << reason;
        // The table holds plain pointers to the controls, so it is emptied before the widgets are
        // deleted. Deleting the direct children takes everything nested in them along.
        m_controls.clear();
        qDeleteAll(findChildren<QWidget*>(Qt::FindDirectChildrenOnly));
        m_root = nullptr;
        if (error) *error = reason;
        return false;
    }
    m_root->setGeometry(rect());
    // Ring and filters come after the build, when the controls exist, and before initWindow(), so
    // that a subclass can already call focusControl() there.
    m_focusRing = new FocusRing(this, m_theme.linkColor);
    watchControls();
    initWindow();
    return true;
}

// Runs once, from create(); a control added to the window later gets no filter from here.
void SkinWindow::watchControls() {
    for (QWidget* widget : findChildren<QWidget*>()) {
        if (asControl(widget)) widget->installEventFilter(this);
    }
}

bool SkinWindow::focusControl(const QString& name) {
    const SkinControl* found = control(name);
    if (!found) return false;
    QWidget* widget = found->widget();
    // The same list that Tab walks decides what may take the focus, so code cannot put it where
    // the keyboard could not.
    const std::vector<QWidget*> reachable = tabOrder(*this);
    if (std::find(reachable.begin(), reachable.end(), widget) == reachable.end()) return false;
    widget->setFocus(Qt::OtherFocusReason);
    updateFocusRing();
    return true;
}

QWidget* SkinWindow::ringedControl() const {
    return m_focusRing && !m_focusRing->isHidden() ? m_focusRing->target() : nullptr;
}

void SkinWindow::updateFocusRing() {
    if (!m_focusRing) return;
    QWidget* focused = focusWidget();
    // focusWidget() still names a control while the window is inactive, so the ring does not
    // depend on activation. A control that is partly cut off gets no ring.
    const bool shown = m_keyboardInUse && focused && asControl(focused) &&
                       isShownWhole(*focused, *this);
    m_focusRing->follow(shown ? focused : nullptr);
}

// Tab and Shift+Tab: the next or previous control in reading order, round
// the window; what is hidden, disabled or cut off is never reached.
// A control that is going (hidden with the focus) hands it on from where it
// stood.
bool SkinWindow::focusNextPrevChild(bool next) {
    QWidget* current = focusWidget();
    std::vector<QWidget*> order = tabOrder(*this, current);
    const auto at = std::find(order.begin(), order.end(), current);
    // With A B C D and the focus on C the list becomes C D A B: the next control is order[1], D,
    // and the previous one is order.back(), B. Without a current control in the list, next takes
    // the first and previous the last.
    if (at != order.end()) std::rotate(order.begin(), at, order.end());
    // From here on the current control (if any) leads the list.
    const bool leads = at != order.end();
    const std::size_t others = order.size() - (leads ? 1 : 0);
    // With nowhere else to go the focus stays, and the key still counts as used.
    if (others == 0) return true;
    QWidget* target = next ? order[leads ? 1 : 0] : order.back();
    target->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    updateFocusRing();
    return true;
}

// Only watches: the event goes on to the control afterwards. A key or press the control ignores
// climbs through its parents and may be noted several times, which changes nothing.
bool SkinWindow::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
        case QEvent::KeyPress:
            noteKeyPress(*static_cast<QKeyEvent*>(event));
            break;
        case QEvent::MouseButtonPress:
            notePointerInput();
            break;
        case QEvent::FocusIn:
        case QEvent::FocusOut:
            updateFocusRing();
            break;
        case QEvent::Hide:
        case QEvent::Show:
        case QEvent::Move:
        case QEvent::Resize:
            // The ring follows its control where it goes, also when a
            // container around it moves.
            if (QWidget* focused = focusWidget();
                focused && watched->isWidgetType() &&
                (watched == focused || static_cast<QWidget*>(watched)->isAncestorOf(focused)))
                updateFocusRing();
            break;
        default:
            break;
    }
    return QWidget::eventFilter(watched, event);
}

SkinControl* SkinWindow::control(const QString& name) const {
    return m_controls.value(name);
}

QString SkinWindow::controlText(const QString& name) const {
    const SkinControl* found = control(name);
    return found ? found->text() : QString();
}

void SkinWindow::setControlText(const QString& name, const QString& text) {
    if (SkinControl* found = control(name)) found->setText(text);
}

// Reads the control's own hidden flag. A control inside a hidden container, or in a window not yet
// shown, can still count as visible.
bool SkinWindow::isControlVisible(const QString& name) const {
    const SkinControl* found = control(name);
    return found && !found->widget()->isHidden();
}

void SkinWindow::setControlVisible(const QString& name, bool visible) {
    if (SkinControl* found = control(name)) found->widget()->setVisible(visible);
}

void SkinWindow::setControlEnabled(const QString& name, bool enabled) {
    if (SkinControl* found = control(name)) found->widget()->setEnabled(enabled);
}

void SkinWindow::setControlBackground(const QString& name, const QString& image) {
    if (SkinControl* found = control(name)) found->setBackgroundImage(image);
}

void SkinWindow::setControlFixedWidth(const QString& name, int width) {
    if (SkinControl* found = control(name)) found->setFixedWidthHint(width);
}

void SkinWindow::setControlFixedHeight(const QString& name, int height) {
    if (SkinControl* found = control(name)) found->setFixedHeightHint(height);
}

void SkinWindow::setDisabledTextColor(const QColor& colour) {
    for (SkinControl* found : std::as_const(m_controls)) found->useDefaultDisabledTextColor(colour);
}

int SkinWindow::selectedTab(const QString& name) const {
    const auto* tab = find<SkinTabLayout>(name);
    return tab ? tab->currentIndex() : -1;
}

bool SkinWindow::selectTab(const QString& name, int index) {
    auto* tab = find<SkinTabLayout>(name);
    return tab && tab->selectItem(index);
}

// Queued calls of both kinds share the window's one event queue, so they
// run in the order they were made.
void SkinWindow::onUiThread(std::function<void()> work, Delivery delivery) {
    // A blocking queued call to the caller's own thread would deadlock, so waited work runs
    // directly here. Queued work goes through the event queue even on this thread.
    if (delivery == Delivery::Waited && QThread::currentThread() == thread()) {
        work();
        return;
    }
    // The window is the context object, so calls still queued when it is destroyed are dropped.
    QMetaObject::invokeMethod(
        this, std::move(work),
        delivery == Delivery::Waited ? Qt::BlockingQueuedConnection : Qt::QueuedConnection);
}

void SkinWindow::startSkinTimer(int id, int milliseconds) {
    // A new id starts as a null entry. The reference stores the new timer in the map, so a later
    // start reuses it and does not connect onTimer() a second time.
    QTimer*& timer = m_timers[id];
    if (!timer) {
        timer = new QTimer(this);
        QObject::connect(timer, &QTimer::timeout, this, [this, id] { onTimer(id); });
    }
    timer->start(milliseconds);
}

void SkinWindow::stopSkinTimer(int id) {
    if (const auto found = m_timers.find(id); found != m_timers.end()) found->second->stop();
}

void SkinWindow::centerOver(QWidget* owner) {
    QRect area;
    if (owner && owner->isVisible()) {
        area = owner->frameGeometry();
    } else if (const QScreen* screen = (owner ? owner : this)->screen()) {
        area = screen->availableGeometry();
    }
    // An 800x600 owner at (0, 0) has its centre at (399, 299), so a 400x300 window goes to (199,
    // 149). Without an area the window stays where it is.
    if (!area.isEmpty()) move(area.center() - QPoint(width() / 2, height() / 2));
}

void SkinWindow::setSkinSize(const QSize& size) {
    // The size changes first, because keepOnScreen() measures the window as it then stands.
    setFixedSize(size);
    if (isVisible()) keepOnScreen(*this);
}

// A box opened from the keyboard rings its focus at once; the owner takes
// back the user's last input when it closes.
int SkinWindow::showModal(QWidget* owner) {
    auto* skinOwner = dynamic_cast<SkinWindow*>(owner);
    if (skinOwner) m_keyboardInUse = skinOwner->m_keyboardInUse;
    // Modality has to be set before show(); Qt ignores a change on a visible window until it is
    // hidden and shown again.
    setWindowModality(Qt::ApplicationModal);
    centerOver(owner);
    // Cleared so that a window closed earlier can be shown again.
    m_closed = false;
    show();
    activateWindow();
    int code = m_closeCode;
    // The window may already have closed while it was being shown. closeWindow() then found no
    // loop to end, and starting one now would wait for a close that has already happened;
    // m_closeCode carries the result instead.
    if (!m_closed) {
        QEventLoop loop;
        m_modalLoop = &loop;
        code = loop.exec(QEventLoop::DialogExec);
        m_modalLoop = nullptr;
    }
    if (skinOwner) {
        skinOwner->m_keyboardInUse = m_keyboardInUse;
        skinOwner->updateFocusRing();
    }
    return code;
}

void SkinWindow::closeWindow(int code) {
    if (m_closed) return;
    // Set before anything else, so that a further close from hide() or onFinalMessage() returns at
    // once and the first code stands.
    m_closed = true;
    m_closeCode = code;
    for (auto& [id, timer] : m_timers) timer->stop();
    hide();
    // exit() only marks the loop as finished, so onFinalMessage() still runs before showModal()
    // returns.
    if (m_modalLoop) m_modalLoop->exit(code);
    onFinalMessage();
}

void SkinWindow::dispatch(const Notification& notification) {
    notify(notification);
}

bool SkinWindow::handleKey(int key) {
    return key == Qt::Key_Escape;
}

void SkinWindow::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The colour lies under the image and shows through where the image is transparent.
    if (m_backgroundColor.isValid()) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(m_backgroundColor);
        painter.drawRoundedRect(rect(), m_cornerRadius, m_cornerRadius);
    }
    if (!m_backgroundImage.isEmpty()) {
        if (const auto attribute = parseImageAttribute(m_backgroundImage))
            drawImage(painter, rect(), m_images.pixmap(attribute->file), *attribute);
    }
}

// The control named for it takes the focus as the window appears, before
// Qt would give it to the first control of the window.
void SkinWindow::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // A control that already has the focus keeps it, also when the window is shown again.
    if (!m_focusOnShow.isEmpty() && !focusWidget()) focusControl(m_focusOnShow);
}

void SkinWindow::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // Resizes can arrive before create() has built a root.
    if (m_root) m_root->setGeometry(rect());
    updateFocusRing();
}

void SkinWindow::mousePressEvent(QMouseEvent* event) {
    notePointerInput();
    // Presses no control took: the caption area moves the window.
    const QPoint at = event->position().toPoint();
    // m_caption is not used as a plain rectangle: its width is the strip left out at the right
    // edge. With (0, 0, 60, 30) in a window 400 wide, x from 0 to 339 and y from 0 to 29 move the
    // window.
    const bool inCaption = at.x() >= m_caption.left() && at.x() < width() - m_caption.width() &&
                           at.y() >= m_caption.top() && at.y() < m_caption.height();
    if (event->button() == Qt::LeftButton && inCaption && windowHandle()) {
        windowHandle()->startSystemMove();
        return;
    }
    QWidget::mousePressEvent(event);
}

// Key presses reach the window itself when no control has the focus; Tab
// is taken before keyPressEvent would see it.
bool SkinWindow::event(QEvent* event) {
    // Noted before QWidget::event(), which turns Tab into focusNextPrevChild(); the ring then
    // already knows the keyboard is in use.
    if (event->type() == QEvent::KeyPress) noteKeyPress(*static_cast<QKeyEvent*>(event));
    return QWidget::event(event);
}

// A modifier alone is no work with the keyboard: Alt+Tab back to the window
// would ring a mouse user's focus.
void SkinWindow::noteKeyPress(const QKeyEvent& event) {
    switch (event.key()) {
        case Qt::Key_Shift:
        case Qt::Key_Control:
        case Qt::Key_Alt:
        case Qt::Key_AltGr:
        case Qt::Key_Meta:
        case Qt::Key_Super_L:
        case Qt::Key_Super_R:
            return;
        default:
            m_keyboardInUse = true;
            updateFocusRing();
    }
}

void SkinWindow::notePointerInput() {
    // The focus itself stays where it is; only the ring goes.
    m_keyboardInUse = false;
    updateFocusRing();
}

void SkinWindow::keyPressEvent(QKeyEvent* event) {
    const int key = event->key();
    // A held key would answer every box it opens before anyone reads it.
    const bool special = !event->isAutoRepeat() &&
                         (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Escape);
    // The keypad's Enter is passed on as Return, so handleKey() has one key to test for both.
    if (special && handleKey(key == Qt::Key_Enter ? Qt::Key_Return : key)) return;
    QWidget::keyPressEvent(event);
}

void SkinWindow::closeEvent(QCloseEvent* event) {
    // A window that has already closed is not asked again. A system close gives code 0.
    if (m_closed || onSystemClose()) {
        event->accept();
        closeWindow(0);
    } else {
        event->ignore();
    }
}

}  // namespace skin
