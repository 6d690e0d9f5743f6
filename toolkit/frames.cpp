// toolkit/frames.cpp - a scroll area's frame drawn above its children at fractional scales.
#include "toolkit/frames.h"

#include <QAbstractScrollArea>
#include <QEvent>
#include <QFocusFrame>
#include <QPainter>
#include <cmath>

namespace toolkit {

namespace {

// A child over the whole area that takes no input and paints nothing but the frame's line. The
// area is made on a window already shown: the line is shown with it. It is a focus frame to Qt,
// which, as for the style's own focus frames, leaves it out of the area's accessible children:
// it is drawing, not a part a screen reader should find. It follows no widget of its own.
class FrameLine : public QFocusFrame {
 public:
  explicit FrameLine(QAbstractScrollArea* area) : QFocusFrame(area) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
    area->installEventFilter(this);
    setGeometry(area->rect());
    raise();
    show();
  }

 protected:
  bool eventFilter(QObject* /*watched*/, QEvent* e) override {
    if (e->type() == QEvent::Resize) setGeometry(parentWidget()->rect());
    if (e->type() == QEvent::ChildAdded) raise();
    return false;
  }

  void paintEvent(QPaintEvent*) override {
    qreal ratio = devicePixelRatioF();
    if (std::floor(ratio) == ratio) return;
    QPainter p(this);
    // The line the style draws: the window colour darkened, one device pixel wide, centred on
    // the outermost device pixels of the area.
    QPen pen(palette().color(QPalette::Window).darker(140), 0);
    p.setPen(pen);
    qreal half = 0.5 / ratio;
    p.drawRect(QRectF(half, half, width() - 2 * half, height() - 2 * half));
  }
};

}  // namespace

void KeepFrameWhole(QAbstractScrollArea* area) {
  if (area && area->frameShape() != QFrame::NoFrame) new FrameLine(area);
}

}  // namespace toolkit
