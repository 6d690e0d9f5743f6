// toolkit/accessibility.cpp - the roles, names and descriptions assistive technology reads, the
// labels tied to their controls, and the focus passed on along the Tab order.
#include "toolkit/accessibility.h"

#include <QAccessibleWidget>
#include <QApplication>
#include <QKeyEvent>
#include <QLabel>

#include "toolkit/internal.h"
#include "toolkit/toolkit_qt.h"
#include "toolkit/values.h"
#include "toolkit/windows.h"

namespace toolkit {

// Qt would take a plain widget for a filler and an empty label for text.
QAccessibleInterface* AccessibleOf(const QString&, QObject* object) {
  auto* widget = qobject_cast<QWidget*>(object);
  if (!widget) return nullptr;
  if (auto* window = dynamic_cast<ToolWindow*>(widget))
    return new QAccessibleWidget(window,
                                 window->number == 0 ? QAccessible::Window : QAccessible::Dialog);
  if (widget->property("pictureView").toBool())
    return new QAccessibleWidget(widget, QAccessible::Graphic);
  return nullptr;
}

// A screen reader speaks the description after the name. A control with a back colour keeps
// the colour as its description.
void DescribeShownValue(ControlRecord* r) {
  if (r->widget->accessibleName().isEmpty() || (r->kind != Button && r->kind != Label) ||
      r->backColour >= 0)
    return;
  r->widget->setAccessibleDescription(ShownText(r));
}

}  // namespace toolkit

using namespace toolkit;

void NameControl(int control, const std::string& name) {
  ControlRecord* r = Find(control);
  if (!r) return;
  r->widget->setAccessibleName(ToQt(name));
  DescribeShownValue(r);
}

void TieLabel(int label, int control) {
  auto* l = As<QLabel>(label);
  if (l) l->setBuddy(ControlWidget(control));
}

void PassFocusOn(int control) {
  ControlRecord* r = Find(control);
  if (!r) return;
  QWidget* w = r->widget;
  bool backwards = w->property("reachedBackwards").toBool();
  // From the control, Tab or Shift+Tab picks the neighbour by the rules of the focus chain
  // (one stop per option group, only enabled and visible controls). Where the window is not
  // active yet, the neighbour gets the focus as the window is activated.
  Kit().takingFocus = true;
  w->setFocus(Qt::OtherFocusReason);
  QKeyEvent key(QEvent::KeyPress, backwards ? Qt::Key_Backtab : Qt::Key_Tab,
                backwards ? Qt::ShiftModifier : Qt::NoModifier);
  QApplication::sendEvent(w, &key);
  Kit().takingFocus = false;
  // Walking on from there keeps the direction.
  if (QWidget* next = w->window()->focusWidget()) next->setProperty("reachedBackwards", backwards);
}
