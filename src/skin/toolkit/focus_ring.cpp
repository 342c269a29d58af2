#include "skin/toolkit/focus_ring.h"

#include <QPainter>

namespace skin {
namespace {

// Room between the control and the ring, and the ring's strokes: a coloured
// line inside a white halo, so that it shows on white and on the brand's
// green alike. Whole logical pixels keep it crisp at every scale.
constexpr int kGap = 2;
constexpr int kHalo = 4;
constexpr int kLine = 2;
constexpr int kRadius = 4;

}  // namespace

FocusRing::FocusRing(QWidget* window, const QColor& colour) : QWidget(window), m_colour(colour) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
    hide();
}

void FocusRing::follow(QWidget* control) {
    m_target = control;
    if (!control) {
        hide();
        return;
    }
    const int margin = kGap + kHalo;
    const QRect place(control->mapTo(parentWidget(), QPoint(0, 0)), control->size());
    setGeometry(place.adjusted(-margin, -margin, margin, margin));
    raise();
    show();
    update();
}

void FocusRing::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(Qt::NoBrush);
    const QRectF ring = QRectF(rect()).adjusted(kHalo / 2.0, kHalo / 2.0, -kHalo / 2.0,
                                                -kHalo / 2.0);
    painter.setPen(QPen(Qt::white, kHalo));
    painter.drawRoundedRect(ring, kRadius, kRadius);
    painter.setPen(QPen(m_colour, kLine));
    painter.drawRoundedRect(ring, kRadius, kRadius);
}

}  // namespace skin
