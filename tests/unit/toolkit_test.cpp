// The toolkit layer's semantics where they differ from Qt's defaults, checked with real widgets
// and real input events.
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QFileDialog>
#include <QFontDatabase>
#include <QFontDialog>
#include <QFontInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QListWidget>
#include <QPushButton>
#include <QSlider>
#include <QTest>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <stdexcept>
#include <thread>

#include "tests/support/fixtures.h"
#include "tests/support/window.h"
#include "toolkit/controls.h"
#include "toolkit/toolkit_qt.h"

namespace {

using ToolkitTest = WindowTest;

std::vector<int> DrainEvents() {
  std::vector<int> controls;
  Event e;
  while (PollEvent(e)) controls.push_back(e.kind == ControlEvent ? e.control : -100 - e.kind);
  return controls;
}

PictureRef Solid(int w, int h) {
  auto p = std::make_shared<Picture>();
  p->width = w;
  p->height = h;
  p->pixels.assign(static_cast<size_t>(w) * h * 3, 200);
  return p;
}

TEST_F(ToolkitTest, DisablingTheFocusedControlTakesTheFocusAndHandsItToNoOne) {
  QWidget* heading = ControlWidget(HeadingColourField);
  heading->setFocus();
  ASSERT_TRUE(heading->hasFocus());
  DrainEvents();
  EnableControl(HeadingColourField, false);
  EXPECT_FALSE(heading->hasFocus());
  EXPECT_EQ(QApplication::focusWidget(), nullptr);
  // Neither the field nor the next one reports anything: the toolkit took the focus itself.
  EXPECT_TRUE(DrainEvents().empty());
  EnableControl(HeadingColourField, true);
  EXPECT_TRUE(ControlIsEnabled(HeadingColourField));
  EXPECT_EQ(QApplication::focusWidget(), nullptr);
}

TEST_F(ToolkitTest, SettingStatesTextsAndItemsPostsNoEvent) {
  SetControlState(ThumbnailsCheck, 0);
  SetControlState(Reduce768Option, 1);
  SetControlText(PageTitleField, "t");
  SetControlText(BackgroundColourField, "-");
  SetControlText(PageTextEditor, "a]\r\nb");
  AddItem(PictureList, -1, "a.jpg");
  AddItem(PictureList, -1, "b.jpg");
  SetControlState(PictureList, 1);
  RemoveItem(PictureList, 0);
  SetControlText(PictureList, "A.JPG");
  ClearItems(PictureList);
  EXPECT_TRUE(DrainEvents().empty());
}

TEST_F(ToolkitTest, AnEventEqualToTheLastWaitingOneIsDropped) {
  PostEvent({ControlEvent, SaveButton});
  PostEvent({ControlEvent, SaveButton});
  PostEvent({ControlEvent, ProcessButton});
  PostEvent({ControlEvent, SaveButton});
  EXPECT_EQ(DrainEvents(), (std::vector<int>{SaveButton, ProcessButton, SaveButton}));
}

// A click queued while busy is not handled, then or later; a modal box in the middle of a
// busy command takes input with the usual cursor.
TEST_F(ToolkitTest, BusyWindowsSwallowInputAndModalBoxesPauseIt) {
  ShowBusy(true);
  EXPECT_TRUE(ShowsBusy());
  ASSERT_TRUE(QGuiApplication::overrideCursor());
  EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
  QueueClick(SaveButton);
  RepaintWindows();
  QueueClick(SaveButton);
  bool busyInChooser = true;
  answers.file = [&](const std::string&) {
    busyInChooser = ShowsBusy() || QGuiApplication::overrideCursor();
    return std::string();
  };
  ChooseFile("Open", "/", {{"Pictures", "*.jpg"}});
  EXPECT_FALSE(busyInChooser);
  EXPECT_TRUE(ShowsBusy());
  ShowBusy(false);
  EXPECT_FALSE(ShowsBusy());
  EXPECT_FALSE(QGuiApplication::overrideCursor());
  EXPECT_TRUE(DrainEvents().empty());
  // Once the run is over, clicks count again.
  QueueClick(SaveButton);
  EXPECT_EQ(DrainEvents(), std::vector<int>{SaveButton});
}

// Work run beside the windows: on a thread of its own, and what it throws is thrown again on
// the window's thread. A wait begun inside a wait runs its work on the spot; input given while
// busy stays swallowed, not handled once the wait ends.
TEST_F(ToolkitTest, WorkBesideTheWindowsRunsElsewhereAndThrowsHere) {
  const std::thread::id windowThread = std::this_thread::get_id();
  std::atomic<bool> answered{false};
  std::thread::id outer, inner;
  QTimer timer;
  QObject::connect(&timer, &QTimer::timeout, [&] {
    if (answered) return;
    RunWhileWindowsAnswer([&] { inner = std::this_thread::get_id(); });
    QueueClick(SaveButton);
    answered = true;
  });
  timer.start(1);
  ShowBusy(true);
  RunWhileWindowsAnswer([&] {
    outer = std::this_thread::get_id();
    // Bounded, so that a window's thread that never turns fails the test rather than hangs it.
    for (int i = 0; i < 10000 && !answered; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
  });
  ShowBusy(false);
  timer.stop();
  EXPECT_TRUE(answered);
  EXPECT_NE(outer, windowThread);
  EXPECT_EQ(inner, windowThread);
  EXPECT_TRUE(DrainEvents().empty());
  EXPECT_THROW(RunWhileWindowsAnswer([] { throw std::runtime_error("unreadable"); }),
               std::runtime_error);
}

TEST_F(ToolkitTest, ListViewTextSelectsTheFirstItemEqualIgnoringCase) {
  for (const char* item : {"sky.jpg", "Sky.JPG", "stone.bmp", "\xC3\xA9t\xC3\xA9.jpg"})
    AddItem(BackgroundList, -1, item);
  struct Case {
    const char* text;
    int selected;
  } cases[] = {{"SKY.JPG", 0}, {"stone.bmp", 2}, {"sky", -1},
               {"", -1},       {"sky.jpg ", -1}, {"\xC3\x89T\xC3\x89.JPG", 3}};
  for (const Case& c : cases) {
    SetControlText(BackgroundList, c.text);
    EXPECT_EQ(ControlState(BackgroundList), c.selected) << c.text;
  }
}

TEST_F(ToolkitTest, ListItemsInsertRemoveAndReadOutOfRange) {
  AddItem(PictureList, -1, "b");
  AddItem(PictureList, 0, "a");
  AddItem(PictureList, 5, "c");
  EXPECT_EQ(ListItems(PictureList), (std::vector<std::string>{"a", "b", "c"}));
  EXPECT_EQ(ItemText(PictureList, 3), "");
  EXPECT_EQ(ItemText(PictureList, -1), "");
  RemoveItem(PictureList, 1);
  RemoveItem(PictureList, 7);
  EXPECT_EQ(ListItems(PictureList), (std::vector<std::string>{"a", "c"}));
  // The selected item takes the selection with it; the focus, given to the list meanwhile,
  // keeps it on no row. Nothing is posted.
  ControlWidget(PictureList)->setFocus();
  SetControlState(PictureList, 1);
  DrainEvents();
  RemoveItem(PictureList, 1);
  EXPECT_EQ(ControlState(PictureList), -1);
  SetControlState(PictureList, 0);
  RemoveItem(PictureList, 0);
  EXPECT_EQ(ControlState(PictureList), -1);
  EXPECT_EQ(DrainEvents(), std::vector<int>{});
}

TEST_F(ToolkitTest, SetItemReplacesTheTextInPlaceKeepingTheSelectionAndTheBytes) {
  for (const char* item : {"a.jpg", "b.jpg", "c.jpg"}) AddItem(PictureList, -1, item);
  SetControlState(PictureList, 1);
  DrainEvents();
  SetItem(PictureList, 1, "caf\xe9.jpg");
  SetItem(PictureList, 3, "out.jpg");
  SetItem(PictureList, -1, "out.jpg");
  EXPECT_EQ(ListItems(PictureList), (std::vector<std::string>{"a.jpg", "caf\xe9.jpg", "c.jpg"}));
  EXPECT_EQ(ControlState(PictureList), 1);
  EXPECT_EQ(ControlText(PictureList), "caf\xe9.jpg");
  auto* list = qobject_cast<QListWidget*>(ControlWidget(PictureList));
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->item(1)->text(), QString::fromUtf8("caf\xc3\xa9.jpg"));
  EXPECT_TRUE(DrainEvents().empty());
}

// The picture list measures each length of plain ASCII text once; every item still takes the
// size its own text gives in a list that measures every text, whatever its characters. Other
// texts share a length with plain ones: a wide script, a letter from a fallback font, a tab.
TEST_F(ToolkitTest, ListItemsTakeTheSizeOfTheirOwnText) {
  auto* list = qobject_cast<QListWidget*>(ControlWidget(PictureList));
  ASSERT_NE(list, nullptr);
  ASSERT_TRUE(QFontInfo(list->font()).fixedPitch());
  const char* texts[] = {"IMG_20240612_183015.jpg  ",
                         "IMG_20240612_183016.jpg  Harbour at dusk, from the pier",
                         "a.jpg",
                         "iiiii.jpg",
                         "WWWWW.jpg",
                         "IMG_20240612_183017.jpg  ",
                         "IMG_20240612_183018.jpg",
                         "abcdefghijkl.jpg",
                         "abcdefgh.jpg",
                         "Z\xc3\xbcrich Hauptbahnhof.jpg",
                         "\xe6\x9d\xb1\xe4\xba\xac\xe3\x82\xbf\xe3\x83\xaf\xe3\x83\xbc.jpg  Tokyo",
                         "tab\there.jpg",
                         ""};
  QListWidget measured;
  measured.setFont(list->font());
  measured.resize(list->size());
  for (const char* text : texts) {
    AddItem(PictureList, -1, text);
    measured.addItem(ToQt(text));
  }
  for (int i = 0; i < measured.count(); ++i)
    EXPECT_EQ(list->visualItemRect(list->item(i)).size(),
              measured.visualItemRect(measured.item(i)).size())
        << texts[i];
}

TEST_F(ToolkitTest, ListClicksAndKeyMovesPostEventsAlsoOnTheSelectedItem) {
  for (const char* item : {"a.jpg", "b.jpg", "c.jpg"}) AddItem(PictureList, -1, item);
  ClickItem(PictureList, 1);
  EXPECT_EQ(ControlState(PictureList), 1);
  EXPECT_EQ(DrainEvents(), std::vector<int>{PictureList});
  ClickItem(PictureList, 1);
  EXPECT_EQ(DrainEvents(), std::vector<int>{PictureList});
  PressKey(PictureList, Qt::Key_Down);
  EXPECT_EQ(ControlState(PictureList), 2);
  EXPECT_EQ(DrainEvents(), std::vector<int>{PictureList});

  // Handled between press and release, one click still reports once, on the release.
  auto* list = qobject_cast<QListWidget*>(ControlWidget(PictureList));
  QPoint first = list->visualItemRect(list->item(0)).center();
  QTest::mousePress(list->viewport(), Qt::LeftButton, Qt::NoModifier, first);
  EXPECT_TRUE(DrainEvents().empty());
  QTest::mouseRelease(list->viewport(), Qt::LeftButton, Qt::NoModifier, first);
  EXPECT_EQ(DrainEvents(), std::vector<int>{PictureList});
  EXPECT_EQ(ControlState(PictureList), 0);
}

TEST_F(ToolkitTest, SpaceOnTheRowTabbedIntoSelectsItAndPosts) {
  for (const char* item : {"a.jpg", "b.jpg"}) AddItem(PictureList, -1, item);
  QWidget* before = ControlWidget(CaptionEditor);
  before->setFocus();
  QTest::keyClick(before, Qt::Key_Tab);
  ASSERT_TRUE(ControlWidget(PictureList)->hasFocus());
  DrainEvents();
  PressKey(PictureList, Qt::Key_Space);
  EXPECT_EQ(ControlState(PictureList), 0);
  EXPECT_EQ(DrainEvents(), std::vector<int>{PictureList});
}

// A single-selection list is never emptied by the user: Ctrl with a click or with Space on the
// selected item leaves it selected.
TEST_F(ToolkitTest, TheUserCannotEmptyASingleSelectionList) {
  for (const char* item : {"a.jpg", "b.jpg", "c.jpg"}) AddItem(BackgroundList, -1, item);
  auto* list = qobject_cast<QListWidget*>(ControlWidget(BackgroundList));
  ClickItem(BackgroundList, 1);
  ASSERT_EQ(ControlState(BackgroundList), 1);
  QPoint second = list->visualItemRect(list->item(1)).center();
  QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::ControlModifier, second);
  EXPECT_EQ(ControlState(BackgroundList), 1);
  QTest::keyClick(list, Qt::Key_Space, Qt::ControlModifier);
  EXPECT_EQ(ControlState(BackgroundList), 1);
  // A click below the last item, or a drag from an item into the empty space, neither.
  QPoint below(second.x(), list->viewport()->height() - 3);
  QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, below);
  EXPECT_EQ(ControlState(BackgroundList), 1);
  QTest::mousePress(list->viewport(), Qt::LeftButton, Qt::NoModifier, second);
  QMouseEvent move(QEvent::MouseMove, QPointF(below), list->viewport()->mapToGlobal(QPointF(below)),
                   Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(list->viewport(), &move);
  QTest::mouseRelease(list->viewport(), Qt::LeftButton, Qt::NoModifier, below);
  EXPECT_EQ(ControlState(BackgroundList), 1);
  // Ctrl+click on another item moves the selection there, as a plain click does.
  QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::ControlModifier,
                    list->visualItemRect(list->item(2)).center());
  EXPECT_EQ(ControlState(BackgroundList), 2);
  EXPECT_EQ(list->selectedItems().size(), 1);
  // The tool itself still empties it.
  SetControlState(BackgroundList, -1);
  EXPECT_EQ(ControlState(BackgroundList), -1);
}

// A plain field reports gaining and losing the focus, and edits. A read-only field reports what
// asks for its command: a click, Space, the focus that Tab or Shift+Tab brings; not leaving it,
// nor the focus it gets back when its window is activated again.
TEST_F(ToolkitTest, FieldsPostOnFocusAndEditsAndReadOnlyFieldsOnRequestsAlone) {
  DrainEvents();
  Click(TextColourField);
  EXPECT_EQ(DrainEvents(), std::vector<int>{TextColourField});
  Click(PageTitleField);
  EXPECT_EQ(DrainEvents(), std::vector<int>{PageTitleField});
  TypeText(PageTitleField, "ab");
  EXPECT_EQ(DrainEvents(), std::vector<int>{PageTitleField});

  QWidget* prefix = ControlWidget(RenamePrefixField);
  QWidget* heading = ControlWidget(HeadingColourField);
  prefix->setFocus();
  DrainEvents();
  QTest::keyClick(prefix, Qt::Key_Tab);
  ASSERT_TRUE(heading->hasFocus());
  EXPECT_EQ(DrainEvents(), (std::vector<int>{RenamePrefixField, HeadingColourField}));
  QTest::keyClick(heading, Qt::Key_Space);
  EXPECT_EQ(DrainEvents(), std::vector<int>{HeadingColourField});
  for (Qt::Key key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_A}) QTest::keyClick(heading, key);
  EXPECT_TRUE(DrainEvents().empty());
  QTest::keyClick(heading, Qt::Key_Backtab);
  ASSERT_TRUE(prefix->hasFocus());
  EXPECT_EQ(DrainEvents(), std::vector<int>{RenamePrefixField});

  heading->setFocus(Qt::OtherFocusReason);
  DrainEvents();
  for (QEvent::Type type : {QEvent::FocusOut, QEvent::FocusIn}) {
    QFocusEvent activation(type, Qt::ActiveWindowFocusReason);
    QApplication::sendEvent(heading, &activation);
  }
  EXPECT_TRUE(DrainEvents().empty());
}

TEST_F(ToolkitTest, TrackBarsPostEveryMoveWhileDragged) {
  ASSERT_TRUE(OpenWindow(SecondaryWindow, {0, 0, 310, 180}, "Set colour", DialogStyle));
  MakeTrackBar(SecondaryWindow, RedBar, {30, 60, 250, 20}, 0, 255);
  auto* bar = qobject_cast<QSlider*>(ControlWidget(RedBar));
  DrainEvents();
  QPoint start(5, 10);
  QTest::mousePress(bar, Qt::LeftButton, Qt::NoModifier, start);
  int seen = 0;
  for (int x = 20; x <= 240; x += 40) {
    QMouseEvent move(QEvent::MouseMove, QPointF(x, 10), bar->mapToGlobal(QPointF(x, 10)),
                     Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(bar, &move);
    std::vector<int> events = DrainEvents();
    if (!events.empty() && events.back() == RedBar) seen++;
  }
  EXPECT_TRUE(bar->isSliderDown());
  QTest::mouseRelease(bar, Qt::LeftButton, Qt::NoModifier, QPoint(240, 10));
  EXPECT_GE(seen, 5);
  EXPECT_GT(ControlState(RedBar), 200);
  SetControlState(RedBar, 3);
  EXPECT_TRUE(DrainEvents().empty());
}

TEST_F(ToolkitTest, PictureViewsFitTheirPictureAndKeepWhatTheyWereGiven) {
  PictureRef picture = Solid(70, 60);
  ShowPicture(BackgroundPreview, picture);
  EXPECT_EQ(ControlWidget(BackgroundPreview)->size(), QSize(74, 64));
  EXPECT_EQ(ShownPicture(BackgroundPreview), picture);
  EXPECT_FALSE(qobject_cast<QLabel*>(ControlWidget(BackgroundPreview))->pixmap().isNull());
  ShowPicture(BackgroundPreview, nullptr);
  EXPECT_EQ(ShownPicture(BackgroundPreview), nullptr);
  EXPECT_TRUE(qobject_cast<QLabel*>(ControlWidget(BackgroundPreview))->pixmap().isNull());
}

TEST_F(ToolkitTest, BackColoursTakeRedInTheLowByte) {
  SetBackColour(HeadingColourField, 255);
  EXPECT_EQ(ControlWidget(HeadingColourField)->palette().color(QPalette::Base), QColor(255, 0, 0));
  SetBackColour(HeadingColourField, 0x030201);
  EXPECT_EQ(ControlWidget(HeadingColourField)->palette().color(QPalette::Base), QColor(1, 2, 3));
  EXPECT_EQ(BackColour(HeadingColourField), 0x030201);
}

// A named button showing a value tells its caption as the description; a value described for
// the old caption gives way to the new caption once the text is set.
TEST_F(ToolkitTest, ANamedButtonDescribesItsNewCaptionAfterADescribedValue) {
  QWidget* button = ControlWidget(HeadingFontButton);
  ASSERT_EQ(FromQt(button->accessibleName()), "Heading font");
  DescribeValue(HeadingFontButton, "a font no longer there");
  EXPECT_EQ(FromQt(button->accessibleDescription()), "a font no longer there");
  SetControlText(HeadingFontButton, "Serif 14");
  EXPECT_EQ(FromQt(button->accessibleDescription()), "Serif 14");
}

TEST_F(ToolkitTest, AReenabledWindowGivesTheFocusBackToTheControlThatHadIt) {
  QWidget* setOrder = ControlWidget(SetOrderButton);
  setOrder->setFocus();
  ASSERT_TRUE(setOrder->hasFocus());
  EnableWindow(MainWindow, false);
  EXPECT_FALSE(WindowIsEnabled(MainWindow));
  EXPECT_FALSE(ControlIsEnabled(SetOrderButton) && setOrder->isEnabled());
  EnableWindow(MainWindow, true);
  EXPECT_TRUE(setOrder->hasFocus());
}

TEST_F(ToolkitTest, EditorTextHasCrLfLineEnds) {
  SetControlText(CaptionEditor, "one]\r\ntwo\rthree\nfour");
  EXPECT_EQ(ControlText(CaptionEditor), "one]\r\ntwo\r\nthree\r\nfour");
}

// Qt's plain-text editor would hand a no-break space back as a blank and the Unicode line and
// paragraph separators as line ends. A one-line field holds no line break of any kind: each
// becomes a blank.
TEST_F(ToolkitTest, EditorsAndFieldsGiveBackNoBreakSpacesAndUnicodeSeparatorsAsTyped) {
  const std::string nbsp = "\xC2\xA0", line = "\xE2\x80\xA8", paragraph = "\xE2\x80\xA9";
  const std::string set = "a" + nbsp + "b" + line + "c" + paragraph + "d\r\ne" + paragraph;
  SetControlText(CaptionEditor, set);
  EXPECT_EQ(ControlText(CaptionEditor), set);
  SetControlText(PageTitleField, set.substr(0, 12));
  EXPECT_EQ(ControlText(PageTitleField), "a" + nbsp + "b c d");

  SetControlText(PageTextEditor, "");
  const std::string typed = "x" + nbsp + "y" + line + "z" + paragraph + "w";
  // Key by key, as a keyboard or input method delivers characters beyond Latin-1.
  ControlWidget(PageTextEditor)->setFocus();
  for (QChar c : ToQt(typed)) {
    QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
    QApplication::sendEvent(ControlWidget(PageTextEditor), &press);
  }
  PressKey(PageTextEditor, Qt::Key_Return);
  EXPECT_EQ(ControlText(PageTextEditor), typed + "\r\n");
  QApplication::clipboard()->setText(ToQt(paragraph + "p" + nbsp + "q\nr"));
  QTest::keyClick(ControlWidget(PageTextEditor), Qt::Key_V, Qt::ControlModifier);
  EXPECT_EQ(ControlText(PageTextEditor), typed + "\r\n" + paragraph + "p" + nbsp + "q\r\nr");
}

TEST_F(ToolkitTest, TextThatIsNotUtf8ShowsAsLatin1AndComesBackAsItWasSet) {
  SetControlText(PageTitleField, "caf\xe9");
  EXPECT_EQ(ControlWidget(PageTitleField)->property("text").toString(),
            QString::fromUtf8("caf\xc3\xa9"));
  EXPECT_EQ(ControlText(PageTitleField), "caf\xe9");
  AddItem(PictureList, -1, "caf\xe9.jpg");
  EXPECT_EQ(ItemText(PictureList, 0), "caf\xe9.jpg");
  SetControlText(PictureList, "CAF\xe9.JPG");
  EXPECT_EQ(ControlState(PictureList), 0);
  // Once edited, the text is the person's, in UTF-8.
  PressKey(PageTitleField, Qt::Key_End);
  TypeText(PageTitleField, "s");
  EXPECT_EQ(ControlText(PageTitleField), "caf\xc3\xa9s");
  SetControlText(PageTitleField, "caf\xc3\xa9");
  EXPECT_EQ(ControlText(PageTitleField), "caf\xc3\xa9");
}

TEST_F(ToolkitTest, MakingAControlWithAUsedNumberReplacesTheOldOne) {
  ASSERT_TRUE(OpenWindow(SecondaryWindow, {0, 0, 250, 250}, "Set order", DialogStyle));
  MakeButton(SecondaryWindow, OkButton, {200, 220, 40, 20}, "OK");
  MakeButton(SecondaryWindow, OkButton, {130, 150, 40, 20}, "OK");
  EXPECT_EQ(ControlWidget(OkButton)->geometry(), QRect(130, 150, 40, 20));
  EXPECT_EQ(WindowWidget(SecondaryWindow)->findChildren<QPushButton*>().size(), 1);
  CloseWindow(SecondaryWindow);
  EXPECT_FALSE(ControlExists(OkButton));
  EXPECT_TRUE(ControlExists(SaveButton));
}

TEST_F(ToolkitTest, SecondaryWindowsAreFixedDialogsWithoutACloseBox) {
  ASSERT_TRUE(OpenWindow(SecondaryWindow, {0, 0, 250, 250}, "Set order", DialogStyle, KeptOnTop));
  QWidget* w = WindowWidget(SecondaryWindow);
  EXPECT_EQ(w->windowTitle(), "Set order");
  EXPECT_EQ(w->size(), QSize(250, 250));
  EXPECT_EQ(w->minimumSize(), w->maximumSize());
  EXPECT_FALSE(w->windowFlags() & Qt::WindowCloseButtonHint);
  EXPECT_TRUE(w->windowFlags() & Qt::WindowStaysOnTopHint);
  EXPECT_TRUE(w->isVisible());
  // Disabling the main window leaves the secondary window usable.
  EnableWindow(MainWindow, false);
  MakeButton(SecondaryWindow, OkButton, {200, 220, 40, 20}, "OK");
  EXPECT_TRUE(ControlWidget(OkButton)->isEnabled());
}

// The real choosers, answered by a person's keys from a timer while they are open.
TEST_F(ToolkitTest, TheFontChooserStartsAtTheFaceAndSizeAndKeepsThemOnOk) {
  AnswerDialogsWith(nullptr);
  QString shownFamily;
  QTimer::singleShot(0, [&] {
    auto* dialog = qobject_cast<QFontDialog*>(QApplication::activeModalWidget());
    ASSERT_NE(dialog, nullptr);
    shownFamily = dialog->currentFont().family();
    EXPECT_EQ(dialog->currentFont().pointSize(), 30);
    EXPECT_EQ(dialog->currentFont().weight(), QFont::Normal);
    EXPECT_FALSE(dialog->currentFont().italic());
    dialog->accept();
  });
  FontChoice choice = ChooseFont("Arial", 30);
  AnswerDialogsWith(&answers);
  EXPECT_FALSE(shownFamily.isEmpty());
  EXPECT_TRUE(choice.chosen);
  EXPECT_EQ(choice.face, "Arial");
  EXPECT_EQ(choice.points, 30);
  EXPECT_EQ(choice.styleBits, 0);
}

// The size line of the font chooser (the one line that takes typing) and its list of sizes.
QLineEdit* SizeEditOf(QFontDialog* dialog) {
  for (QLineEdit* e : dialog->findChildren<QLineEdit*>())
    if (e->validator()) return e;
  return nullptr;
}

TEST_F(ToolkitTest, TheFontChooserStartsWithoutASizeForSizeZero) {
  AnswerDialogsWith(nullptr);
  QString sizeShown = "(not opened)";
  bool sizeListed = true;
  QTimer::singleShot(0, [&] {
    auto* dialog = qobject_cast<QFontDialog*>(QApplication::activeModalWidget());
    ASSERT_NE(dialog, nullptr);
    QLineEdit* size = SizeEditOf(dialog);
    ASSERT_NE(size, nullptr);
    sizeShown = size->text();
    sizeListed = false;
    for (QListView* list : dialog->findChildren<QListView*>())
      if (list->model()->rowCount() > 0 &&
          list->model()->index(0, 0).data().toString().toInt() > 0 &&
          list->currentIndex().isValid())
        sizeListed = true;
    // A size the user picks is the size chosen.
    size->setText("14");
    QMetaObject::invokeMethod(size, "returnPressed");
    dialog->accept();
  });
  FontChoice choice = ChooseFont("Arial", 0);
  AnswerDialogsWith(&answers);
  EXPECT_EQ(sizeShown, "");
  EXPECT_FALSE(sizeListed);
  EXPECT_TRUE(choice.chosen);
  EXPECT_EQ(choice.points, 14);
}

// A family without a style of the chosen style's name ("Book" where "Regular" was chosen),
// but with an upright one; empty when the machine has none.
QString FamilyWithoutRegular() {
  for (const QString& family : QFontDatabase::families()) {
    QStringList styles = QFontDatabase::styles(family);
    if (styles.contains(QLatin1String("Regular")) || styles.size() < 2) continue;
    for (const QString& style : styles)
      if (!QFontDatabase::italic(family, style)) return family;
  }
  return QString();
}

// Every line and list of the font chooser is named for a screen reader; choosing another family
// keeps the style nearest to the one chosen: upright stays upright, at the nearest weight.
TEST_F(ToolkitTest, TheFontChooserNamesItsPartsAndKeepsTheStyleNearestWhenTheFamilyChanges) {
  QString family = FamilyWithoutRegular();
  AnswerDialogsWith(nullptr);
  QStringList names;
  QFont chosen;
  QTimer::singleShot(0, [&] {
    auto* dialog = qobject_cast<QFontDialog*>(QApplication::activeModalWidget());
    ASSERT_NE(dialog, nullptr);
    for (QWidget* w : dialog->findChildren<QWidget*>())
      if (qobject_cast<QLineEdit*>(w) || qobject_cast<QListView*>(w)) names << w->accessibleName();
    for (QListView* list : dialog->findChildren<QListView*>()) {
      QModelIndexList rows = list->model()->match(list->model()->index(0, 0), Qt::DisplayRole,
                                                  family, 1, Qt::MatchExactly);
      if (!family.isEmpty() && !rows.isEmpty()) list->setCurrentIndex(rows.first());
    }
    chosen = dialog->currentFont();
    dialog->accept();
  });
  ChooseFont("Arial", 12);
  AnswerDialogsWith(&answers);
  EXPECT_EQ(names.size(), 7);  // the font, style and size lines and lists, and the sample
  for (const QString& name : names) EXPECT_FALSE(name.isEmpty()) << names.join(", ").toStdString();
  if (family.isEmpty()) GTEST_SKIP() << "no family without a Regular style here";
  EXPECT_EQ(chosen.family(), family);
  EXPECT_FALSE(chosen.italic()) << family.toStdString();
  int nearest = 1000;
  for (const QString& style : QFontDatabase::styles(family))
    if (!QFontDatabase::italic(family, style) &&
        std::abs(QFontDatabase::weight(family, style) - 400) < std::abs(nearest - 400))
      nearest = QFontDatabase::weight(family, style);
  EXPECT_EQ(chosen.weight(), nearest) << family.toStdString();
}

// The chooser's sample shows the font being chosen, in full height, although the effects that
// share its rows are hidden.
TEST_F(ToolkitTest, TheFontChoosersSampleShowsTheChosenFont) {
  AnswerDialogsWith(nullptr);
  bool effectsShown = true;
  int sampleHeight = 0, inked = 0;
  QString sampleFamily;
  QTimer::singleShot(0, [&] {
    auto* dialog = qobject_cast<QFontDialog*>(QApplication::activeModalWidget());
    ASSERT_NE(dialog, nullptr);
    effectsShown = false;
    for (QCheckBox* effect : dialog->findChildren<QCheckBox*>())
      effectsShown = effectsShown || effect->isVisible();
    dialog->setCurrentFont(QFont(QStringLiteral("Liberation Serif"), 20));
    QApplication::processEvents();
    auto* sample = dialog->findChild<QLineEdit*>("qt_fontDialog_sampleEdit");
    ASSERT_NE(sample, nullptr);
    sampleHeight = sample->isVisible() ? sample->height() : 0;
    sampleFamily = QFontInfo(sample->font()).family();
    QImage shown = sample->grab().toImage();
    QColor paper = sample->palette().color(QPalette::Base);
    for (int y = 0; y < shown.height(); y++)
      for (int x = 0; x < shown.width(); x++)
        if (std::abs(shown.pixelColor(x, y).lightness() - paper.lightness()) > 100) inked++;
    dialog->reject();
  });
  ChooseFont("Arial", 30);
  AnswerDialogsWith(&answers);
  EXPECT_FALSE(effectsShown);
  EXPECT_GE(sampleHeight, QFontMetrics(QFont(QStringLiteral("Liberation Serif"), 20)).height());
  EXPECT_EQ(sampleFamily, "Liberation Serif");
  EXPECT_GT(inked, 100);
}

TEST_F(ToolkitTest, TheFileChooserShowsItsLabelAndStaysOpenForAMissingFolder) {
  TempFolder album;
  AnswerDialogsWith(nullptr);
  bool stayedOpen = false;
  QTimer::singleShot(0, [&] {
    auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->windowTitle(), "Quorel File select");
    EXPECT_TRUE(dialog->testOption(QFileDialog::HideNameFilterDetails));
    auto* name = dialog->findChild<QLineEdit*>("fileNameEdit");
    ASSERT_NE(name, nullptr);
    name->setText(ToQt(album / "missing/x.jpg"));
    QMetaObject::invokeMethod(dialog, "accept");
    stayedOpen = dialog->isVisible();
    name->setText(ToQt(album / "new.html"));
    QMetaObject::invokeMethod(dialog, "accept");
  });
  std::string file =
      ChooseFile("Quorel File select", "/", {{"Html page (*.html)", "*.jpg;*.png;*.bmp;*.html"}});
  AnswerDialogsWith(&answers);
  EXPECT_TRUE(stayedOpen);
  EXPECT_EQ(file, album / "new.html");
}

}  // namespace
