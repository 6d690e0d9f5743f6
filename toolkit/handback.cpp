// toolkit/handback.cpp - which window holds the input and whether it has it, and the input
// handed back to it when the main window is clicked or activated meanwhile.
#include "toolkit/handback.h"

#include <QApplication>
#include <QTimer>
#include <QWindow>

#include "toolkit/internal.h"
#include "toolkit/windows.h"

namespace toolkit {

namespace {

// The window that holds the input while the main window takes none: a modal box or chooser,
// else the secondary window while the main window is disabled.
QWidget* InputHolder() {
  ToolWindow* const* windows = Kit().windows;
  if (QWidget* modal = QApplication::activeModalWidget()) return modal;
  if (windows[0] && !windows[0]->content->isEnabled() && windows[1] && windows[1]->isVisible())
    return windows[1];
  return nullptr;
}

// Under X11 the window system's focus (Kit().x11Focus) counts, which Qt's active window does
// not always follow: Qt passes the focus that a window blocked by a modal box gets on to the
// box by asking the window manager, without activating either; a window manager of XWayland
// takes that for a mere call for attention and leaves the blocked window in front with the
// focus. The window handle's id counts: the widget keeps an old one once new flags had the
// window made anew.
bool HasTheInput(QWidget* window) {
  if (QGuiApplication::platformName() != QLatin1String("xcb")) return window->isActiveWindow();
  return window->windowHandle() && window->windowHandle()->winId() == Kit().x11Focus;
}

// The holder that has had the input since it was last shown (Kit().holderWithInput): only from
// it can the main window have taken the input. A holder still coming up, or just shown anew, is
// left to the window system, which gives it the input as it maps it; else the focus the main
// window gets while the holder is unmapped would have it shown anew once more, and again.
void NoteHolderActivated(QWidget* window) {
  if (window && window == InputHolder()) Kit().holderWithInput = window;
}

// Whether a window system lets a program raise and activate its windows. Neither a Wayland
// compositor nor, for the most part, a window manager of XWayland does: there a window comes
// to the front with the input only as it is shown.
bool WindowsCanBeRaised() {
  return QGuiApplication::platformName() == QLatin1String("xcb") &&
         !qEnvironmentVariableIsSet("WAYLAND_DISPLAY");
}

}  // namespace

bool ActivationWatcher::eventFilter(QObject* o, QEvent* e) {
  if (e->type() == QEvent::WindowActivate && o->isWidgetType())
    NoteHolderActivated(static_cast<QWidget*>(o));
  return false;
}

// A window manager or compositor brings a clicked window to the front and gives it the input,
// also the main window while another window holds the input. The holder takes the front and
// the input back.
void HandBackInput(ToolWindow* activated) {
  if (activated != Kit().windows[0]) return;
  QPointer<QWidget> holder = InputHolder();
  if (!holder || holder == activated || Kit().holderWithInput != holder) return;
  // Later: the window system has not finished activating the main window yet.
  QTimer::singleShot(0, holder, [holder] {
    if (!holder || !holder->isVisible() || HasTheInput(holder)) return;
    if (!WindowsCanBeRaised()) {
      Kit().holderWithInput = nullptr;
      holder->hide();
      holder->show();
    }
    holder->raise();
    holder->activateWindow();
  });
}

// The X events' layout is the X protocol's: code 9 for FocusIn, detail, sequence number,
// window, mode.
bool X11FocusWatcher::nativeEventFilter(const QByteArray& type, void* message, qintptr*) {
  struct FocusIn {
    quint8 code, detail;
    quint16 sequence;
    quint32 window;
    quint8 mode;
  };
  const quint8 FocusInCode = 9, NotifyNormal = 0, NotifyPointer = 5;
  if (type != "xcb_generic_event_t") return false;
  const auto* e = static_cast<const FocusIn*>(message);
  if ((e->code & 0x7f) != FocusInCode || e->mode != NotifyNormal || e->detail == NotifyPointer)
    return false;
  Kit().x11Focus = e->window;
  if (QWidget* holder = InputHolder(); holder && HasTheInput(holder)) NoteHolderActivated(holder);
  ToolWindow* mainWindow = Kit().windows[0];
  if (mainWindow && HasTheInput(mainWindow) && QApplication::activeModalWidget())
    HandBackInput(mainWindow);
  return false;
}

}  // namespace toolkit
