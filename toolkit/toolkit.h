// toolkit/toolkit.h - numbered windows and controls, one event queue and the modal choosers.
// The rest of the tool sees the windowing toolkit only through these procedures.
//
// Operations:
//   StartToolkit(argc, argv), StopToolkit()   StartToolkit is false, and has said why on
//                              stderr, when there is no display to open a window on
//   OpenWindow(window, box, title, style, stacking)  shown at once, at the box's size and no
//                                other (it floats in tiling compositors); a window KeptOnTop
//                                stays above other windows from its first showing
//   CloseWindow, EnableWindow, WindowIsOpen, WindowIsEnabled
//   SetWindowTitle, WindowTitle
//   ShowBusy(busy), ShowsBusy()  busy cursor on every window; while busy, key and mouse input
//                                is swallowed, never handled late
//   BusyScope                    busy for its lifetime: however the command inside it ends,
//                                the cursor, the input and the main window's title come back
//   RepaintWindows()             paints what changed and shows it now, inside a long command
//   ShowProgress(control, stage, done, count)  a progress bar over the control that started a
//                                long command: "stage done of count", its value the count done,
//                                its description the stage, for the screen and screen readers
//   EndProgress(control, outcome) the bar gone; the control's accessible description becomes
//                                the outcome, changed once, for a screen reader to say
//   MakeFrame, MakeButton, MakeCheckBox, MakeOption, MakeLabel, MakeField, MakeEditor,
//     MakeListView, MakePictureView, MakeTrackBar
//   SetDefaultButton(button)     Enter in the button's window presses it, or the button that
//                                has the focus there
//   LoadFont, SetControlFont, EnableControl, ControlIsEnabled, ControlExists, ControlBox
//   NameControl(control, name)   the name a screen reader speaks for the control
//   NamePictureFile(view, fileName)  a picture view's name says the file of the picture it
//                                shows, until it is given another picture
//   NameWindow(window, name, description)  what a screen reader speaks for the window, in
//                                place of its title
//   DescribeValue(control, text) what a screen reader reads as the control's description, and
//                                a read-only field's value, in place of its text and back
//                                colour, until either is set again
//   TieLabel(label, control)     the label beside a control names it to assistive technology
//   PassFocusOn(control)         the focus goes to the control's neighbour in the Tab order
//   ControlState/SetControlState, ControlText/SetControlText, BackColour/SetBackColour
//   AddItem, SetItem, RemoveItem, ClearItems, CountItems, ItemText (list views: each item
//                                shows its text and gives back the bytes it was given)
//   SetItemTip(list, index, tip) the item's tooltip and the text a screen reader reads for it,
//                                whole where the list cuts the text it shows; until the item's
//                                text is set again
//   FocusItem(list, row)         the list takes the focus on that row, selected; assistive
//                                technology hears of the row. Posts nothing
//   ShowPicture, ShownPicture (picture views; a picture made at a pixel ratio above 1 is
//                                drawn at that many device pixels to a pixel of its box)
//   ControlPixelRatio(control)   device pixels to one pixel of the control's box: 2 on a
//                                screen at scale 2
//   ShowWindowNow(window)        the window painted and mapped on the screen before this
//                                returns, as far as the display answers within a moment
//   WindowIsExposed(window)      whether the display shows the window
//   WaitEvent, PollEvent, PostEvent
//   CallOnWindowThread(work)     work() runs on the window's thread at its next turn through
//                                the window system's events; safe to call from any thread;
//                                nothing runs when the toolkit is not started
//   RunWhileWindowsAnswer(work)  work() runs on a thread of its own while the window's thread
//                                paints and answers the window system; input given meanwhile,
//                                and work of CallOnWindowThread, wait until work() has returned
//                                and then come in order. Returns once it has, rethrowing what
//                                it threw. Inside another such wait, or without a thread to
//                                spare or a toolkit, work() runs on the calling thread
//   ShowMessage, ChooseFile, ChooseFont, PicturesFolder
//   AnswerDialogsWith (tests answer the modal choosers without a blocking dialog)
//
// Semantics the tool relies on, unlike the toolkit's defaults: disabling a control takes its
// focus without handing it to another control; setting a state, text or item posts no event;
// a control event equal to the last one still waiting is dropped. A read-only field reports a
// mouse press, Space, and the focus brought to it by the keyboard (Tab, Shift+Tab); not the
// focus it keeps or gets back as its window is activated; assistive technology sees it as a
// button whose Press action reports as a click does. Every control carries a font of
// the toolkit's own, so a desktop theme's fonts change no caption. A window that is clicked
// or activated while a secondary window or a modal box holds the input hands it back to that
// window, which comes to the front. The control with the focus shows it from the moment its
// window opens, lists and editors included. A control made inside a frame's box belongs to
// the frame, whose caption assistive technology speaks with it.
#pragma once
#include <functional>
#include <string>
#include <vector>

#include "imaging/picture.h"

struct Box {
  int x, y, w, h;
};

enum WindowStyle { MainStyle, DialogStyle };
enum WindowStacking { AmongOthers, KeptOnTop };
// CancelRequest: Escape in a window that no control used; `control` is the window's number.
enum EventKind { NoEvent, ControlEvent, CloseRequest, CancelRequest, OtherEvent };

struct Event {
  EventKind kind = NoEvent;
  int control = -1;
  bool operator==(const Event& o) const { return kind == o.kind && control == o.control; }
};

struct FontChoice {
  bool chosen = false;
  std::string face;
  int points = 0;     // whole points, truncated
  int styleBits = 0;  // 256: weight exactly 700, 512: italic
};

bool StartToolkit(int& argc, char** argv);
void StopToolkit();

bool OpenWindow(int window, Box box, const std::string& title, WindowStyle style,
                WindowStacking stacking = AmongOthers);
void CloseWindow(int window);
void EnableWindow(int window, bool enable);
bool WindowIsOpen(int window);
bool WindowIsEnabled(int window);
void SetWindowTitle(int window, const std::string& title);
std::string WindowTitle(int window);
void ShowBusy(bool busy);
bool ShowsBusy();

class BusyScope {
 public:
  BusyScope();
  ~BusyScope();
  BusyScope(const BusyScope&) = delete;
  BusyScope& operator=(const BusyScope&) = delete;

 private:
  std::string title_;
};
void RepaintWindows();
void ShowProgress(int control, const std::string& stage, int done, int count);
void EndProgress(int control, const std::string& outcome);

void MakeFrame(int window, int control, Box box, const std::string& caption);
void MakeButton(int window, int control, Box box, const std::string& caption);
void MakeCheckBox(int window, int control, Box box, const std::string& caption);
void MakeOption(int window, int control, Box box, const std::string& caption, bool startsGroup);
void MakeLabel(int window, int control, Box box, const std::string& text, bool sunken);
void MakeField(int window, int control, Box box, const std::string& text, bool readOnly);
void MakeEditor(int window, int control, Box box, const std::string& text);
void MakeListView(int window, int control, Box box);
void MakePictureView(int window, int control, Box box);
void MakeTrackBar(int window, int control, Box box, int minimum, int maximum);
// A window with a default button takes Enter as dialogs do: it presses the button that has the
// focus, else the default button while it is enabled. A window without one leaves Enter alone.
void SetDefaultButton(int button);

void LoadFont(int font, const std::string& face, int points);
void SetControlFont(int control, int font);
void EnableControl(int control, bool enable);
bool ControlIsEnabled(int control);
bool ControlExists(int control);
Box ControlBox(int control);  // where the control stands in its window; all 0 when there is none;
                              // a picture view: the box it was made with, frame left out
// A control that shows a value (a font button, a folder label) keeps its caption as its
// accessible description; a control with a back colour describes it in red, green and blue.
void NameControl(int control, const std::string& name);
void NamePictureFile(int view, const std::string& fileName);
void NameWindow(int window, const std::string& name, const std::string& description);
// For a value the text does not say by itself, such as a mark that stands for a file.
void DescribeValue(int control, const std::string& text);
void TieLabel(int label, int control);
// The neighbour is the control before it when Shift+Tab brought the focus to it last, else the
// one after it, as Tab and Shift+Tab pick them; no event is posted on the way. An editable
// field it comes to has its text selected, as Tab leaves it.
void PassFocusOn(int control);

// State: check box 1/0, option 1/0, list view selected index (-1 none), track bar position.
int ControlState(int control);
void SetControlState(int control, int state);
// Text: caption of buttons, text of labels and fields, editor text with CR LF line ends;
// setting a list view's text selects the first item equal to it, ignoring case, else none.
std::string ControlText(int control);
void SetControlText(int control, const std::string& text);
// Colour value: red + 256 x green + 65536 x blue.
int BackColour(int control);
void SetBackColour(int control, int colourValue);

void AddItem(int control, int index, const std::string& text);  // index -1: at the end
void SetItem(int control, int index, const std::string& text);  // in place, selection kept
void SetItemTip(int control, int index, const std::string& tip);
void RemoveItem(int control, int index);  // removing the selected item leaves none selected
void ClearItems(int control);
int CountItems(int control);
std::string ItemText(int control, int index);  // "" out of range
// A row out of range: the list takes the focus on no row.
void FocusItem(int control, int row);

void ShowPicture(int control, const PictureRef& picture,  // null: shows nothing
                 double pixelRatio = 1);
PictureRef ShownPicture(int control);
double ControlPixelRatio(int control);
void ShowWindowNow(int window);
bool WindowIsExposed(int window);

Event WaitEvent();
bool PollEvent(Event& event);  // handles pending window events, then takes one if queued
void PostEvent(Event event);
void CallOnWindowThread(std::function<void()> work);
void RunWhileWindowsAnswer(const std::function<void()>& work);

// One filter of the file chooser: its label, and patterns split by ";".
struct FileFilter {
  std::string label;
  std::string patterns;
};

void ShowMessage(const std::string& text);
// The first filter is the one in force when the chooser opens.
std::string ChooseFile(const std::string& title, const std::string& startFolder,
                       const std::vector<FileFilter>& filters);
FontChoice ChooseFont(const std::string& face, int points);
// The user's pictures folder (XDG_PICTURES_DIR) when it exists, else the home folder; with a
// trailing separator.
std::string PicturesFolder();

// What a person picks in the font chooser, before it is reduced to a FontChoice.
struct FontAnswer {
  bool chosen = false;
  std::string face;
  double points = 0;
  int weight = 400;  // 100 to 900, 700 being bold
  bool italic = false;
};

// Test seam: while set, the choosers call these instead of opening a dialog, and every
// message box text is appended to messages.
struct DialogAnswers {
  std::function<std::string(const std::string& title)> file;
  std::function<FontAnswer(const std::string& face, int points)> font;
  std::vector<std::string> messages;
};
void AnswerDialogsWith(DialogAnswers* answers);
