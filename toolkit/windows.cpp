// toolkit/windows.cpp - opening, closing and enabling the numbered windows, their titles, the
// busy state, and showing and painting windows in the middle of a long command.
#include "toolkit/windows.h"

#include <QApplication>
#include <QCloseEvent>
#include <QEventLoop>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QWindow>
#include <memory>

#include "toolkit/handback.h"
#include "toolkit/internal.h"
#include "toolkit/toolkit_qt.h"

namespace toolkit {

ToolWindow::ToolWindow(int number, QWidget* parent, Qt::WindowFlags flags)
    : QWidget(parent, flags), number(number) {
  content = new QWidget(this);
}

void ToolWindow::closeEvent(QCloseEvent* e) {
  e->ignore();
  PostEvent({CloseRequest, -1});
}

void ToolWindow::resizeEvent(QResizeEvent*) { content->resize(size()); }

// Escape that no control took asks to leave the window as it is; Enter that no control took
// presses a button, where the window has a default one.
void ToolWindow::keyPressEvent(QKeyEvent* e) {
  bool plain = (e->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
  if (plain && (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) && PressForEnter()) return;
  if (e->key() != Qt::Key_Escape || e->modifiers() != Qt::NoModifier)
    return QWidget::keyPressEvent(e);
  PostEvent({CancelRequest, number});
}

// Buttons leave Enter to the window (they are made without auto-default, and only the default
// button takes it itself): the focused button is pressed, else the default one.
bool ToolWindow::PressForEnter() {
  QPushButton* defaultButton = nullptr;
  for (QPushButton* b : content->findChildren<QPushButton*>())
    if (b->isDefault()) defaultButton = b;
  if (!defaultButton) return false;
  auto* focused = qobject_cast<QPushButton*>(focusWidget());
  QPushButton* pressed = focused && focused->isEnabled() ? focused : defaultButton;
  if (pressed->isEnabled() && pressed->isVisible()) pressed->click();
  return true;
}

bool ToolWindow::event(QEvent* e) {
  if (e->type() == QEvent::WindowActivate) HandBackInput(this);
  return QWidget::event(e);
}

bool IsUserInput(const QEvent* e) {
  switch (e->type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::ContextMenu:
      return true;
    default:
      return false;
  }
}

// While a long command runs, key, mouse and wheel input does nothing: a click then neither
// waits to run a command once the run ends nor reaches a control in the middle of it.
bool InputSwallower::eventFilter(QObject*, QEvent* e) { return IsUserInput(e); }

namespace {

// Ends a local event loop once the display shows the window watched. The window counts as
// exposed before the expose event is sent, and paints itself as the event is handled, right
// after this filter: the loop ends with the pass that handled it. What comes after (the
// window's activation, which paints parts of it again) is left to the event loop.
class ExposureWatcher : public QObject {
 public:
  ExposureWatcher(QWindow* window, QEventLoop* loop) : window(window), loop(loop) {}

 protected:
  bool eventFilter(QObject*, QEvent* e) override {
    if (e->type() == QEvent::Expose && window->isExposed()) loop->quit();
    return false;
  }

 private:
  QWindow* window;
  QEventLoop* loop;
};

}  // namespace

}  // namespace toolkit

using namespace toolkit;

bool OpenWindow(int window, Box box, const std::string& title, WindowStyle style,
                WindowStacking stacking) {
  if (!IsWindowNumber(window)) return false;
  CloseWindow(window);
  Qt::WindowFlags flags = Qt::CustomizeWindowHint | Qt::WindowTitleHint;
  // Set before the window is first shown: changed afterwards, the flag costs a new native
  // window, mapped a second time.
  if (stacking == KeptOnTop) flags |= Qt::WindowStaysOnTopHint;
  QWidget* parent = nullptr;
  if (style == MainStyle) {
    flags |= Qt::Window | Qt::WindowCloseButtonHint;
  } else {
    flags |= Qt::Dialog;
    parent = Kit().windows[0];
  }
  ToolWindow* w = new ToolWindow(window, parent, flags);
  w->setWindowTitle(ToQt(title));
  // The controls stand where they were made whatever the window's size, so every window has
  // the one size they fill: its smallest and largest sizes equal, which tiling compositors and
  // window managers take for a window to float at that size, not one to stretch over the
  // screen with its controls in a corner.
  w->setFixedSize(box.w, box.h);
  if (style == DialogStyle) {
    QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    w->move(screen.center() - QPoint(box.w / 2, box.h / 2));
  } else {
    w->move(box.x, box.y);
  }
  w->content->resize(box.w, box.h);
  Kit().windows[window] = w;
  Kit().optionGroup[window] = nullptr;
  w->show();
  // Styles draw the focus only once the keyboard has moved it; here it shows from the start,
  // on the control that has it as the window opens.
  w->setAttribute(Qt::WA_KeyboardFocusChange);
  w->raise();
  w->activateWindow();
  return true;
}

void CloseWindow(int window) {
  if (!WindowOf(window)) return;
  ToolkitState& kit = Kit();
  for (auto it = kit.controls.begin(); it != kit.controls.end();) {
    if (it->second.window == window)
      it = kit.controls.erase(it);
    else
      ++it;
  }
  if (window == 0 && kit.windows[1]) CloseWindow(1);
  delete kit.windows[window];
  kit.windows[window] = nullptr;
  kit.optionGroup[window] = nullptr;
  if (window == 1 && kit.windows[0] && kit.windows[0]->content->isEnabled()) {
    kit.windows[0]->raise();
    kit.windows[0]->activateWindow();
  }
}

void EnableWindow(int window, bool enable) {
  ToolWindow* w = WindowOf(window);
  if (!w || w->content->isEnabled() == enable) return;
  if (!enable) {
    // Qt forgets the focus of a disabled window; remember it to give it back on enabling.
    w->focusBeforeDisable = w->focusWidget();
    w->content->setEnabled(false);
    return;
  }
  w->content->setEnabled(true);
  QWidget* back = w->focusBeforeDisable;
  w->focusBeforeDisable = nullptr;
  if (back && back->isEnabled() && back->window() == w) {
    back->setFocus(Qt::ActiveWindowFocusReason);
  } else {
    // With no control to give the focus back to, Qt would hand it to the first control of
    // the chain once the window is active again, and a key press would run that control. The
    // window keeps it itself instead, until the user clicks or tabs.
    w->setFocus(Qt::OtherFocusReason);
  }
}

bool WindowIsOpen(int window) { return WindowWidget(window) != nullptr; }

bool WindowIsEnabled(int window) {
  ToolWindow* w = WindowOf(window);
  return w && w->content->isEnabled();
}

void SetWindowTitle(int window, const std::string& title) {
  if (ToolWindow* w = WindowOf(window)) w->setWindowTitle(ToQt(title));
}

std::string WindowTitle(int window) {
  ToolWindow* w = WindowOf(window);
  return w ? FromQt(w->windowTitle()) : std::string();
}

void ShowBusy(bool busy) {
  ToolkitState& kit = Kit();
  if (busy == (kit.inputSwallower != nullptr)) return;
  if (busy) {
    auto swallower = std::make_unique<InputSwallower>();
    qApp->installEventFilter(swallower.get());
    kit.inputSwallower = swallower.release();
    QApplication::setOverrideCursor(Qt::WaitCursor);
  } else {
    // Input given during the run goes, unhandled. Running out of memory on the way must not
    // keep the window deaf: the swallower goes whatever happens.
    try {
      QApplication::processEvents();
    } catch (...) {
    }
    delete kit.inputSwallower;
    kit.inputSwallower = nullptr;
    HideProgress();
    QApplication::restoreOverrideCursor();
  }
  RepaintWindows();
}

bool ShowsBusy() { return Kit().inputSwallower != nullptr; }

BusyScope::BusyScope() : title_(WindowTitle(0)) {
  try {
    ShowBusy(true);
  } catch (...) {
    ShowBusy(false);
    throw;
  }
}

// Runs while a command unwinds, perhaps for want of memory: nothing here may throw.
BusyScope::~BusyScope() {
  try {
    SetWindowTitle(0, title_);
  } catch (...) {
  }
  try {
    ShowBusy(false);
  } catch (...) {
  }
}

// Only what changed is painted: the repaints that changes asked for wait among the posted
// events, with the window system's news of the title and cursor. Input waits, or while busy
// is swallowed.
void RepaintWindows() {
  QApplication::processEvents(Kit().inputSwallower ? QEventLoop::AllEvents
                                                   : QEventLoop::ExcludeUserInputEvents);
}

bool WindowIsExposed(int window) {
  ToolWindow* w = WindowOf(window);
  return w && w->windowHandle() && w->windowHandle()->isExposed();
}

// The display maps a window some round trips after it is shown; waiting for that here lets
// the user see the window before a long piece of work begins, rather than after it. The wait
// ends as the display answers, or after a quarter of a second when it never does. A window
// already shown paints what changed.
void ShowWindowNow(int window) {
  ToolWindow* w = WindowOf(window);
  if (!w) return;
  QWindow* handle = w->windowHandle();
  if (!handle || handle->isExposed()) {
    RepaintWindows();
    return;
  }
  QEventLoop loop;
  ExposureWatcher watcher(handle, &loop);
  handle->installEventFilter(&watcher);
  QTimer::singleShot(250, &loop, &QEventLoop::quit);
  loop.exec(QEventLoop::ExcludeUserInputEvents);
  handle->removeEventFilter(&watcher);
}
