// toolkit/progress.cpp - a long command's progress, seen and heard: a progress bar over the
// control that started it, and the outcome told once when it ends.
#include <QAccessible>
#include <QPointer>
#include <QProgressBar>

#include "toolkit/accessibility.h"
#include "toolkit/internal.h"
#include "toolkit/toolkit_qt.h"

namespace {

// One command runs at a time: one bar, over the control whose command it counts.
QPointer<QProgressBar> Bar;
QPointer<QWidget> Counted;  // the control the bar was laid over

// The bar takes the control's font, place and name once a run, or when it moves to another
// control: a name set again on every step would be sent to assistive technology again.
QProgressBar* BarOver(QWidget* control) {
  if (Bar && Bar->parentWidget() != control->parentWidget()) delete Bar.data();
  if (Bar && Counted == control) return Bar;
  if (!Bar) {
    Bar = new QProgressBar(control->parentWidget());
    Bar->setObjectName("progress");
    Bar->setFocusPolicy(Qt::NoFocus);
    Bar->setAlignment(Qt::AlignCenter);
  }
  Counted = control;
  Bar->setFont(control->font());
  Bar->setGeometry(control->geometry());
  Bar->setAccessibleName(control->accessibleName().isEmpty() ? control->property("text").toString()
                                                             : control->accessibleName());
  return Bar;
}

}  // namespace

namespace toolkit {

void HideProgress() noexcept {
  if (Bar) Bar->hide();
  Counted = nullptr;  // the next run lays the bar over its control afresh
}

}  // namespace toolkit

// The bar covers the control and takes none of its focus, so a screen reader's focus stays
// where the user left it while the bar's value changes, which screen readers speak as progress.
void ShowProgress(int control, const std::string& stage, int done, int count) {
  toolkit::ControlRecord* r = toolkit::Find(control);
  if (!r || !r->widget) return;
  QProgressBar* bar = BarOver(r->widget);
  QString text = ToQt(stage);
  if (bar->accessibleDescription() != text) bar->setAccessibleDescription(text);
  bar->setFormat(text + QStringLiteral(" %v of %m"));
  bar->setRange(0, count < 1 ? 1 : count);
  bar->setValue(done);
  bar->raise();
  bar->show();
}

// The outcome becomes the control's description, changed once, so that a screen reader on it
// says how the command ended, and says so again whenever the control is reached later.
void EndProgress(int control, const std::string& outcome) {
  toolkit::HideProgress();
  toolkit::ControlRecord* r = toolkit::Find(control);
  if (!r || !r->widget) return;
  r->spokenValue = ToQt(outcome);
  toolkit::DescribeControl(r);
}
