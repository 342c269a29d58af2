// The simple controls: edit boxes, progress bars and plain pictures.
#pragma once

#include <QLineEdit>
#include <QWidget>

#include "skin/toolkit/skin_control.h"

namespace skin {

// A one-line edit box; with "password" it shows dots for what is typed.
class SkinEdit : public QLineEdit, public SkinControl {
  public:
    explicit SkinEdit(QWidget* parent);

    QString text() const override { return QLineEdit::text(); }
    void setText(const QString& text) override { QLineEdit::setText(text); }
    bool applyAttribute(const std::string& name, const std::string& value) override;
    void finishBuild() override;

  protected:
    void paintEvent(QPaintEvent* event) override;
};

// A bar filled from "foreimage" over "bkimage" in proportion to its value.
class SkinProgress : public QWidget, public SkinControl {
  public:
    explicit SkinProgress(QWidget* parent);

    bool applyAttribute(const std::string& name, const std::string& value) override;
    int value() const { return m_value; }
    int minimum() const { return m_minimum; }
    int maximum() const { return m_maximum; }
    // Screen readers hear of every change.
    void setValue(int value);

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    QString m_foreImage;
    int m_minimum = 0;
    int m_maximum = 100;
    int m_value = 0;
};

// A control that only paints its background: pictures, spacers, panels.
class SkinPicture : public QWidget, public SkinControl {
  public:
    explicit SkinPicture(QWidget* parent) : QWidget(parent), SkinControl(this) {}

  protected:
    void paintEvent(QPaintEvent* event) override;
};

}  // namespace skin
