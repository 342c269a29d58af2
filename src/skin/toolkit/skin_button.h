// Buttons drawn from state pictures, and options: check boxes, and radio
// buttons when they share a group.
#pragma once

#include <QAbstractButton>

#include "skin/toolkit/skin_control.h"

namespace skin {

class SkinButton : public QAbstractButton, public SkinControl {
  public:
    explicit SkinButton(QWidget* parent);

    QString text() const override { return SkinControl::text(); }
    bool applyAttribute(const std::string& name, const std::string& value) override;

  protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    // Raises "click"; options toggle after it.
    virtual void activate();
    // The picture for the current state.
    virtual QString statePicture() const;
    bool hovered() const { return m_hovered; }

    QString m_normalImage;
    QString m_hotImage;
    QString m_pushedImage;
    QString m_disabledImage;
    QString m_foreImage;
    QColor m_hotTextColor;
    QColor m_pushedTextColor;

  private:
    bool m_hovered = false;
};

class SkinOption : public SkinButton {
  public:
    explicit SkinOption(QWidget* parent);

    bool applyAttribute(const std::string& name, const std::string& value) override;
    bool isSelected() const { return m_selected; }
    // Selects or clears the option. Selecting one of a group clears the
    // others; "selectchanged" comes from a check box whenever it changes and
    // from a group's option when it becomes selected.
    void select(bool selected);
    QString group() const { return m_group; }

  protected:
    void activate() override;
    QString statePicture() const override;

  private:
    bool m_selected = false;
    QString m_group;
    QString m_selectedImage;
    QString m_selectedHotImage;
    QColor m_selectedTextColor;
};

}  // namespace skin
