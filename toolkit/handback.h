// toolkit/handback.h - the input handed back to the window that holds it. While a modal box or
// chooser is open, or the secondary window while the main window takes none, a window manager
// or compositor may still bring the clicked main window to the front with the input; the
// holder takes both back, under X11, XWayland and Wayland.
//
// Operations:
//   HandBackInput(activated)     a window was activated: when it is the main window and
//                                another window holds the input, that window comes back to
//                                the front with the input, once the activation is over
//   ActivationWatcher            the application-wide filter that notes the input holder's
//                                activations: only from a holder that has had the input can
//                                the main window have taken it
//   X11FocusWatcher              the native filter that follows the X11 focus, which Qt's
//                                active window does not always follow, and hands the input back
//                                when the main window gets the focus while a modal box is open
#pragma once
#include <QAbstractNativeEventFilter>
#include <QObject>

namespace toolkit {

class ToolWindow;

void HandBackInput(ToolWindow* activated);

class ActivationWatcher : public QObject {
 protected:
  bool eventFilter(QObject* o, QEvent* e) override;
};

class X11FocusWatcher : public QAbstractNativeEventFilter {
 public:
  bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override;
};

}  // namespace toolkit
