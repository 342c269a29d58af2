// Containers: vertical and horizontal layouts that give fixed sizes first and
// share the rest among the other children, tab layouts showing one child, and
// vertically scrolling layouts.
#pragma once

#include <QScrollArea>
#include <QWidget>
#include <functional>

#include "skin/toolkit/skin_control.h"

namespace skin {

class SkinContainer : public QWidget, public SkinControl {
  public:
    enum class Direction { Vertical, Horizontal, Stacked };

    SkinContainer(Direction direction, QWidget* parent);

    bool applyAttribute(const std::string& name, const std::string& value) override;
    // Places the children now.
    void relayout();
    // A child's size hints changed.
    void childHintsChanged();
    // Replaces what childHintsChanged does (a scrolling parent resizes first).
    void setHintsChangedHandler(std::function<void()> handler) {
        m_hintsChanged = std::move(handler);
    }
    // The height the children need (vertical layouts: fixed heights, padding).
    int contentHeight() const;

  protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void childEvent(QChildEvent* event) override;

    // The children that take part in the layout, in order.
    QList<QWidget*> layoutChildren() const;
    // The inset's sides swap for right-to-left languages.
    QRect innerRect() const;

  private:
    void placeInLine(const QList<QWidget*>& children);
    void placeFloating(QWidget* child) const;

    Direction m_direction;
    std::function<void()> m_hintsChanged;
    QMargins m_inset;
    int m_childPadding = 0;
};

// Shows exactly one child, the selected one.
class SkinTabLayout : public SkinContainer {
  public:
    explicit SkinTabLayout(QWidget* parent);

    bool applyAttribute(const std::string& name, const std::string& value) override;
    void finishBuild() override;
    int currentIndex() const { return m_current; }
    bool selectItem(int index);
    int count() const;

  private:
    int m_current = 0;
};

// A vertical layout that scrolls when its children are taller than it.
class SkinScrollLayout : public QScrollArea, public SkinControl {
  public:
    explicit SkinScrollLayout(QWidget* parent);

    bool applyAttribute(const std::string& name, const std::string& value) override;
    // Where the children go.
    SkinContainer* content() const { return m_content; }
    void finishBuild() override;

  protected:
    void resizeEvent(QResizeEvent* event) override;

  private:
    void fitContent();
    void applyScrollBarLook();

    SkinContainer* m_content;
};

}  // namespace skin
