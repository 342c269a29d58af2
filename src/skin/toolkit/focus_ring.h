// The ring that shows which control has the keyboard's focus, drawn over the
// window in the skin's colours. It shows only while the user works with the
// keyboard: a mouse user never sees it.
#pragma once

#include <QColor>
#include <QPointer>
#include <QWidget>

namespace skin {

class FocusRing : public QWidget {
  public:
    // Lives over all other children of `window`.
    FocusRing(QWidget* window, const QColor& colour);

    // Rings `control`, or shows nothing for null.
    void follow(QWidget* control);
    QWidget* target() const { return m_target; }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    QPointer<QWidget> m_target;
    QColor m_colour;
};

}  // namespace skin
