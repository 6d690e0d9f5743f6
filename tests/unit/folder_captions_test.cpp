// An album made from a folder starts with the captions its pictures carry; an album opened from
// its page keeps the page's; a caption the user gives always wins.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/startup.h"
#include "tests/support/album.h"
#include "tests/support/captioned.h"
#include "tests/support/pages.h"
#include "toolkit/controls.h"
#include "toolkit/toolkit.h"
#include "ui/foldercaptions.h"
#include "workspace/style.h"
#include "workspace/workspace.h"

namespace {

using namespace testcaptions;

class FolderCaptionsTest : public AlbumTest {
 protected:
  void SetUp() override {
    AlbumTest::SetUp();
    ASSERT_TRUE(WriteCaptionedFolder(album));
  }

  // Every picture's caption as the album is to hold it, in page form.
  static std::vector<PictureEntry> Expected() {
    std::vector<PictureEntry> entries;
    for (const CaptionedPicture& p : CaptionedFolder())
      entries.push_back(MakePictureEntry(p.name, PlainToPageText(p.caption)));
    return entries;
  }
};

TEST_F(FolderCaptionsTest, StartOnAFolderFillsTheCaptionsAsTheyAreRead) {
  ASSERT_TRUE(StartAlbum(album));
  FinishFolderCaptions();
  EXPECT_EQ(Workspace.entries, Expected());
  // The list shows them, and the editor the shown picture's.
  std::vector<std::string> items = ListItems(PictureList);
  ASSERT_EQ(items.size(), Expected().size());
  size_t column = NameColumn(Workspace.entries);
  for (size_t i = 0; i < items.size(); i++)
    EXPECT_EQ(items[i], EntryText(Workspace.entries[i], column));
  EXPECT_EQ(ControlText(CaptionEditor), "Harbour at dawn");
  EXPECT_EQ(Workspace.entries[1].caption, "Caf\xC3\xA9 &amp; bar &lt;2>");
}

// The reading hands its captions over on the window's thread only, so what the test does
// before it finishes comes first, as a user's typing would.
TEST_F(FolderCaptionsTest, CaptionsTheUserGaveWin) {
  ASSERT_TRUE(StartAlbum(album));
  SetControlText(CaptionEditor, "My own words");
  SetAlbumEntry(4, MakePictureEntry("e_bridge.tif", "Bridge by night"));
  FinishFolderCaptions();
  EXPECT_EQ(ControlText(CaptionEditor), "My own words");
  EXPECT_EQ(Workspace.entries[0].caption, "");
  EXPECT_EQ(Workspace.entries[4].caption, "Bridge by night");
  EXPECT_EQ(Workspace.entries[5], Expected()[5]);
  // Leaving the picture stores what was typed, as always.
  ClickItem(PictureList, 1);
  ASSERT_TRUE(Pump());
  EXPECT_EQ(Workspace.entries[0].caption, "My own words");
  // A caption cleared in the editor stays cleared.
  SetControlText(CaptionEditor, "");
  ClickItem(PictureList, 2);
  ASSERT_TRUE(Pump());
  EXPECT_EQ(Workspace.entries[1].caption, "");
}

TEST_F(FolderCaptionsTest, AnAlbumOpenedFromItsPageKeepsThePagesCaptions) {
  WriteBytes(Path("album.html"), testpages::ListingPage("HYN", {{"a_harbour.jpg", "From the page"},
                                                                {"c_fjord.heic", ""}}));
  ASSERT_TRUE(StartAlbum(Path("album.html")));
  FinishFolderCaptions();
  EXPECT_EQ(Workspace.entries,
            (std::vector<PictureEntry>{MakePictureEntry("a_harbour.jpg", "From the page"),
                                       MakePictureEntry("c_fjord.heic", "")}));
}

// Set order takes copies of the entries: the captions still being read go in first.
TEST_F(FolderCaptionsTest, SetOrderOpenedAtOnceKeepsEveryCaption) {
  ASSERT_TRUE(StartAlbum(album));
  Click(SetOrderButton);
  ASSERT_TRUE(Pump());
  Click(OkButton);
  ASSERT_TRUE(Pump());
  EXPECT_EQ(Workspace.entries, Expected());
}

// Saved, and the page read back: the same captions.
TEST_F(FolderCaptionsTest, CaptionsGoIntoThePageAndComeBackFromIt) {
  ASSERT_TRUE(StartAlbum(album));
  ChooseProcessOptions(false, NoAdjustOption, true);
  PressProcess();
  Click(SaveButton);
  ASSERT_TRUE(Pump());
  std::vector<PictureEntry> saved = Workspace.entries;
  ASSERT_TRUE(RestartTool());
  ASSERT_TRUE(StartAlbum(Path("index.html")));
  EXPECT_EQ(Workspace.entries, saved);
  // The HEIC and the TIFF were converted, their captions with them.
  EXPECT_EQ(saved[2], MakePictureEntry("c_fjord.jpg", PlainToPageText(Expected()[2].caption)));
  EXPECT_EQ(saved[4], MakePictureEntry("e_bridge.jpg", "Old bridge"));
}

}  // namespace
