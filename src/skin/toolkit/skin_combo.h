// Combo boxes whose items can be hidden; "itemselect" whenever the
// selection changes, by the user or by code.
#pragma once

#include <QComboBox>

#include "skin/toolkit/skin_control.h"

namespace skin {

class SkinCombo : public QComboBox, public SkinControl {
  public:
    explicit SkinCombo(QWidget* parent);

    QString text() const override { return currentText(); }
    void setText(const QString&) override {}
    bool applyAttribute(const std::string& name, const std::string& value) override;
    void finishBuild() override;

    // An item with its tooltip; a hidden item can never be selected.
    void addSkinItem(const QString& text, const QString& tooltip, bool visible);
    bool isItemVisible(int index) const;
    void setItemVisible(int index, bool visible);
    // Selects an item from code; false for a hidden or missing item.
    bool selectItem(int index);

  private:
    int m_initial = 0;
};

}  // namespace skin
