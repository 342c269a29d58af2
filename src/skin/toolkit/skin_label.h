// Labels and texts; with "showhtml" their text is markup (links included).
#pragma once

#include <QLabel>

#include "skin/toolkit/skin_control.h"

namespace skin {

class SkinLabel : public QLabel, public SkinControl {
  public:
    // Text controls wrap their lines; labels keep to one unless "multiline".
    SkinLabel(bool wrapLines, QWidget* parent);

    QString text() const override { return SkinControl::text(); }
    void setText(const QString& text) override;
    bool applyAttribute(const std::string& name, const std::string& value) override;
    void finishBuild() override { render(); }
    // The text holds a link (and the keyboard reaches the label).
    bool hasLink() const { return !m_firstLink.isEmpty(); }
    // What a click on the first link does.
    void openFirstLink();

  protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool focusNextPrevChild(bool next) override;

  private:
    void render();

    bool m_markup = false;
    QString m_firstLink;  // its target; empty without a link
    int m_hoveredLink = -1;
};

}  // namespace skin
