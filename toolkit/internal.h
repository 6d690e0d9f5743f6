// toolkit/internal.h - what the toolkit's own files share: the one record of its state, and
// the windows and controls found by their numbers. Only files of toolkit/ include it.
//
// Operations:
//   Kit()                          the toolkit's state: windows, controls, fonts, the event
//                                  queue, the filters it installed, who holds the input
//   Find(control)                  the record of a control that exists, else null
//   As<W>(control)                 the control's widget as a W; null when there is none or it
//                                  is no W
//   IsWindowNumber(window)         0 (main) or 1 (secondary)
//   WindowOf(window)               the open window of that number, else null
//   DestroyControl(control)        the control and its record gone, if there is one
//   HideProgress()                 the progress bar of ShowProgress hidden (progress.cpp): a
//                                  command that ends, however, leaves none behind
//   IsUserInput(event)             a key, mouse button, wheel, touch or context menu event
//                                  (windows.cpp)
#pragma once
#include <QFont>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <deque>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "imaging/picture.h"
#include "toolkit/toolkit.h"

class QButtonGroup;

namespace toolkit {

enum Kind {
  Frame,
  Button,
  CheckBox,
  Option,
  Label,
  Field,
  Editor,
  ListView,
  PictureView,
  TrackBar
};

struct ControlRecord {
  QPointer<QWidget> widget;
  int window = 0;
  Kind kind = Frame;
  int backColour = -1;
  PictureRef picture;
  Box made{0, 0, 0, 0};  // the box it was made with
  // Text set that is not UTF-8 is shown as Latin-1; while it stands unedited, reading it
  // gives back the bytes that were set, so a file name keeps naming its file.
  std::string foreignBytes;
  QString foreignShown;
  QString name;         // what NameControl gave
  QString pictureFile;  // of the picture a picture view shows, where it was told
  QString
      spokenValue;  // what DescribeValue or EndProgress gave, until the text or back colour is set
};

class ToolWindow;
class InputSwallower;
class FocusWatcher;
class ListClickWatcher;
class X11FocusWatcher;

// Everything the toolkit keeps between calls, for the life of the process.
struct ToolkitState {
  ToolWindow* windows[2] = {};
  std::map<int, ControlRecord> controls;
  QButtonGroup* optionGroup[2] = {};  // the group a window's next option joins
  std::deque<Event> queue;
  QFont interfaceFont;  // of every control not given one of the loaded fonts
  QFont fonts[3];
  bool fontLoaded[3] = {};
  InputSwallower* inputSwallower = nullptr;  // set while busy
  bool takingFocus = false;  // the toolkit itself is taking a control's focus: no event for that
  FocusWatcher* focusWatcher = nullptr;
  ListClickWatcher* listClickWatcher = nullptr;
  // Installed with the activation watcher and the accessible roles, once for the process.
  X11FocusWatcher* x11FocusWatcher = nullptr;
  WId x11Focus = 0;                   // the X11 window that has the focus
  QPointer<QWidget> holderWithInput;  // the input holder that has had the input since shown
  DialogAnswers* answers = nullptr;
  // While RunWhileWindowsAnswer waits, the work CallOnWindowThread brings is held here.
  int waitsForWork = 0;
  std::vector<std::function<void()>> heldWork;
  // Qt's messages while it starts, held back, and the handler they go to afterwards.
  QtMessageHandler handlerBeforeStart = nullptr;
  std::vector<std::pair<QtMsgType, QString>> startMessages;
};

ToolkitState& Kit();

ControlRecord* Find(int control);

template <class W>
W* As(int control) {
  ControlRecord* r = Find(control);
  return r ? qobject_cast<W*>(r->widget.data()) : nullptr;
}

bool IsWindowNumber(int window);
ToolWindow* WindowOf(int window);
void DestroyControl(int control);
void HideProgress() noexcept;
bool IsUserInput(const QEvent* e);

}  // namespace toolkit
