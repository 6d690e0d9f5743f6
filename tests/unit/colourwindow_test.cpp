// The "Set colour" window: opened from the colour fields by click and by Tab, driven by real
// slider moves, and the focus rules that keep one click to one window.
#include <QAccessible>
#include <QApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QPalette>
#include <QSlider>
#include <QTest>

#include "page/reader.h"
#include "system/text.h"
#include "tests/support/fixtures.h"
#include "tests/support/window.h"
#include "toolkit/controls.h"
#include "toolkit/toolkit_qt.h"
#include "ui/commands.h"
#include "ui/lists.h"
#include "workspace/workspace.h"

namespace {

class ColourWindowTest : public WindowTest {
 protected:
  void OpenFrom(int field) {
    Click(field);
    ASSERT_TRUE(Pump());
    ASSERT_TRUE(WindowIsOpen(SecondaryWindow));
  }
  void PressOk() {
    Click(OkButton);
    ASSERT_TRUE(Pump());
  }
  // A library picture shown as the background, its colour field saying so.
  static PictureRef ChooseBackgroundPicture() {
    auto picture = std::make_shared<Picture>();
    picture->width = 70;
    picture->height = 60;
    picture->pixels.assign(70 * 60 * 3, 9);
    ShowPicture(BackgroundPreview, picture);
    SetControlText(BackgroundColourField, "-");
    return picture;
  }
  // The background list shows a library of one picture, sky.jpg.
  static void ListLibraryOfSky(const TempFolder& library) {
    ASSERT_TRUE(MakeJpeg(library / "sky.jpg"));
    Workspace.libraryFolder = library.path();
    ClearItems(BackgroundList);
    ListBackgroundLibrary();
  }
  // Drags a slider's handle to the far right end with the mouse, pumping events on the way.
  void DragToEnd(int bar) {
    auto* s = qobject_cast<QSlider*>(ControlWidget(bar));
    int y = s->height() / 2;
    QTest::mousePress(s, Qt::LeftButton, Qt::NoModifier, QPoint(4, y));
    for (int x = 4; x <= s->width() + 20; x += 25) Move(s, x, y);
    QTest::mouseRelease(s, Qt::LeftButton, Qt::NoModifier, QPoint(s->width() + 20, y));
    ASSERT_TRUE(Pump());
  }
  static void Move(QSlider* s, int x, int y) {
    QMouseEvent move(QEvent::MouseMove, QPointF(x, y), s->mapToGlobal(QPointF(x, y)), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(s, &move);
  }
  static int VisibleWindowsTitled(const QString& title) {
    int n = 0;
    for (QWidget* w : QApplication::topLevelWidgets())
      if (w->isVisible() && w->windowTitle() == title) n++;
    return n;
  }
};

TEST_F(ColourWindowTest, OpensAtTheFieldsColourWithTheMainWindowDisabled) {
  OpenFrom(HeadingColourField);
  EXPECT_EQ(WindowWidget(SecondaryWindow)->windowTitle(), "Set colour");
  EXPECT_EQ(WindowWidget(SecondaryWindow)->size(), QSize(310, 180));
  EXPECT_FALSE(WindowIsEnabled(MainWindow));
  EXPECT_EQ(Workspace.pendingAction, "H");
  for (int c : {RedBar, GreenBar, BlueBar}) EXPECT_EQ(ControlState(c), 0);
  for (int c : {RedValue, GreenValue, BlueValue}) EXPECT_EQ(ControlText(c), "0");
  EXPECT_EQ(BackColour(ColourSample), 0);
  PressOk();
  EXPECT_EQ(ControlText(HeadingColourField), "000000");
  EXPECT_EQ(BackColour(HeadingColourField), 0);
  EXPECT_TRUE(WindowIsEnabled(MainWindow));
  EXPECT_FALSE(WindowIsOpen(SecondaryWindow));
}

TEST_F(ColourWindowTest, SliderMovesGiveTheColourTextWrittenAtOk) {
  struct Case {
    int bar;
    const char* text;
    int value;
    int field;
    const char* letter;
  } cases[] = {{RedBar, "0000FF", 255, TextColourField, "T"},
               {BlueBar, "FF0000", 255 * 65536, CaptionColourField, "C"},
               {GreenBar, "00FF00", 255 * 256, HeadingColourField, "H"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    OpenFrom(c.field);
    EXPECT_EQ(Workspace.pendingAction, c.letter);
    DragToEnd(c.bar);
    EXPECT_EQ(ControlText(c.bar == RedBar     ? RedValue
                          : c.bar == GreenBar ? GreenValue
                                              : BlueValue),
              "255");
    EXPECT_EQ(BackColour(ColourSample), c.value);
    PressOk();
    EXPECT_EQ(ControlText(c.field), c.text);
    EXPECT_EQ(BackColour(c.field), c.value);
  }
}

TEST_F(ColourWindowTest, DraggingUpdatesLabelAndSampleWhileTheButtonIsHeld) {
  OpenFrom(CaptionColourField);
  auto* s = qobject_cast<QSlider*>(ControlWidget(RedBar));
  int y = s->height() / 2;
  QTest::mousePress(s, Qt::LeftButton, Qt::NoModifier, QPoint(4, y));
  std::vector<int> seen;
  for (int x = 30; x < s->width(); x += 60) {
    Move(s, x, y);
    ASSERT_TRUE(Pump());
    seen.push_back(std::stoi(ControlText(RedValue)));
    EXPECT_EQ(BackColour(ColourSample), seen.back());
  }
  EXPECT_TRUE(s->isSliderDown());
  QTest::mouseRelease(s, Qt::LeftButton, Qt::NoModifier, QPoint(s->width() - 1, y));
  ASSERT_GE(seen.size(), 3u);
  for (size_t i = 1; i < seen.size(); i++) EXPECT_GT(seen[i], seen[i - 1]);
}

TEST_F(ColourWindowTest, TheBackgroundFieldLeavesThePictureForTheColour) {
  ChooseBackgroundPicture();
  OpenFrom(BackgroundColourField);
  EXPECT_EQ(Workspace.pendingAction, "B");
  for (int c : {RedBar, GreenBar, BlueBar}) EXPECT_EQ(ControlState(c), 0);
  PressOk();
  EXPECT_EQ(ControlText(BackgroundColourField), "000000");
  EXPECT_EQ(BackColour(BackgroundColourField), 0);
  EXPECT_EQ(ShownPicture(BackgroundPreview), nullptr);
}

TEST_F(ColourWindowTest, LowerCaseTextOpensAtItsColourAndComesBackInUpperCase) {
  SetControlText(TextColourField, "0a0bfc");
  OpenFrom(TextColourField);
  EXPECT_EQ(ControlState(RedBar), 0xfc);
  EXPECT_EQ(ControlState(GreenBar), 0x0b);
  EXPECT_EQ(ControlState(BlueBar), 0x0a);
  EXPECT_EQ(ControlText(RedValue), "252");
  PressOk();
  EXPECT_EQ(ControlText(TextColourField), "0A0BFC");
  EXPECT_EQ(BackColour(TextColourField), 0x0a0bfc);
}

TEST_F(ColourWindowTest, OneClickOpensExactlyOneWindowAndOkOpensNoOther) {
  Click(HeadingColourField);
  ASSERT_TRUE(Pump());
  EXPECT_EQ(VisibleWindowsTitled("Set colour"), 1);
  EXPECT_EQ(Workspace.pendingAction, "H");
  PressOk();
  for (int i = 0; i < 5; i++) {
    QTest::qWait(20);
    ASSERT_TRUE(Pump());
  }
  EXPECT_FALSE(WindowIsOpen(SecondaryWindow));
  EXPECT_EQ(VisibleWindowsTitled("Set colour"), 0);
  EXPECT_EQ(Workspace.pendingAction, "H");
  EXPECT_TRUE(WindowIsEnabled(MainWindow));
  EXPECT_FALSE(ControlWidget(HeadingColourField)->hasFocus());
  // The focus went on to the next control, the text colour field, which opened nothing.
  EXPECT_EQ(WindowWidget(MainWindow)->focusWidget(), ControlWidget(TextColourField));
}

// After OK or Escape the focus goes on from the field the way Tab or Shift+Tab was going (on
// from a click), without running the control it comes to: Return and Enter do nothing there;
// Space opens a colour field the focus came to.
TEST_F(ColourWindowTest, OkAndEscapePassTheFocusOnTheWayItCame) {
  enum How { ByTab, ByShiftTab, ByClick };
  struct Case {
    int field;
    How how;
    int from;       // where the focus was before Tab or Shift+Tab
    Qt::Key close;  // Space on OK, or Escape
    int focusAfter;
  } cases[] = {{HeadingColourField, ByTab, RenamePrefixField, Qt::Key_Space, TextColourField},
               {HeadingColourField, ByShiftTab, TextColourField, Qt::Key_Escape, RenamePrefixField},
               {BackgroundColourField, ByShiftTab, PageTitleField, Qt::Key_Space, PageNameField},
               {BackgroundColourField, ByTab, PageNameField, Qt::Key_Escape, PageTitleField},
               {CaptionColourField, ByClick, -1, Qt::Key_Space, SaveButton},
               {CaptionColourField, ByShiftTab, SaveButton, Qt::Key_Escape, TextColourField}};
  for (const Case& c : cases) {
    SCOPED_TRACE("field " + std::to_string(c.field) + " reached " +
                 (c.how == ByTab        ? "by Tab"
                  : c.how == ByShiftTab ? "by Shift+Tab"
                                        : "by a click"));
    ASSERT_TRUE(RestartTool());
    QWidget* main = WindowWidget(MainWindow);
    if (c.how == ByClick) {
      Click(c.field);
    } else {
      QWidget* from = ControlWidget(c.from);
      from->setFocus();
      ASSERT_TRUE(Pump());
      QTest::keyClick(from, c.how == ByTab ? Qt::Key_Tab : Qt::Key_Backtab);
    }
    ASSERT_TRUE(Pump());
    ASSERT_EQ(VisibleWindowsTitled("Set colour"), 1);
    if (c.close == Qt::Key_Space) {
      ControlWidget(OkButton)->setFocus();
      QTest::keyClick(ControlWidget(OkButton), Qt::Key_Space);
    } else {
      QTest::keyClick(ControlWidget(RedBar), Qt::Key_Escape);
    }
    for (int i = 0; i < 5; i++) ASSERT_TRUE(Pump());
    EXPECT_FALSE(WindowIsOpen(SecondaryWindow));
    EXPECT_TRUE(WindowIsEnabled(MainWindow));
    main->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(main, 1000));
    ASSERT_TRUE(Pump());
    EXPECT_EQ(QApplication::focusWidget(), ControlWidget(c.focusAfter));
    for (Qt::Key key : {Qt::Key_Return, Qt::Key_Enter}) {
      QTest::keyClick(QApplication::focusWidget(), key);
      ASSERT_TRUE(Pump());
    }
    // Save would have said that there are no thumbnails.
    EXPECT_TRUE(answers.messages.empty());
    EXPECT_EQ(VisibleWindowsTitled("Set colour"), 0);
    if (c.focusAfter == TextColourField) {
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
      ASSERT_TRUE(Pump());
      EXPECT_EQ(VisibleWindowsTitled("Set colour"), 1);
      EXPECT_EQ(Workspace.pendingAction, "T");
      PressOk();
    }
  }
}

// Escape closes the colour window and leaves the field as it was: its text, its colour and a
// background picture chosen instead of a colour; the sliders moved meanwhile count for nothing.
TEST_F(ColourWindowTest, EscapeLeavesTheFieldAsItWas) {
  PictureRef picture = ChooseBackgroundPicture();
  SetControlText(HeadingColourField, "0a0bfc");
  SetBackColour(HeadingColourField, 0x0a0bfc);
  for (int field : {BackgroundColourField, HeadingColourField}) {
    SCOPED_TRACE(field);
    OpenFrom(field);
    DragToEnd(GreenBar);
    QTest::keyClick(ControlWidget(RedBar), Qt::Key_Escape);
    ASSERT_TRUE(Pump());
    EXPECT_FALSE(WindowIsOpen(SecondaryWindow));
    EXPECT_TRUE(WindowIsEnabled(MainWindow));
  }
  EXPECT_EQ(ControlText(BackgroundColourField), "-");
  EXPECT_EQ(ShownPicture(BackgroundPreview), picture);
  EXPECT_EQ(ControlText(HeadingColourField), "0a0bfc");
  EXPECT_EQ(BackColour(HeadingColourField), 0x0a0bfc);
}

// To assistive technology a colour field is a button named by what it colours, showing its
// colour; its Press action opens the colour window as a click does, and the window says which
// colour it sets.
TEST_F(ColourWindowTest, ColourFieldsAreButtonsThatOpenAWindowNamingTheirColour) {
  struct Case {
    int field;
    const char* text;
    int back;  // -1: none set
    const char* name;
    const char* description;
    const char* letter;
    const char* window;
    const char* now;
  } cases[] = {
      {HeadingColourField, "0A0BFC", 0x0A0BFC, "Heading colour", "red 252, green 11, blue 10", "H",
       "Set heading colour", "now red 252, green 11, blue 10."},
      {CaptionColourField, "000000", 0, "Caption colour", "red 0, green 0, blue 0", "C",
       "Set caption colour", "now red 0, green 0, blue 0."},
      {BackgroundColourField, "-", -1, "Background colour", "red 0, green 0, blue 0", "B",
       "Set background colour", "now a background picture."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetControlText(c.field, c.text);
    if (c.back >= 0) SetBackColour(c.field, c.back);
    QAccessibleInterface* field = QAccessible::queryAccessibleInterface(ControlWidget(c.field));
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->role(), QAccessible::Button);
    EXPECT_FALSE(field->state().editable);
    EXPECT_EQ(field->text(QAccessible::Name), c.name);
    EXPECT_EQ(field->text(QAccessible::Value), c.text);
    EXPECT_EQ(field->text(QAccessible::Description), c.description);
    ASSERT_NE(field->actionInterface(), nullptr);
    EXPECT_EQ(field->actionInterface()->actionNames(),
              QStringList{QAccessibleActionInterface::pressAction()});
    field->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    ASSERT_TRUE(Pump());
    ASSERT_EQ(VisibleWindowsTitled("Set colour"), 1);
    EXPECT_EQ(Workspace.pendingAction, c.letter);
    QAccessibleInterface* window =
        QAccessible::queryAccessibleInterface(WindowWidget(SecondaryWindow));
    EXPECT_EQ(window->role(), QAccessible::Dialog);
    EXPECT_EQ(window->text(QAccessible::Name), c.window);
    EXPECT_TRUE(window->text(QAccessible::Description).contains(c.now))
        << window->text(QAccessible::Description).toStdString();
    PressOk();
  }
  // Pressed while the colour window holds the input, a field does nothing.
  OpenFrom(TextColourField);
  QAccessible::queryAccessibleInterface(ControlWidget(HeadingColourField))
      ->actionInterface()
      ->doAction(QAccessibleActionInterface::pressAction());
  ASSERT_TRUE(Pump());
  EXPECT_EQ(Workspace.pendingAction, "T");
  PressOk();
}

// The background field marked "-" on black stands for a picture: a screen reader hears which,
// whether it was chosen in the list or named by a page read back, and hears the colour again
// once one is chosen.
TEST_F(ColourWindowTest, TheBackgroundFieldReadsAsThePictureItStandsFor) {
  TempFolder library;
  ListLibraryOfSky(library);
  const struct {
    const char* page;  // null: the picture is clicked in the list
    const char* reads;
  } cases[] = {
      {nullptr, "background picture sky.jpg"},
      // The picture the list chose, as Save copies it.
      {"body {background-image:url('SKY.JPG')}\r\n", "background picture sky.jpg"},
      {"body {background-image:url('gone.jpg')}\r\n", "background picture gone.jpg"},
      {"body {background-image:url('../x.jpg')}\r\n", "a background picture"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.page ? c.page : "clicked");
    if (c.page)
      ShowPageContent(ParseAlbumPage(c.page));
    else
      ClickItem(BackgroundList, 0);
    ASSERT_TRUE(Pump());
    ASSERT_EQ(ControlText(BackgroundColourField), "-");
    QAccessibleInterface* field =
        QAccessible::queryAccessibleInterface(ControlWidget(BackgroundColourField));
    EXPECT_EQ(field->text(QAccessible::Value).toStdString(), c.reads);
    EXPECT_EQ(field->text(QAccessible::Description).toStdString(), c.reads);
    OpenFrom(BackgroundColourField);
    PressOk();
    EXPECT_EQ(field->text(QAccessible::Value).toStdString(), "000000");
    EXPECT_EQ(field->text(QAccessible::Description).toStdString(), "red 0, green 0, blue 0");
  }
}

// Tab into the background list makes its first row current without choosing it: the page
// keeps its colour until a key or a click chooses the picture.
TEST_F(ColourWindowTest, TabIntoTheBackgroundListChoosesNoPicture) {
  TempFolder library;
  ListLibraryOfSky(library);
  SetControlText(BackgroundColourField, "0A0BFC");
  SetBackColour(BackgroundColourField, 0x0A0BFC);
  auto* list = qobject_cast<QListWidget*>(ControlWidget(BackgroundList));
  list->setFocus(Qt::TabFocusReason);
  ASSERT_TRUE(Pump());
  ASSERT_EQ(list->currentRow(), 0);
  EXPECT_EQ(ControlState(BackgroundList), -1);
  EXPECT_EQ(ControlText(BackgroundColourField), "0A0BFC");
  EXPECT_EQ(BackColour(BackgroundColourField), 0x0A0BFC);
  PressKey(BackgroundList, Qt::Key_Space);
  ASSERT_TRUE(Pump());
  EXPECT_EQ(ControlText(BackgroundColourField), "-");
}

// The colour window opens with its focus shown, before any Tab.
TEST_F(ColourWindowTest, TheNewWindowShowsWhereTheFocusIs) {
  OpenFrom(HeadingColourField);
  QWidget* first = QApplication::focusWidget();
  ASSERT_NE(first, nullptr);
  ASSERT_EQ(first->window(), WindowWidget(SecondaryWindow));
  QImage focused = first->grab().toImage();
  ControlWidget(first == ControlWidget(OkButton) ? RedBar : OkButton)->setFocus();
  ASSERT_TRUE(Pump());
  EXPECT_NE(focused, first->grab().toImage());
  PressOk();
}

// Leaving the colour window, the focus comes to the next field the way Tab comes to a field:
// with its text selected, so that typing replaces it.
TEST_F(ColourWindowTest, TheFieldAfterAColourFieldHasItsTextSelected) {
  struct Case {
    int from;
    Qt::Key tab;
    Qt::Key close;
    int next;
    const char* typed;
  } cases[] = {{PageNameField, Qt::Key_Tab, Qt::Key_Escape, PageTitleField, "Rain week"},
               {PageNameField, Qt::Key_Tab, Qt::Key_Return, PageTitleField, "Rain week"},
               {TextColourField, Qt::Key_Backtab, Qt::Key_Escape, RenamePrefixField, "img"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.next);
    ASSERT_TRUE(RestartTool());
    std::string before = ControlText(c.next);
    QWidget* from = ControlWidget(c.from);
    from->setFocus();
    ASSERT_TRUE(Pump());
    QTest::keyClick(from, c.tab, c.tab == Qt::Key_Backtab ? Qt::ShiftModifier : Qt::NoModifier);
    ASSERT_TRUE(Pump());
    ASSERT_TRUE(WindowIsOpen(SecondaryWindow));
    QTest::keyClick(ControlWidget(RedBar), c.close);
    for (int i = 0; i < 5; i++) ASSERT_TRUE(Pump());
    ASSERT_FALSE(WindowIsOpen(SecondaryWindow));
    QWidget* main = WindowWidget(MainWindow);
    main->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(main, 1000));
    ASSERT_TRUE(Pump());
    auto* next = qobject_cast<QLineEdit*>(ControlWidget(c.next));
    ASSERT_EQ(QApplication::focusWidget(), next);
    EXPECT_EQ(FromQt(next->selectedText()), before);
    QTest::keyClicks(next, c.typed);
    EXPECT_EQ(ControlText(c.next), c.typed);
  }
}

TEST_F(ColourWindowTest, TabIntoAColourFieldOpensItsWindowOnce) {
  QWidget* prefix = ControlWidget(RenamePrefixField);
  prefix->setFocus();
  ASSERT_TRUE(Pump());
  QTest::keyClick(prefix, Qt::Key_Tab);
  ASSERT_TRUE(Pump());
  EXPECT_EQ(VisibleWindowsTitled("Set colour"), 1);
  EXPECT_EQ(Workspace.pendingAction, "H");
  PressOk();
  for (int i = 0; i < 5; i++) ASSERT_TRUE(Pump());
  EXPECT_FALSE(WindowIsOpen(SecondaryWindow));
  EXPECT_EQ(Workspace.pendingAction, "H");
}

// Pixels inside the field's frame within 60 of the colour in every channel.
int PixelsNear(QWidget* field, const QColor& colour) {
  QImage image = field->grab().toImage();
  int near = 0;
  for (int y = 3; y < image.height() - 3; y++)
    for (int x = 3; x < image.width() - 3; x++) {
      QColor p = image.pixelColor(x, y);
      if (std::abs(p.red() - colour.red()) < 60 && std::abs(p.green() - colour.green()) < 60 &&
          std::abs(p.blue() - colour.blue()) < 60)
        near++;
    }
  return near;
}

// A colour field shows its text in black or white, whichever stands out against the colour,
// whatever the palette of the desktop's theme: also white on white or black on black, and
// also while the colour window has the main window disabled.
TEST_F(ColourWindowTest, TheTextOfAColourFieldContrastsWithItsColourUnderAnyPalette) {
  const QPalette original = QApplication::palette();
  QPalette dark = original;
  for (auto [role, colour] : {std::pair{QPalette::Window, QColor(0x20, 0x20, 0x20)},
                              {QPalette::Base, QColor(0x10, 0x10, 0x10)},
                              {QPalette::Button, QColor(0x30, 0x30, 0x30)},
                              {QPalette::WindowText, QColor(Qt::white)},
                              {QPalette::Text, QColor(Qt::white)},
                              {QPalette::ButtonText, QColor(Qt::white)}})
    dark.setColor(role, colour);
  QPalette light = original;
  for (auto [role, colour] : {std::pair{QPalette::Window, QColor(0xef, 0xef, 0xef)},
                              {QPalette::Base, QColor(Qt::white)},
                              {QPalette::WindowText, QColor(Qt::black)},
                              {QPalette::Text, QColor(Qt::black)}})
    light.setColor(role, colour);
  struct Case {
    const char* text;
    int value;
    QColor ink;
  } cases[] = {{"000000", 0x000000, Qt::white},
               {"FFFFFF", 0xFFFFFF, Qt::black},
               {"808080", 0x808080, Qt::black},   // mid grey: black stands out more
               {"0000FF", 0x0000FF, Qt::black},   // red
               {"FF0000", 0xFF0000, Qt::white}};  // blue
  struct Restore {
    QPalette p;
    ~Restore() { QApplication::setPalette(p); }
  } restore{original};
  for (const auto& [name, palette] : {std::pair{"light", light}, {"dark", dark}}) {
    QApplication::setPalette(palette);
    ASSERT_TRUE(RestartTool());
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.text) + " under a " + name + " palette");
      SetControlText(TextColourField, c.text);
      SetBackColour(TextColourField, c.value);
      QWidget* field = ControlWidget(TextColourField);
      EXPECT_EQ(field->palette().color(QPalette::Text), c.ink);
      EXPECT_GT(PixelsNear(field, c.ink), 10);
      OpenFrom(HeadingColourField);
      ASSERT_FALSE(WindowIsEnabled(MainWindow));
      EXPECT_GT(PixelsNear(field, c.ink), 10) << "with the main window disabled";
      PressOk();
    }
  }
}

}  // namespace
