// toolkit/making.cpp - making frames, buttons, check boxes, options, labels, fields, picture
// views and track bars, and enabling controls.
#include "toolkit/making.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QFocusEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>

#include "system/text.h"
#include "toolkit/events.h"
#include "toolkit/toolkit_qt.h"

namespace toolkit {

// Fields report gaining and losing the focus. A read-only field stands for a command instead:
// it reports a mouse press on it, Space, and the focus that Tab or Shift+Tab brings to it, but
// not the focus it keeps, or gets back as its window is activated, nor losing it; so it runs its
// command once per request and never when the user merely comes back to the window.
bool FocusWatcher::eventFilter(QObject* o, QEvent* e) {
  auto* field = qobject_cast<QLineEdit*>(o);
  if (!field) return false;
  int control = o->property("control").toInt();
  bool focusEvent = e->type() == QEvent::FocusIn || e->type() == QEvent::FocusOut;
  bool takingFocus = Kit().takingFocus;
  if (!field->isReadOnly()) {
    if (focusEvent && !takingFocus) PostEvent({ControlEvent, control});
    return false;
  }
  if (e->type() == QEvent::FocusIn && !takingFocus) {
    Qt::FocusReason reason = static_cast<QFocusEvent*>(e)->reason();
    if (reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason ||
        reason == Qt::ShortcutFocusReason) {
      o->setProperty("reachedBackwards", reason == Qt::BacktabFocusReason);
      PostEvent({ControlEvent, control});
    }
  } else if (e->type() == QEvent::MouseButtonPress &&
             static_cast<QMouseEvent*>(e)->button() == Qt::LeftButton) {
    o->setProperty("reachedBackwards", false);
    PostEvent({ControlEvent, control});
  } else if (e->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(e);
    if (key->key() == Qt::Key_Space && key->modifiers() == Qt::NoModifier && !key->isAutoRepeat()) {
      PostEvent({ControlEvent, control});
      return true;
    }
  }
  return false;
}

QWidget* HolderOf(ToolWindow* window, Kind kind, Box box) {
  if (kind == Frame) return window->content;
  QRect made(box.x, box.y, box.w, box.h);
  for (auto* frame :
       window->content->findChildren<QGroupBox*>(QString(), Qt::FindDirectChildrenOnly))
    if (frame->geometry().contains(made)) return frame;
  return window->content;
}

void PaintFocusFrame(QWidget* widget) {
  if (!widget->hasFocus()) return;
  QPainter painter(widget);
  QPen pen(widget->palette().color(QPalette::Active, QPalette::Highlight), 2);
  pen.setJoinStyle(Qt::MiterJoin);
  painter.setPen(pen);
  painter.drawRect(QRectF(widget->rect()).adjusted(1, 1, -1, -1));
}

namespace {

// Option buttons and check boxes take a click anywhere in their rectangle, not only on the
// indicator and caption.
template <class Button>
class WholeButton : public Button {
 public:
  using Button::Button;

 protected:
  bool hitButton(const QPoint& pos) const override { return this->rect().contains(pos); }
};

}  // namespace

}  // namespace toolkit

using namespace toolkit;

void MakeFrame(int window, int control, Box box, const std::string& caption) {
  auto* f = Place<QGroupBox>(window, control, box, Frame);
  if (!f) return;
  f->setTitle(ToQt(caption));
  f->lower();
}

void MakeButton(int window, int control, Box box, const std::string& caption) {
  auto* b = Place<QPushButton>(window, control, box, Button);
  if (!b) return;
  b->setText(ToQt(caption));
  b->setAutoDefault(false);
  QObject::connect(b, &QPushButton::clicked, [control] { Post(control); });
}

void SetDefaultButton(int button) {
  if (auto* b = As<QPushButton>(button)) b->setDefault(true);
}

void MakeCheckBox(int window, int control, Box box, const std::string& caption) {
  auto* c = Place<WholeButton<QCheckBox>>(window, control, box, CheckBox);
  if (!c) return;
  c->setText(ToQt(caption));
  QObject::connect(c, &QCheckBox::clicked, [control] { Post(control); });
}

void MakeOption(int window, int control, Box box, const std::string& caption, bool startsGroup) {
  auto* o = Place<WholeButton<QRadioButton>>(window, control, box, Option);
  if (!o) return;
  o->setText(ToQt(caption));
  QButtonGroup*& group = Kit().optionGroup[window];
  if (startsGroup || !group) group = new QButtonGroup(o->parent());
  group->addButton(o);
  QObject::connect(o, &QRadioButton::clicked, [control] { Post(control); });
}

void MakeLabel(int window, int control, Box box, const std::string& text, bool sunken) {
  auto* l = Place<QLabel>(window, control, box, Label);
  if (!l) return;
  l->setText(ToQt(text));
  if (sunken) l->setFrameStyle(QFrame::Panel | QFrame::Sunken);
}

void MakeField(int window, int control, Box box, const std::string& text, bool readOnly) {
  auto* f = Place<LineField>(window, control, box, Field,
                             [readOnly](LineField* f) { f->setReadOnly(readOnly); });
  if (!f) return;
  f->setText(ToQt(text));
  f->setCursorPosition(0);
  f->installEventFilter(Kit().focusWatcher);
  QObject::connect(f, &QLineEdit::textEdited, [control] { Post(control); });
  // A field holds one line, as a browser's does: a pasted line break becomes a blank.
  QObject::connect(f, &QLineEdit::textChanged, [f](const QString& text) {
    std::string typed = FromQt(text);
    std::string line = OneLine(typed);
    if (line == typed) return;
    int cursor = f->cursorPosition() - int(text.size() - ToQt(line).size());
    f->setText(ToQt(line));
    f->setCursorPosition(cursor);
  });
}

void MakePictureView(int window, int control, Box box) {
  auto* v = Place<QLabel>(window, control, box, PictureView);
  if (!v) return;
  v->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  v->setLineWidth(2);
  v->setAlignment(Qt::AlignCenter);
}

void MakeTrackBar(int window, int control, Box box, int minimum, int maximum) {
  auto* t = Place<QSlider>(window, control, box, TrackBar);
  if (!t) return;
  t->setOrientation(Qt::Horizontal);
  t->setRange(minimum, maximum);
  t->setTracking(true);
  QObject::connect(t, &QSlider::valueChanged, [control] { Post(control); });
}

Box ControlBox(int control) {
  ControlRecord* r = Find(control);
  if (!r) return {0, 0, 0, 0};
  // A picture view grows by its frame around the picture it shows; its box stays the one
  // pictures are made for.
  if (r->kind == PictureView) return r->made;
  // Relative to the window, also for a control that stands in a frame.
  QWidget* w = r->widget;
  QPoint at = w->mapTo(w->window(), QPoint(0, 0));
  return {at.x(), at.y(), w->width(), w->height()};
}

void EnableControl(int control, bool enable) {
  ControlRecord* r = Find(control);
  if (!r) return;
  // Qt would pass the focus on to the next control, which may post an event of its own.
  if (!enable && r->widget->hasFocus()) {
    Kit().takingFocus = true;
    r->widget->clearFocus();
    Kit().takingFocus = false;
  }
  r->widget->setEnabled(enable);
}

bool ControlIsEnabled(int control) {
  ControlRecord* r = Find(control);
  return r && r->widget->isEnabled();
}

bool ControlExists(int control) { return Find(control) != nullptr; }
