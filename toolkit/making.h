// toolkit/making.h - controls made on a window by number, and the field events.
//
// Operations:
//   Place<W>(window, control, box, kind[, prepare])  a new control of kind W on the window in
//                                the interface font, replacing any control of that number,
//                                set up by `prepare` before it is shown; null when the window
//                                is not open
//   HolderOf(window, kind, box)  the widget a control made in that box belongs to: the frame
//                                whose box holds it, so that assistive technology speaks the
//                                frame's caption with it, else the window's content
//   LineField                    the widget of a single-line field
//   PaintFocusFrame(widget)      a frame in the highlight colour along the widget's edge, where
//                                it has the focus: the lists and editors, whose style draws none
//   FocusWatcher                 the filter on every field: an editable field reports gaining
//                                and losing the focus, a read-only one the requests to run its
//                                command (a click, Space, the focus brought by Tab or Shift+Tab)
//
// The Make* operations of toolkit/toolkit.h but MakeEditor and MakeListView (editor.cpp and
// lists.cpp) live in making.cpp, with EnableControl, ControlIsEnabled, ControlExists and
// ControlBox.
#pragma once
#include <QLineEdit>
#include <QObject>

#include "toolkit/internal.h"
#include "toolkit/windows.h"

namespace toolkit {

QWidget* HolderOf(ToolWindow* window, Kind kind, Box box);

// `prepare` sets the widget up before it is first shown: what assistive technology learns of a
// control as it is shown, it keeps.
template <class W, class Prepare>
W* Place(int window, int control, Box box, Kind kind, Prepare prepare) {
  ToolWindow* w = WindowOf(window);
  if (!w) return nullptr;
  DestroyControl(control);
  W* widget = new W;
  prepare(widget);
  widget->setProperty("control", control);
  widget->setProperty("pictureView", kind == PictureView);
  QWidget* holder = HolderOf(w, kind, box);
  widget->setParent(holder);
  QPoint at = holder->mapFrom(w->content, QPoint(box.x, box.y));
  widget->setGeometry(at.x(), at.y(), box.w, box.h);
  widget->setFont(Kit().interfaceFont);
  widget->show();
  ControlRecord r;
  r.widget = widget;
  r.window = window;
  r.kind = kind;
  r.made = box;
  Kit().controls[control] = r;
  return widget;
}

template <class W>
W* Place(int window, int control, Box box, Kind kind) {
  return Place<W>(window, control, box, kind, [](W*) {});
}

// A single-line field. A class of its own: Qt asks the accessibility factories by class name,
// the most derived first, so the toolkit's interface of a read-only field comes before Qt's
// interface of a line edit.
class LineField : public QLineEdit {
  Q_OBJECT

 public:
  using QLineEdit::QLineEdit;
};

void PaintFocusFrame(QWidget* widget);

class FocusWatcher : public QObject {
 protected:
  bool eventFilter(QObject* o, QEvent* e) override;
};

}  // namespace toolkit
