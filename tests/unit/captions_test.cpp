// The picture list, the preview and the caption editor: what start-up shows, and where an
// edited caption goes when the user picks another picture, also after the list was rebuilt.
#include <QAccessible>
#include <QApplication>
#include <QHelpEvent>
#include <QListWidget>
#include <QToolTip>
#include <algorithm>

#include "app/startup.h"
#include "system/text.h"
#include "tests/support/album.h"
#include "tests/support/fixtures.h"
#include "tests/support/pages.h"
#include "tests/support/window.h"
#include "toolkit/controls.h"
#include "toolkit/toolkit.h"
#include "toolkit/toolkit_qt.h"
#include "workspace/workspace.h"

namespace {

class CaptionsTest : public WindowTest {
 protected:
  // Starts on a page listing the pictures with their captions; "missing" pictures get no file.
  void StartOn(const std::vector<std::pair<std::string, std::string>>& entries,
               const std::vector<std::string>& missing = {}) {
    int i = 0;
    for (const auto& [name, caption] : entries) {
      ++i;
      if (std::find(missing.begin(), missing.end(), name) == missing.end()) {
        ASSERT_TRUE(MakeJpeg(album / name, 40 + 10 * i, 30));
      }
    }
    WriteBytes(album / "album.html", testpages::ListingPage("HYN", entries));
    ASSERT_TRUE(StartAlbum(album / "album.html"));
  }

  void Pick(int row) {
    ClickItem(PictureList, row);
    ASSERT_TRUE(Pump());
  }

  PictureEntry Entry(int row) { return Workspace.entries.at(row); }
  std::string Editor() { return ControlText(CaptionEditor); }
  int ShownWidth() {
    PictureRef p = ShownPicture(PicturePreview);
    return p ? p->width : 0;
  }

  TempFolder album;
};

TEST_F(CaptionsTest, StartUpShowsTheFirstEntry) {
  StartOn({{"a.jpg", "Sun<BR>rise"}, {"b.jpg", "Sea"}});
  EXPECT_EQ(Workspace.selectionIndex, 0);
  EXPECT_EQ(Workspace.rememberedIndex, 0);
  EXPECT_EQ(ControlState(PictureList), 0);
  EXPECT_EQ(Editor(), "Sun]\r\nrise");
  PictureRef shown = ShownPicture(PicturePreview);
  ASSERT_TRUE(shown);
  EXPECT_EQ(shown->width, 200);
  EXPECT_EQ(shown->height, 150);
  EXPECT_TRUE(answers.messages.empty());
}

TEST_F(CaptionsTest, StartUpOnAnEmptyListSelectsAndReportsNothing) {
  EXPECT_EQ(Workspace.rememberedIndex, -1);
  WriteBytes(album / "album.html", "<!--A-HYY-->\r\n");
  ASSERT_TRUE(StartAlbum(album / "album.html"));
  EXPECT_EQ(Workspace.selectionIndex, -1);
  EXPECT_EQ(Workspace.rememberedIndex, -1);
  EXPECT_EQ(ControlState(PictureList), -1);
  EXPECT_FALSE(ShownPicture(PicturePreview));
  EXPECT_TRUE(answers.messages.empty());

  // A picture name typed into the chooser in an empty folder scans it: the same.
  ASSERT_TRUE(RestartTool());
  ASSERT_TRUE(StartAlbum(album / "none.jpg"));
  EXPECT_EQ(CountItems(PictureList), 0);
  EXPECT_EQ(Workspace.selectionIndex, -1);
  EXPECT_TRUE(answers.messages.empty());
}

TEST_F(CaptionsTest, PickingAnotherEntryStoresTheTrimmedCaptionAndShowsTheNewOne) {
  StartOn({{"a.jpg", "Sun"}, {"b.jpg", "Sea"}, {"c.jpg", ""}});
  SetControlText(CaptionEditor, "");
  TypeText(CaptionEditor, "  Sunrise  ");
  Pick(1);
  EXPECT_EQ(Entry(0), MakePictureEntry("a.jpg", "Sunrise"));
  EXPECT_EQ(Entry(1), MakePictureEntry("b.jpg", "Sea"));
  EXPECT_EQ(Editor(), "Sea");
  EXPECT_EQ(Workspace.rememberedIndex, 1);
  EXPECT_EQ(ControlState(PictureList), 1);

  // Keys move the selection the same way.
  SetControlText(CaptionEditor, "Deep sea");
  PressKey(PictureList, Qt::Key_Down);
  ASSERT_TRUE(Pump());
  EXPECT_EQ(Entry(1), MakePictureEntry("b.jpg", "Deep sea"));
  EXPECT_EQ(Workspace.selectionIndex, 2);
  EXPECT_EQ(Editor(), "");
  PressKey(PictureList, Qt::Key_Up);
  ASSERT_TRUE(Pump());
  EXPECT_EQ(Entry(2), MakePictureEntry("c.jpg", ""));
  EXPECT_EQ(Editor(), "Deep sea");
  EXPECT_TRUE(answers.messages.empty());
}

TEST_F(CaptionsTest, PickingTheShownEntryChangesNothing) {
  StartOn({{"a.jpg", "Sun"}, {"b.jpg", "Sea"}});
  SetControlText(CaptionEditor, "not yet stored");
  Workspace.pendingAction = "h";
  Pick(0);
  ClickItem(PictureList, 0);  // a double click posts more than one event
  ClickItem(PictureList, 0);
  ASSERT_TRUE(Pump());
  EXPECT_EQ(Entry(0), MakePictureEntry("a.jpg", "Sun"));
  EXPECT_EQ(Editor(), "not yet stored");
  EXPECT_EQ(Workspace.pendingAction, "h");
  EXPECT_TRUE(answers.messages.empty());

  Pick(1);
  EXPECT_EQ(Workspace.pendingAction, "");
}

TEST_F(CaptionsTest, ABreakTypedAtALineEndComesBackAsABreak) {
  StartOn({{"a.jpg", ""}, {"b.jpg", ""}});
  TypeText(CaptionEditor, "Red]");
  PressKey(CaptionEditor, Qt::Key_Return);
  TypeText(CaptionEditor, "sky");
  Pick(1);
  EXPECT_EQ(Entry(0), MakePictureEntry("a.jpg", "Red<BR> sky"));
  Pick(0);
  EXPECT_EQ(Editor(), "Red]\r\n sky");
}

TEST_F(CaptionsTest, AFailedShowKeepsThePreviousPictureAndCaption) {
  StartOn({{"a.jpg", "Sun"}, {"gone.jpg", "Lost"}, {"c.jpg", "Sea"}}, {"gone.jpg"});
  int shownWidth = ShownWidth();
  SetControlText(CaptionEditor, "Sun edited");
  Pick(1);
  EXPECT_EQ(answers.messages,
            std::vector<std::string>{"Image " + album.path() + "gone.jpg was not found!"});
  EXPECT_EQ(ShownWidth(), shownWidth);
  EXPECT_EQ(Editor(), "Sun edited");
  EXPECT_EQ(Workspace.rememberedIndex, 0);
  EXPECT_EQ(ControlState(PictureList), 1);

  // The next pick commits into the entry still shown, under its own name.
  SetControlText(CaptionEditor, "Sun again");
  Pick(2);
  EXPECT_EQ(Entry(0), MakePictureEntry("a.jpg", "Sun again"));
  EXPECT_EQ(Entry(1), MakePictureEntry("gone.jpg", "Lost"));
  EXPECT_EQ(Entry(2), MakePictureEntry("c.jpg", "Sea"));
  EXPECT_EQ(Editor(), "Sea");
}

TEST_F(CaptionsTest, NoCaptionIsLostBeforeTheFirstSuccessfulShow) {
  StartOn({{"gone.jpg", "From the page"}, {"b.jpg", "Sea"}}, {"gone.jpg"});
  EXPECT_EQ(Workspace.rememberedIndex, -1);
  EXPECT_EQ(answers.messages.size(), 1u);
  Pick(1);
  EXPECT_EQ(Entry(0), MakePictureEntry("gone.jpg", "From the page"));
  EXPECT_EQ(Editor(), "Sea");
}

TEST_F(CaptionsTest, ACaptionTypedAndFollowedBySaveIsNotWritten) {
  StartOn({{"a.jpg", "Sun"}, {"b.jpg", "Sea"}});
  WriteBytes(album / "1a.jpg", "thumbnail");
  SetControlText(CaptionEditor, "Typed but not stored");
  Click(SaveButton);
  ASSERT_TRUE(Pump());
  std::string page = ReadBytes(album / "album.html");
  EXPECT_NE(page.find("\r\n<!---T01--><P>Sun</P>\r\n"), std::string::npos);
  EXPECT_EQ(page.find("Typed"), std::string::npos);
  EXPECT_EQ(Editor(), "Typed but not stored");
}

TEST_F(CaptionsTest, SpaceOnTheRowTabbedIntoIsAPickLikeAClick) {
  StartOn({{"a.jpg", "Sun"}, {"b.jpg", "Sea"}});
  Pick(1);
  // As after Set order or Process: the list holds no selection.
  SetControlState(PictureList, -1);
  SetControlText(CaptionEditor, "Sea edited");
  QWidget* editor = ControlWidget(CaptionEditor);
  editor->setFocus();
  QTest::keyClick(editor, Qt::Key_Tab);
  ASSERT_TRUE(ControlWidget(PictureList)->hasFocus());
  ASSERT_TRUE(Pump());
  PressKey(PictureList, Qt::Key_Space);
  ASSERT_TRUE(Pump());
  EXPECT_EQ(ControlState(PictureList), 0);
  EXPECT_EQ(Workspace.rememberedIndex, 0);
  EXPECT_EQ(Editor(), "Sun");
  EXPECT_EQ(Entry(1), MakePictureEntry("b.jpg", "Sea edited"));
}

// What the mouse's tooltip over each row of the picture list says.
std::vector<std::string> ListTips() {
  auto* list = qobject_cast<QListWidget*>(ControlWidget(PictureList));
  std::vector<std::string> tips;
  for (int row = 0; row < list->count(); row++) {
    QRect rect = list->visualItemRect(list->item(row));
    QHelpEvent help(QEvent::ToolTip, rect.center(), list->viewport()->mapToGlobal(rect.center()));
    QApplication::sendEvent(list->viewport(), &help);
    tips.push_back(QToolTip::isVisible() ? FromQt(QToolTip::text()) : "<none>");
    QToolTip::hideText();
  }
  return tips;
}

// What a screen reader reads for each row of the picture list.
std::vector<std::string> AccessibleRows() {
  QAccessibleInterface* list = QAccessible::queryAccessibleInterface(ControlWidget(PictureList));
  std::vector<std::string> rows;
  for (int i = 0; list && i < list->childCount(); i++)
    rows.push_back(FromQt(list->child(i)->text(QAccessible::Name)));
  return rows;
}

// The list shows about 15 characters: two phone pictures of one minute read alike there.
TEST_F(CaptionsTest, TheListGivesNameAndCaptionWholeInItsTooltipAndToAScreenReader) {
  StartOn({{"IMG_20240614_153012.jpg", "Harbour<BR>at dawn"}, {"IMG_20240614_153040.jpg", ""}});
  std::vector<std::string> whole = {"IMG_20240614_153012.jpg\nHarbour\nat dawn",
                                    "IMG_20240614_153040.jpg"};
  EXPECT_EQ(ListTips(), whole);
  EXPECT_EQ(AccessibleRows(), whole);

  // A caption stored on picking another picture is in its row's tip at once.
  Pick(1);
  TypeText(CaptionEditor, "Boats");
  Pick(0);
  // Stored back from the editor, the first caption holds a blank after its break; the page
  // shows none.
  ASSERT_EQ(Entry(0).caption, "Harbour<BR> at dawn");
  whole[1] = "IMG_20240614_153040.jpg\nBoats";
  EXPECT_EQ(ListTips(), whole);
  EXPECT_EQ(AccessibleRows(), whole);
}

// Set order and Process refill the list; the caption then follows its picture by name.
class RebuiltListTest : public CaptionsTest {
 protected:
  void SetUp() override {
    CaptionsTest::SetUp();
    StartOn({{"a.jpg", "Sun"}, {"b.jpg", "Sea"}, {"c.jpg", "Sky"}});
    SetControlText(CaptionEditor, "Sun edited");
  }
  void Rebuild(const std::vector<PictureEntry>& entries) { SetAlbumEntries(entries); }
};

TEST_F(RebuiltListTest, TheCaptionGoesToTheShownPictureAtItsNewPlace) {
  Rebuild({MakePictureEntry("c.jpg", "Sky"), MakePictureEntry("b.jpg", "Sea"),
           MakePictureEntry("a.jpg", "Sun")});
  Pick(0);
  EXPECT_EQ(
      Workspace.entries,
      (std::vector<PictureEntry>{MakePictureEntry("c.jpg", "Sky"), MakePictureEntry("b.jpg", "Sea"),
                                 MakePictureEntry("a.jpg", "Sun edited")}));
  EXPECT_EQ(Editor(), "Sky");
  EXPECT_EQ(Workspace.rememberedIndex, 0);
}

TEST_F(RebuiltListTest, PickingTheShownPictureAtItsNewPlaceChangesNothing) {
  Rebuild({MakePictureEntry("b.jpg", "Sea"), MakePictureEntry("a.jpg", "Sun")});
  Pick(1);
  EXPECT_EQ(Entry(0), MakePictureEntry("b.jpg", "Sea"));
  EXPECT_EQ(Entry(1), MakePictureEntry("a.jpg", "Sun"));
  EXPECT_EQ(Editor(), "Sun edited");
  // A later pick stores it there.
  Pick(0);
  EXPECT_EQ(Entry(1), MakePictureEntry("a.jpg", "Sun edited"));
}

TEST_F(RebuiltListTest, ACaptionWhosePictureIsNoLongerListedIsDropped) {
  // As after renaming: every picture has a new name and no caption.
  Rebuild({MakePictureEntry("pic001.jpg", ""), MakePictureEntry("pic002.jpg", ""),
           MakePictureEntry("pic003.jpg", "")});
  ASSERT_TRUE(MakeJpeg(album / "pic002.jpg"));
  Pick(1);
  for (int i = 0; i < 3; i++) EXPECT_EQ(Entry(i).caption, "") << i;
  EXPECT_EQ(Editor(), "");
  EXPECT_EQ(Workspace.rememberedIndex, 1);
  EXPECT_TRUE(answers.messages.empty());
}

}  // namespace
