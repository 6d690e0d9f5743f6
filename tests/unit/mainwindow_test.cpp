// The main window's controls in their start-up state, the option groups, and the loop's end.
#include <QApplication>
#include <QCloseEvent>
#include <QLineEdit>
#include <QTest>
#include <map>

#include "tests/support/fixtures.h"
#include "tests/support/window.h"
#include "toolkit/controls.h"
#include "toolkit/toolkit_qt.h"
#include "ui/mainwindow.h"
#include "workspace/workspace.h"

namespace {

struct ControlCase {
  int number;
  const char* qtClass;
  const char* text;  // caption or text; nullptr where the control has none to check
  int state;         // -2: not checked
  QRect geometry;
};

const ControlCase Controls[] = {
    {HeadingFrame, "QGroupBox", "Heading", -2, {330, 30, 330, 45}},
    {TextFrame, "QGroupBox", "Text", -2, {330, 75, 330, 45}},
    {FormatFrame, "QGroupBox", "Format", -2, {330, 165, 330, 30}},
    {BackgroundFrame, "QGroupBox", "Background", -2, {180, 30, 140, 185}},
    {ProcessFrame, "QGroupBox", "", -2, {10, 25, 160, 190}},
    {CaptionsFrame, "QGroupBox", "Captions", -2, {330, 120, 330, 45}},
    {SaveButton, "QPushButton", "Save", -2, {420, 510, 90, 20}},
    {AbandonButton, "QPushButton", "Abandon", -2, {580, 510, 80, 20}},
    {SetOrderButton, "QPushButton", "Set order", -2, {20, 510, 90, 20}},
    {ProcessButton, "QPushButton", "Process", -2, {40, 185, 80, 20}},
    {HeadingFontButton, "QPushButton", "Arial,sans-serif/30/Bold  Italic", -2, {350, 50, 240, 20}},
    {TextFontButton, "QPushButton", "Arial,sans-serif/14/", -2, {350, 95, 240, 20}},
    {CaptionFontButton, "QPushButton", "Arial,sans-serif/10/", -2, {350, 140, 240, 20}},
    {ThumbnailsCheck, "QCheckBox", "Create thumbnails", 1, {20, 35, 110, 20}},
    {RenameCheck, "QCheckBox", "Rename", 0, {20, 155, 60, 20}},
    {CreditLineCheck, "QCheckBox", "Allow Marvane label", 1, {510, 197, 150, 20}},
    {NumberedCaptionsCheck, "QCheckBox", "Numbered captions", 1, {330, 197, 160, 20}},
    {PageTextEditor, "QPlainTextEdit", nullptr, -2, {20, 245, 640, 105}},
    {CaptionEditor, "QPlainTextEdit", "", -2, {360, 375, 300, 125}},
    {BackgroundPreview, "QLabel", nullptr, -2, {190, 147, 70, 60}},
    {PicturePreview, "QLabel", nullptr, -2, {150, 375, 200, 150}},
    {PictureList, "QListWidget", nullptr, -1, {20, 375, 120, 125}},
    {BackgroundList, "QListWidget", nullptr, -1, {190, 50, 120, 95}},
    {NoAdjustOption, "QRadioButton", "No adjust", 1, {20, 65, 110, 20}},
    {Reduce480Option, "QRadioButton", "Reduce to 640 x 480", 0, {20, 85, 130, 20}},
    {Reduce600Option, "QRadioButton", "Reduce to 800 x 600", 0, {20, 105, 130, 20}},
    {Reduce768Option, "QRadioButton", "Reduce to 1024 x 768", 0, {20, 125, 130, 20}},
    {HorizontalOption, "QRadioButton", "Horizontal", 1, {410, 178, 100, 10}},
    {VerticalOption, "QRadioButton", "Vertical", 0, {540, 178, 80, 10}},
    {PageNameField, "QLineEdit", "", -2, {390, 5, 200, 20}},
    {BackgroundColourField, "QLineEdit", "000000", -2, {270, 170, 45, 30}},
    {PageTitleField, "QLineEdit", "Picture page", -2, {75, 220, 220, 20}},
    {PageHeadingField, "QLineEdit", "My pictures!", -2, {385, 220, 275, 20}},
    {RenamePrefixField, "QLineEdit", "pic", -2, {110, 155, 40, 20}},
    {HeadingColourField, "QLineEdit", "000000", -2, {600, 50, 50, 20}},
    {TextColourField, "QLineEdit", "000000", -2, {600, 95, 50, 20}},
    {CaptionColourField, "QLineEdit", "000000", -2, {600, 140, 50, 20}},
    {FolderLabel, "QLabel", "Folder", -2, {20, 5, 60, 20}},
    {WebPageLabel, "QLabel", "Web page", -2, {320, 5, 70, 20}},
    {FrameTitleLabel, "QLabel", "Frame title", -2, {20, 222, 50, 20}},
    {PageHeadingLabel, "QLabel", "Page heading", -2, {310, 222, 70, 20}},
    {AlbumFolderLabel, "QLabel", "", -2, {80, 5, 220, 20}},
};

using MainWindowTest = WindowTest;

TEST_F(MainWindowTest, EveryControlStartsAsTheWindowTableSays) {
  QWidget* window = WindowWidget(MainWindow);
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(window->windowTitle(), "Quorel");
  EXPECT_TRUE(window->windowFlags() & Qt::WindowStaysOnTopHint);
  EXPECT_EQ(window->size(), QSize(670, 535));
  for (const ControlCase& c : Controls) {
    SCOPED_TRACE(c.number);
    QWidget* w = ControlWidget(c.number);
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(w->inherits(c.qtClass)) << w->metaObject()->className();
    if (c.text) {
      EXPECT_EQ(ControlText(c.number), c.text);
    }
    if (c.state != -2) {
      EXPECT_EQ(ControlState(c.number), c.state);
    }
    if (c.number != BackgroundPreview && c.number != PicturePreview) {
      EXPECT_EQ(QRect(w->mapTo(window, QPoint(0, 0)), w->size()), c.geometry);
    }
    EXPECT_TRUE(w->isEnabled());
  }
  EXPECT_EQ(ControlText(PageTextEditor),
            "Welcome to my picture album.]]\r\n\r\nLast modified: 31st February 2010]]"
            "\r\n\r\nBest viewed at 1024 x 768");
  for (int field :
       {BackgroundColourField, HeadingColourField, TextColourField, CaptionColourField}) {
    EXPECT_EQ(BackColour(field), 0);
    EXPECT_TRUE(qobject_cast<QLineEdit*>(ControlWidget(field))->isReadOnly());
  }
}

TEST_F(MainWindowTest, TabMovesThroughControlsInTheOrderTheyAreMade) {
  // Save is the first control that takes the focus, the font buttons follow Process.
  QWidget* save = ControlWidget(SaveButton);
  save->setFocus();
  EXPECT_EQ(save->nextInFocusChain(), ControlWidget(AbandonButton));
  EXPECT_EQ(ControlWidget(ProcessButton)->nextInFocusChain(), ControlWidget(HeadingFontButton));
}

// Every control that takes input, in the order they are made; an option group is one stop
// (arrow keys move within it).
TEST_F(MainWindowTest, TabVisitsEveryControlThatTakesInputInTheOrderTheyAreMade) {
  const int order[] = {
      SaveButton,         AbandonButton,     SetOrderButton,        ProcessButton,
      HeadingFontButton,  TextFontButton,    CaptionFontButton,     ThumbnailsCheck,
      RenameCheck,        CreditLineCheck,   NumberedCaptionsCheck, PageTextEditor,
      CaptionEditor,      PictureList,       BackgroundList,        NoAdjustOption,
      HorizontalOption,   PageNameField,     BackgroundColourField, PageTitleField,
      PageHeadingField,   RenamePrefixField, HeadingColourField,    TextColourField,
      CaptionColourField, SaveButton};
  ControlWidget(SaveButton)->setFocus(Qt::TabFocusReason);
  std::vector<int> visited;
  for (size_t i = 0; i < std::size(order); i++) {
    QWidget* focus = QApplication::focusWidget();
    int control = -1;
    for (int c = 0; c <= AlbumFolderLabel; c++)
      if (ControlExists(c) && ControlWidget(c) == focus) control = c;
    visited.push_back(control);
    if (focus) QTest::keyClick(focus, Qt::Key_Tab);
  }
  EXPECT_EQ(visited, std::vector<int>(std::begin(order), std::end(order)));
  // Shift+Tab goes back: from Abandon to Save, then round to the last control.
  for (int control : {SaveButton, CaptionColourField}) {
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
    EXPECT_EQ(QApplication::focusWidget(), ControlWidget(control));
  }
}

// ---- the keyboard alone

// The main window's control that has the focus; -1 for none.
int FocusedControl() {
  QWidget* focus = QApplication::focusWidget();
  for (int c = 0; c <= AlbumFolderLabel; c++)
    if (focus && ControlExists(c) && ControlWidget(c) == focus &&
        focus->window() == WindowWidget(MainWindow))
      return c;
  return -1;
}

int ColourFieldOf(const std::string& letter) {
  const std::map<std::string, int> fields = {{"B", BackgroundColourField},
                                             {"H", HeadingColourField},
                                             {"T", TextColourField},
                                             {"C", CaptionColourField}};
  return fields.count(letter) ? fields.at(letter) : -1;
}

bool IsColourField(int control) {
  return control == BackgroundColourField || control == HeadingColourField ||
         control == TextColourField || control == CaptionColourField;
}

// A key as the user presses it: to the control with the focus, else to the active window;
// then the tool handles what it caused.
void PressOnFocus(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
  (void)QTest::qWaitFor([] { return QApplication::activeWindow() != nullptr; }, 1000);
  QWidget* target = QApplication::focusWidget();
  if (!target) target = QApplication::activeWindow();
  ASSERT_NE(target, nullptr) << "no window takes keys";
  QTest::keyClick(target, key, modifiers);
  ASSERT_TRUE(Pump());
}

// The colour window, answered by keys: Tab past the three sliders to OK, and Space.
void AnswerColourWindowByKeys() {
  ASSERT_TRUE(WindowIsOpen(SecondaryWindow));
  for (int i = 0; i < 3; i++) PressOnFocus(Qt::Key_Tab);
  ASSERT_EQ(QApplication::focusWidget(), ControlWidget(OkButton));
  PressOnFocus(Qt::Key_Space);
  ASSERT_FALSE(WindowIsOpen(SecondaryWindow));
}

// Tab (or Shift+Tab) until the focus reaches `last`; a colour field on the way opens its window,
// by the focus or, where OK of a neighbour passed the focus to it, by Space, and is answered.
// Gives every control reached, in order.
std::vector<int> WalkTo(int last, bool forward) {
  std::vector<int> reached;
  for (int step = 0; step < 60; step++) {
    PressOnFocus(forward ? Qt::Key_Tab : Qt::Key_Backtab);
    if (WindowIsOpen(SecondaryWindow)) {
      reached.push_back(ColourFieldOf(Workspace.pendingAction));
      AnswerColourWindowByKeys();
    }
    int control = FocusedControl();
    while (IsColourField(control)) {
      PressOnFocus(Qt::Key_Space);
      EXPECT_TRUE(WindowIsOpen(SecondaryWindow)) << "Space did not open colour field " << control;
      if (!WindowIsOpen(SecondaryWindow)) return reached;
      reached.push_back(control);
      AnswerColourWindowByKeys();
      control = FocusedControl();
    }
    reached.push_back(control);
    if (control == last || control < 0) break;
  }
  return reached;
}

// Tab passes the colour fields both ways (each opens its window once, OK hands the focus on),
// so the keyboard reaches every control; then a title and a heading are typed and saved.
TEST_F(MainWindowTest, TheKeyboardAloneReachesEveryControlAndSavesAPage) {
  TempFolder album;
  UseAlbumFolder(album.path());
  WriteBytes(album / "1thumb.jpg", "a thumbnail");
  SetControlText(PageNameField, "album.html");
  const std::vector<int> forward = {
      AbandonButton,     SetOrderButton,        ProcessButton,   HeadingFontButton,
      TextFontButton,    CaptionFontButton,     ThumbnailsCheck, RenameCheck,
      CreditLineCheck,   NumberedCaptionsCheck, PageTextEditor,  CaptionEditor,
      PictureList,       BackgroundList,        NoAdjustOption,  HorizontalOption,
      PageNameField,     BackgroundColourField, PageTitleField,  PageHeadingField,
      RenamePrefixField, HeadingColourField,    TextColourField, CaptionColourField,
      SaveButton};
  ControlWidget(SaveButton)->setFocus(Qt::TabFocusReason);
  EXPECT_EQ(WalkTo(SaveButton, true), forward);
  std::vector<int> backward(forward.rbegin() + 1, forward.rend());
  backward.push_back(SaveButton);
  EXPECT_EQ(WalkTo(SaveButton, false), backward);
  EXPECT_TRUE(WindowIsEnabled(MainWindow));
  EXPECT_TRUE(answers.messages.empty());

  WalkTo(PageTitleField, true);
  PressOnFocus(Qt::Key_A, Qt::ControlModifier);
  QTest::keyClicks(QApplication::focusWidget(), "Harbour days");
  PressOnFocus(Qt::Key_Tab);
  ASSERT_EQ(FocusedControl(), PageHeadingField);
  PressOnFocus(Qt::Key_A, Qt::ControlModifier);
  QTest::keyClicks(QApplication::focusWidget(), "June by the sea");
  WalkTo(SaveButton, true);
  PressOnFocus(Qt::Key_Space);
  EXPECT_EQ(answers.messages,
            std::vector<std::string>{"All done!\r\n\r\nYour web album page is at " + album.path() +
                                     "album.html"});
  std::string page = ReadBytes(album / "album.html");
  EXPECT_NE(page.find("<TITLE>Harbour days</TITLE>"), std::string::npos) << page;
  EXPECT_NE(page.find("<H1>June by the sea</H1>"), std::string::npos) << page;
}

// The control with the focus looks other than without it, however the focus came there, also
// before the keyboard has moved it: the control focused at start-up, buttons, check boxes,
// fields, and the lists and editors, whose style draws no focus of its own.
TEST_F(MainWindowTest, TheFocusIsAlwaysVisible) {
  QWidget* atStart = QApplication::focusWidget();
  ASSERT_NE(atStart, nullptr);
  auto look = [](QWidget* w) {
    EXPECT_TRUE(Pump());
    return w->grab().toImage();
  };
  QImage focusedAtStart = look(atStart);
  ControlWidget(VerticalOption)->setFocus(Qt::MouseFocusReason);
  EXPECT_NE(focusedAtStart, look(atStart)) << atStart->metaObject()->className();
  for (int c : {SaveButton, ThumbnailsCheck, PageTitleField, PictureList, BackgroundList,
                PageTextEditor, CaptionEditor}) {
    SCOPED_TRACE(c);
    QWidget* w = ControlWidget(c);
    w->setFocus(Qt::MouseFocusReason);
    ASSERT_TRUE(w->hasFocus());
    QImage focused = look(w);
    ControlWidget(VerticalOption)->setFocus(Qt::MouseFocusReason);
    EXPECT_NE(focused, look(w));
  }
  // Also after a real click.
  QWidget* clicked = ControlWidget(RenameCheck);
  Click(RenameCheck);
  ASSERT_TRUE(clicked->hasFocus());
  QImage focused = look(clicked);
  ControlWidget(VerticalOption)->setFocus(Qt::MouseFocusReason);
  EXPECT_NE(focused, look(clicked));
}

TEST_F(MainWindowTest, TheTwoOptionGroupsAreIndependent) {
  Click(VerticalOption);
  EXPECT_TRUE(Pump());
  EXPECT_EQ(ControlState(VerticalOption), 1);
  EXPECT_EQ(ControlState(HorizontalOption), 0);
  EXPECT_EQ(ControlState(NoAdjustOption), 1);

  Click(Reduce600Option);
  EXPECT_TRUE(Pump());
  EXPECT_EQ(ControlState(Reduce600Option), 1);
  EXPECT_EQ(ControlState(NoAdjustOption), 0);
  EXPECT_EQ(ControlState(VerticalOption), 1);

  SetControlState(HorizontalOption, 1);
  EXPECT_EQ(ControlState(VerticalOption), 0);
  EXPECT_EQ(ControlState(Reduce600Option), 1);
}

TEST_F(MainWindowTest, ChecksOptionsAndPlainFieldsRunNoHandler) {
  Click(RenameCheck);
  Click(PageTitleField);
  TypeText(PageTitleField, "x");
  Click(ThumbnailsCheck);
  EXPECT_TRUE(Pump());
  EXPECT_EQ(ControlState(RenameCheck), 1);
  EXPECT_EQ(ControlState(ThumbnailsCheck), 0);
  EXPECT_EQ(ControlText(PageTitleField), "Picture pagex");
  EXPECT_TRUE(answers.messages.empty());
  EXPECT_TRUE(WindowIsEnabled(MainWindow));
}

TEST_F(MainWindowTest, AbandonEndsTheLoopAtOnce) {
  SetControlText(PageTitleField, "unsaved");
  Click(AbandonButton);
  EXPECT_FALSE(Pump());
}

TEST_F(MainWindowTest, ACloseRequestEndsTheLoopAndLeavesTheWindowToTheTool) {
  QCloseEvent close;
  QApplication::sendEvent(WindowWidget(MainWindow), &close);
  EXPECT_FALSE(close.isAccepted());
  EXPECT_FALSE(Pump());
}

TEST_F(MainWindowTest, OkOfASecondaryWindowEnablesTheMainWindowAndClosesIt) {
  EnableWindow(MainWindow, false);
  ASSERT_TRUE(OpenWindow(SecondaryWindow, {0, 0, 160, 120}, "Font type", DialogStyle));
  MakeButton(SecondaryWindow, OkButton, {80, 80, 40, 20}, "OK");
  EXPECT_FALSE(WindowIsEnabled(MainWindow));
  Click(OkButton);
  EXPECT_TRUE(Pump());
  EXPECT_TRUE(WindowIsEnabled(MainWindow));
  EXPECT_FALSE(WindowIsOpen(SecondaryWindow));
}

// Each secondary window through its real opener.
struct SecondaryCase {
  const char* title;
  int opener;
  int inside;  // a control of the window that is no button
};
const SecondaryCase SecondaryWindows[] = {{"Set order", SetOrderButton, OrderList},
                                          {"Set colour", TextColourField, GreenBar},
                                          {"Font type", HeadingFontButton, SerifOption}};

class SecondaryWindowTest : public WindowTest {
 protected:
  void Open(const SecondaryCase& c) {
    answers.font = [](const std::string&, int) {
      return FontAnswer{true, "Arial", 12, 400, false};
    };
    Click(c.opener);
    ASSERT_TRUE(Pump());
    ASSERT_TRUE(WindowIsOpen(SecondaryWindow));
    ASSERT_EQ(WindowWidget(SecondaryWindow)->windowTitle(), c.title);
  }
};

// No cancel in the set-order and font type windows: Escape leaves the window open, the main
// window disabled and the tool running. (The colour window closes on Escape.)
TEST_F(SecondaryWindowTest, EscapeDoesNothingWhereOkIsTheOnlyWayBack) {
  for (const SecondaryCase& c : SecondaryWindows) {
    if (c.opener == TextColourField) continue;
    SCOPED_TRACE(c.title);
    Open(c);
    QWidget* window = WindowWidget(SecondaryWindow);
    QWidget* focus = QApplication::focusWidget();
    QTest::keyClick(focus && focus->window() == window ? focus : window, Qt::Key_Escape);
    EXPECT_TRUE(Pump());
    EXPECT_TRUE(WindowIsOpen(SecondaryWindow));
    EXPECT_TRUE(window->isVisible());
    EXPECT_FALSE(WindowIsEnabled(MainWindow));
    Click(OkButton);
    ASSERT_TRUE(Pump());
    EXPECT_TRUE(WindowIsEnabled(MainWindow));
  }
}

// Enter and the keypad's Enter press OK from a control that is no button, as in any dialog,
// and from OK itself; OK applies what the window is for.
TEST_F(SecondaryWindowTest, EnterPressesOk) {
  for (const SecondaryCase& c : SecondaryWindows)
    for (int start : {c.inside, int(OkButton)})
      for (Qt::Key key : {Qt::Key_Return, Qt::Key_Enter}) {
        SCOPED_TRACE(std::string(c.title) + (start == OkButton ? ", on OK" : ", inside") +
                     (key == Qt::Key_Enter ? ", keypad" : ""));
        ASSERT_TRUE(RestartTool());
        Open(c);
        QWidget* control = ControlWidget(start);
        control->setFocus(Qt::TabFocusReason);
        ASSERT_TRUE(Pump());
        QTest::keyClick(control, key, key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier);
        ASSERT_TRUE(Pump());
        EXPECT_FALSE(WindowIsOpen(SecondaryWindow));
        EXPECT_TRUE(WindowIsEnabled(MainWindow));
        if (c.opener == HeadingFontButton) {
          EXPECT_EQ(ControlText(HeadingFontButton), "Arial,sans-serif/12/");
        }
      }
}

// A close request from a secondary window ends the tool at once, as one from the main window.
TEST_F(SecondaryWindowTest, ACloseRequestEndsTheTool) {
  for (const SecondaryCase& c : SecondaryWindows) {
    SCOPED_TRACE(c.title);
    ASSERT_TRUE(RestartTool());
    Open(c);
    QCloseEvent close;
    QApplication::sendEvent(WindowWidget(SecondaryWindow), &close);
    EXPECT_FALSE(close.isAccepted());
    EXPECT_FALSE(Pump());
  }
}

}  // namespace
