// Builds a window's widgets from its layout document.
#pragma once

#include <string>

#include "skin/data/layout_document.h"

class QWidget;

namespace skin {

class SkinWindow;

class SkinBuilder {
  public:
    explicit SkinBuilder(SkinWindow& window) : m_window(window) {}

    // `layout` is the document's root, a <Window>. False with `error` set
    // for an unknown element or a window without exactly one root control.
    bool build(const Element& layout, std::string& error);

  private:
    void applyWindowAttributes(const Element& layout);
    QWidget* buildControl(const Element& element, QWidget* parent, std::string& error);
    bool buildChildren(const Element& element, QWidget* widget, std::string& error);

    SkinWindow& m_window;
};

}  // namespace skin
