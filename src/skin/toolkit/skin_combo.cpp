#include "skin/toolkit/skin_combo.h"

#include <QListView>
#include <QStandardItemModel>

#include "skin/toolkit/attributes.h"
#include "skin/toolkit/skin_window.h"

namespace skin {

SkinCombo::SkinCombo(QWidget* parent) : QComboBox(parent), SkinControl(this) {
    setView(new QListView(this));
    // Tab reaches it; Space or Alt+Down opens it, the arrows choose.
    setFocusPolicy(Qt::TabFocus);
    setCursor(Qt::PointingHandCursor);
    connect(this, &QComboBox::currentIndexChanged, this,
            [this] { notifyWindow(QStringLiteral("itemselect")); });
}

bool SkinCombo::applyAttribute(const std::string& name, const std::string& value) {
    if (name == "selectedid" || name == "cursel") {
        m_initial = parseInt(value).value_or(0);
        return true;
    }
    return SkinControl::applyAttribute(name, value);
}

void SkinCombo::finishBuild() {
    SkinWindow* window = skinWindow();
    if (window)
        setFont(m_font >= 0 ? fontAt(window->theme().fonts, m_font) : window->defaultFont());
    // The initial selection is part of building, not a user's choice; it
    // falls back to the first visible item.
    const QSignalBlocker quiet(this);
    int initial = m_initial;
    for (int index = 0; !isItemVisible(initial) && index < count(); ++index) initial = index;
    setCurrentIndex(isItemVisible(initial) ? initial : -1);
}

void SkinCombo::addSkinItem(const QString& text, const QString& tooltip, bool visible) {
    // Qt selects the first item added; that is no selection change to report.
    const QSignalBlocker quiet(this);
    addItem(text);
    const int index = count() - 1;
    setItemData(index, tooltip, Qt::ToolTipRole);
    setItemVisible(index, visible);
}

bool SkinCombo::isItemVisible(int index) const {
    const auto* items = qobject_cast<const QStandardItemModel*>(model());
    const QStandardItem* item = items ? items->item(index) : nullptr;
    return item && item->isEnabled();
}

void SkinCombo::setItemVisible(int index, bool visible) {
    auto* items = qobject_cast<QStandardItemModel*>(model());
    QStandardItem* item = items ? items->item(index) : nullptr;
    if (!item) return;
    item->setEnabled(visible);
    if (auto* list = qobject_cast<QListView*>(view())) list->setRowHidden(index, !visible);
}

bool SkinCombo::selectItem(int index) {
    if (!isItemVisible(index)) return false;
    setCurrentIndex(index);
    return true;
}

}  // namespace skin
