// toolkit/windows.h - the toolkit's windows: numbered top-level widgets that ask to be closed
// rather than closing, the busy state, and windows shown on the screen at once.
//
// Operations:
//   ToolWindow                   a numbered window; its controls live on `content`, so that
//                                disabling its input leaves a secondary window parented to it
//                                enabled. Closing posts a close request, Escape that no control
//                                used a cancel request, Enter presses the focused or default
//                                button (toolkit.h, SetDefaultButton), activation hands the
//                                input back to the window that holds it
//   InputSwallower               the filter that swallows key, mouse and wheel input while busy
//
// The window operations of toolkit/toolkit.h live in windows.cpp: OpenWindow, CloseWindow,
// EnableWindow, the titles, ShowBusy and BusyScope, RepaintWindows, ShowWindowNow.
#pragma once
#include <QObject>
#include <QPointer>
#include <QWidget>

namespace toolkit {

class ToolWindow : public QWidget {
 public:
  ToolWindow(int number, QWidget* parent, Qt::WindowFlags flags);
  const int number;
  QWidget* content;
  QPointer<QWidget> focusBeforeDisable;

 protected:
  void closeEvent(QCloseEvent* e) override;
  void resizeEvent(QResizeEvent*) override;
  void keyPressEvent(QKeyEvent* e) override;
  bool event(QEvent* e) override;

 private:
  bool PressForEnter();
};

class InputSwallower : public QObject {
 protected:
  bool eventFilter(QObject*, QEvent* e) override;
};

}  // namespace toolkit
