// ui/mainwindow.cpp - the main window, the event loop and the dispatch by control number.
#include "ui/mainwindow.h"

#include <new>

#include "toolkit/controls.h"
#include "ui/colourwindow.h"
#include "ui/commands.h"
#include "ui/fontwindow.h"
#include "ui/lists.h"
#include "ui/selection.h"
#include "ui/setorder.h"
#include "workspace/workspace.h"

namespace {

// The page text editor's starting text, handed to MakeEditor below; its paragraphs are separated
// by CR LF pairs.
const char* const DefaultPageText =
    "Welcome to my picture album.]]"
    "\r\n\r\nLast modified: 31st February 2010]]"
    "\r\n\r\nBest viewed at 1024 x 768";

// Every control is made here before anything else touches it. SetStartStates, NameControls and the
// event dispatch all address controls by these numbers, so BuildMainWindow must call this first.
void MakeControls() {
  const int W = MainWindow;
  MakeFrame(W, HeadingFrame, {330, 30, 330, 45}, "Heading");
  MakeFrame(W, TextFrame, {330, 75, 330, 45}, "Text");
  MakeFrame(W, FormatFrame, {330, 165, 330, 30}, "Format");
  MakeFrame(W, BackgroundFrame, {180, 30, 140, 185}, "Background");
  MakeFrame(W, ProcessFrame, {10, 25, 160, 190}, "");
  MakeFrame(W, CaptionsFrame, {330, 120, 330, 45}, "Captions");
  MakeButton(W, SaveButton, {420, 510, 90, 20}, "Save");
  MakeButton(W, AbandonButton, {580, 510, 80, 20}, "Abandon");
  MakeButton(W, SetOrderButton, {20, 510, 90, 20}, "Set order");
  MakeButton(W, ProcessButton, {40, 185, 80, 20}, "Process");
  MakeButton(W, HeadingFontButton, {350, 50, 240, 20}, "Arial,sans-serif/30/Bold  Italic");
  MakeButton(W, TextFontButton, {350, 95, 240, 20}, "Arial,sans-serif/14/");
  MakeButton(W, CaptionFontButton, {350, 140, 240, 20}, "Arial,sans-serif/10/");
  MakeCheckBox(W, ThumbnailsCheck, {20, 35, 110, 20}, "Create thumbnails");
  MakeCheckBox(W, RenameCheck, {20, 155, 60, 20}, "Rename");
  MakeCheckBox(W, CreditLineCheck, {510, 197, 150, 20}, "Allow Marvane label");
  MakeCheckBox(W, NumberedCaptionsCheck, {330, 197, 160, 20}, "Numbered captions");
  MakeEditor(W, PageTextEditor, {20, 245, 640, 105}, DefaultPageText);
  MakeEditor(W, CaptionEditor, {360, 375, 300, 125}, "");
  MakePictureView(W, BackgroundPreview, {190, 147, 70, 60});
  MakePictureView(W, PicturePreview, {150, 375, 200, 150});
  MakeListView(W, PictureList, {20, 375, 120, 125});
  MakeListView(W, BackgroundList, {190, 50, 120, 95});
  MakeOption(W, NoAdjustOption, {20, 65, 110, 20}, "No adjust", true);
  MakeOption(W, Reduce480Option, {20, 85, 130, 20}, "Reduce to 640 x 480", false);
  MakeOption(W, Reduce600Option, {20, 105, 130, 20}, "Reduce to 800 x 600", false);
  MakeOption(W, Reduce768Option, {20, 125, 130, 20}, "Reduce to 1024 x 768", false);
  MakeOption(W, HorizontalOption, {410, 178, 100, 10}, "Horizontal", true);
  MakeOption(W, VerticalOption, {540, 178, 80, 10}, "Vertical", false);
  MakeField(W, PageNameField, {390, 5, 200, 20}, "", false);
  MakeField(W, BackgroundColourField, {270, 170, 45, 30}, "000000", true);
  MakeField(W, PageTitleField, {75, 220, 220, 20}, "Picture page", false);
  MakeField(W, PageHeadingField, {385, 220, 275, 20}, "My pictures!", false);
  MakeField(W, RenamePrefixField, {110, 155, 40, 20}, "pic", false);
  MakeField(W, HeadingColourField, {600, 50, 50, 20}, "000000", true);
  MakeField(W, TextColourField, {600, 95, 50, 20}, "000000", true);
  MakeField(W, CaptionColourField, {600, 140, 50, 20}, "000000", true);
  MakeLabel(W, FolderLabel, {20, 5, 60, 20}, "Folder", false);
  MakeLabel(W, WebPageLabel, {320, 5, 70, 20}, "Web page", false);
  MakeLabel(W, FrameTitleLabel, {20, 222, 50, 20}, "Frame title", false);
  MakeLabel(W, PageHeadingLabel, {310, 222, 70, 20}, "Page heading", false);
  MakeLabel(W, AlbumFolderLabel, {80, 5, 220, 20}, "", true);
}

// What a screen reader speaks for each control whose caption does not say it.
void NameControls() {
  // A label of -1 means the control has no visible label to tie; only the name is set.
  const struct {
    int control;
    const char* name;
    int label;  // the label beside it, or -1
  } names[] = {{PageNameField, "Web page", WebPageLabel},
               {PageTitleField, "Frame title", FrameTitleLabel},
               {PageHeadingField, "Page heading", PageHeadingLabel},
               {AlbumFolderLabel, "Album folder", FolderLabel},
               {RenamePrefixField, "Rename prefix", -1},
               {PageTextEditor, "Page text", -1},
               {CaptionEditor, "Caption", -1},
               {PictureList, "Pictures", -1},
               {BackgroundList, "Background pictures", -1},
               {PicturePreview, "Selected picture", -1},
               {BackgroundPreview, "Background picture", -1},
               {BackgroundColourField, "Background colour", -1},
               {HeadingColourField, "Heading colour", -1},
               {TextColourField, "Text colour", -1},
               {CaptionColourField, "Caption colour", -1},
               {HeadingFontButton, "Heading font", -1},
               {TextFontButton, "Text font", -1},
               {CaptionFontButton, "Caption font", -1},
               {ProcessFrame, "Process", -1}};
  // Each control gets its spoken name, and TieLabel runs only for entries whose label is 0 or
  // above. For example, PageNameField is tied to WebPageLabel, while PictureList is only named.
  for (const auto& n : names) {
    NameControl(n.control, n.name);
    if (n.label >= 0) TieLabel(n.label, n.control);
  }
}

// The fonts set here are FixedFont and ProportionalFont, which LoadWindowFonts loads. It is called
// before BuildMainWindow, so the fonts exist when the controls are given them.
void SetStartStates() {
  static const int fixedFont[] = {
      HeadingFrame,    TextFrame,         FormatFrame,           BackgroundFrame,
      CaptionsFrame,   SaveButton,        AbandonButton,         SetOrderButton,
      ProcessButton,   CreditLineCheck,   NumberedCaptionsCheck, CaptionEditor,
      PictureList,     BackgroundList,    HorizontalOption,      VerticalOption,
      PageNameField,   RenamePrefixField, FolderLabel,           WebPageLabel,
      AlbumFolderLabel};
  // The three controls in the next loop are the only ones in this file given the proportional
  // font; the rest listed here get the fixed one.
  for (int c : fixedFont) SetControlFont(c, FixedFont);
  for (int c : {PageTextEditor, PageTitleField, PageHeadingField})
    SetControlFont(c, ProportionalFont);
  // State 1 ticks three check boxes and selects NoAdjustOption and HorizontalOption in their
  // option groups. RenameCheck is left in its made state.
  SetControlState(ThumbnailsCheck, 1);
  SetControlState(CreditLineCheck, 1);
  SetControlState(NumberedCaptionsCheck, 1);
  SetControlState(NoAdjustOption, 1);
  SetControlState(HorizontalOption, 1);
  // The four colour fields show colour 0 as their background, matching the "000000" text they were
  // made with.
  for (int c : {BackgroundColourField, HeadingColourField, TextColourField, CaptionColourField})
    SetBackColour(c, 0);
}

}  // namespace

void LoadWindowFonts() {
  LoadFont(FixedFont, "Fixedsys", 9);
  LoadFont(ProportionalFont, "Arial", 10);
}

bool BuildMainWindow() {
  // When the window cannot be opened, no control is made and the caller gets false.
  if (!OpenWindow(MainWindow, {216, 0, 670, 535}, "Quorel", MainStyle, KeptOnTop)) return false;
  MakeControls();
  SetStartStates();
  NameControls();
  // This runs last, once PictureList exists and has its name and state.
  WatchAlbumInPictureList();
  return true;
}

// The action is chosen by the letter the opening window left in Workspace.pendingAction: "O" is
// the set-order window, a colour letter is the colour window, and "h", "t" or "c" is a font
// window.
void ApplyPendingAction() {
  EnableWindow(MainWindow, true);
  const std::string& letter = Workspace.pendingAction;
  // A letter matching no branch, such as "U" after a cut, applies nothing, but the main window is
  // still enabled and the secondary window closed.
  if (letter == "O")
    ApplyOrder();
  else if (IsColourLetter(letter))
    ApplyColour(letter);
  else if (letter == "h" || letter == "t" || letter == "c")
    ApplyFont(letter);
  // Closed in every case, after the apply step has read whatever it needs from the secondary
  // window's controls.
  CloseWindow(SecondaryWindow);
}

// The colour window alone has a way back besides OK: a keyboard user whom Tab took into a
// colour field leaves it, a background picture included, as it was. The other windows have
// none.
void CancelPendingAction() {
  // Escape in the set-order or font window does nothing here: those windows stay open, and the
  // main window stays disabled.
  if (!WindowIsOpen(SecondaryWindow) || !IsColourLetter(Workspace.pendingAction)) return;
  EnableWindow(MainWindow, true);
  LeaveColourField(Workspace.pendingAction);
  CloseWindow(SecondaryWindow);
}

namespace {

bool HandleEvent(const Event& event) {
  // A close request ends the event loop at once; nothing is applied or saved.
  if (event.kind == CloseRequest) return false;
  // After the cancel is handled, the event is not a ControlEvent, so the next line returns true
  // and the loop continues.
  if (event.kind == CancelRequest && event.control == SecondaryWindow) CancelPendingAction();
  if (event.kind != ControlEvent) return true;
  // Controls of the main window and the secondary windows share one numbering, so OK, CUT, PASTE,
  // the order list and the colour bars are dispatched here too.
  switch (event.control) {
    case SaveButton:
      WriteAlbumPage();
      break;
    case AbandonButton:
      // Abandon ends the loop like a close request, without writing the page.
      return false;
    case SetOrderButton:
      OpenSetOrderWindow();
      break;
    case ProcessButton:
      ProcessPictures();
      break;
    case OkButton:
      ApplyPendingAction();
      break;
    case PasteButton:
      PasteEntry();
      break;
    case CutButton:
      CutEntry();
      break;
    // The three font buttons share one handler, which tells them apart by the control number
    // passed to it.
    case HeadingFontButton:
    case TextFontButton:
    case CaptionFontButton:
      SelectFontButton(event.control);
      break;
    case PictureList:
      SelectPictureEntry();
      break;
    case BackgroundList:
      SelectBackgroundPicture();
      break;
    case OrderList:
      ShowClickedEntry();
      break;
    // Both family options share one handler, which is told which option fired.
    case SansSerifOption:
    case SerifOption:
      SelectGenericFamily(event.control);
      break;
    case BackgroundColourField:
    case HeadingColourField:
    case TextColourField:
    case CaptionColourField:
      SelectColourField(event.control);
      break;
    // Moving any of the three colour bars refreshes the colour window the same way.
    case RedBar:
    case GreenBar:
    case BlueBar:
      UpdateColourWindow();
      break;
    // Events from the check boxes, options and fields not listed above keep the loop running
    // without a handler.
    default:
      break;
  }
  return true;
}

// A handler that runs out of memory on a huge picture gives up that command, not the tool.
bool HandleSafely(const Event& event) {
  // Only std::bad_alloc is caught. Any other exception still leaves the loop and the tool.
  try {
    return HandleEvent(event);
  } catch (const std::bad_alloc&) {
    // Returning true keeps the loop going after the failed command.
    return true;
  }
}

}  // namespace

// Blocks in WaitEvent between events, and ends when a handler returns false, that is on a close
// request or on Abandon.
void RunEventLoop() {
  while (HandleSafely(WaitEvent())) {
  }
}

bool RunPendingEvents() {
  Event event;
  // PollEvent returns false once nothing is queued, so this never blocks. On the first event that
  // ends the tool it returns false, and any events after it stay queued.
  while (PollEvent(event))
    if (!HandleSafely(event)) return false;
  return true;
}
