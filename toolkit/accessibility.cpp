// toolkit/accessibility.cpp - the roles, names and descriptions assistive technology reads, the
// labels tied to their controls, and the focus passed on along the Tab order.
#include "toolkit/accessibility.h"

#include <QAccessibleWidget>
#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>

#include "toolkit/events.h"
#include "toolkit/internal.h"
#include "toolkit/making.h"
#include "toolkit/toolkit_qt.h"
#include "toolkit/values.h"
#include "toolkit/windows.h"

namespace toolkit {

namespace {

// A read-only field stands for a command (it opens a window when clicked, tabbed into or given
// Space): to assistive technology it is a button that shows a value, and its Press action runs
// the command as a click does.
class CommandFieldAccessible : public QAccessibleWidget {
 public:
  explicit CommandFieldAccessible(QLineEdit* field)
      : QAccessibleWidget(field, QAccessible::Button) {}

  QString text(QAccessible::Text t) const override {
    if (t != QAccessible::Value) return QAccessibleWidget::text(t);
    ControlRecord* r = Find(widget()->property("control").toInt());
    if (r && !r->spokenValue.isEmpty()) return r->spokenValue;
    return static_cast<QLineEdit*>(widget())->text();
  }
  QStringList actionNames() const override { return {pressAction()}; }
  void doAction(const QString& action) override {
    // Not while its window is disabled: another window holds the input.
    if (action != pressAction() || !widget()->isEnabled()) return;
    widget()->setProperty("reachedBackwards", false);
    Post(widget()->property("control").toInt());
  }
  QStringList keyBindingsForAction(const QString& action) const override {
    return action == pressAction() ? QStringList{QStringLiteral("Space")} : QStringList();
  }
};

}  // namespace

// Qt would take a plain widget for a filler, an empty label for text and a read-only field for
// text to read.
QAccessibleInterface* AccessibleOf(const QString&, QObject* object) {
  auto* widget = qobject_cast<QWidget*>(object);
  if (!widget) return nullptr;
  auto* field = qobject_cast<LineField*>(widget);
  if (field && field->isReadOnly()) return new CommandFieldAccessible(field);
  if (auto* window = dynamic_cast<ToolWindow*>(widget))
    return new QAccessibleWidget(window,
                                 window->number == 0 ? QAccessible::Window : QAccessible::Dialog);
  if (widget->property("pictureView").toBool())
    return new QAccessibleWidget(widget, QAccessible::Graphic);
  return nullptr;
}

// A picture view's name says which file it shows: two views of one name stay apart.
void ShowAccessibleName(ControlRecord* r) {
  QString name = r->name;
  if (!r->pictureFile.isEmpty())
    name = name.isEmpty() ? r->pictureFile : name + QStringLiteral(": ") + r->pictureFile;
  r->widget->setAccessibleName(name);
}

// A screen reader speaks the description after the name. What the control's owner described
// comes first; a control with a back colour tells the colour in red, green and blue; a button or
// label named apart from its caption (a font, a folder) tells the caption.
void DescribeControl(ControlRecord* r) {
  QString description;
  if (!r->spokenValue.isEmpty()) {
    description = r->spokenValue;
  } else if (r->backColour >= 0) {
    description = QStringLiteral("red %1, green %2, blue %3")
                      .arg(r->backColour & 255)
                      .arg((r->backColour >> 8) & 255)
                      .arg((r->backColour >> 16) & 255);
  } else if (!r->widget->accessibleName().isEmpty() && (r->kind == Button || r->kind == Label)) {
    description = ShownText(r);
  }
  r->widget->setAccessibleDescription(description);
}

}  // namespace toolkit

using namespace toolkit;

void NameControl(int control, const std::string& name) {
  ControlRecord* r = Find(control);
  if (!r) return;
  r->name = ToQt(name);
  ShowAccessibleName(r);
  DescribeControl(r);
}

void NamePictureFile(int view, const std::string& fileName) {
  ControlRecord* r = Find(view);
  if (!r || r->kind != PictureView) return;
  r->pictureFile = ToQt(fileName);
  ShowAccessibleName(r);
}

void NameWindow(int window, const std::string& name, const std::string& description) {
  QWidget* w = WindowOf(window);
  if (!w) return;
  w->setAccessibleName(ToQt(name));
  w->setAccessibleDescription(ToQt(description));
}

void DescribeValue(int control, const std::string& text) {
  ControlRecord* r = Find(control);
  if (!r) return;
  r->spokenValue = ToQt(text);
  DescribeControl(r);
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
  QWidget* next = w->window()->focusWidget();
  if (!next) return;
  // Walking on from there keeps the direction.
  next->setProperty("reachedBackwards", backwards);
  // A field that Tab comes to has its text selected, also where its window is activated only
  // afterwards (which selects nothing).
  if (auto* line = qobject_cast<QLineEdit*>(next); line && !line->isReadOnly()) line->selectAll();
}
