// Save: the album page byte for byte, the thumbnail check, the page name, the background copy
// and the failure of the write. Expected pages are written out here line by line; every line
// ends with CR LF, except that "<HEAD>" shares its line with the robots element.
#include <signal.h>
#include <sys/resource.h>

#include <QApplication>
#include <QClipboard>
#include <QListWidget>
#include <QTest>
#include <vector>

#include "app/startup.h"
#include "page/writer.h"
#include "system/files.h"
#include "tests/support/fixtures.h"
#include "tests/support/pages.h"
#include "tests/support/window.h"
#include "toolkit/controls.h"
#include "toolkit/toolkit.h"
#include "toolkit/toolkit_qt.h"
#include "ui/commands.h"
#include "ui/lists.h"
#include "workspace/scan.h"
#include "workspace/workspace.h"

namespace {

using namespace testpages;

// Fixture for saving through the window. Each test gets its own empty album folder, the page name
// "album.html" and one entry that passes the thumbnail check, so a save writes a page unless a
// test undoes one of these.
class PageWriterTest : public WindowTest {
 protected:
  // The base SetUp runs first, so the window and its controls exist before the album folder and
  // the page name are set on them.
  void SetUp() override {
    WindowTest::SetUp();
    UseAlbumFolder(album.path());
    SetControlText(PageNameField, "album.html");
    // Only the entry's name matters to the thumbnail check. The cases at the thumbnail test show
    // that it needs a leading "1" and a ".jpg" ending in any case, and that a folder counts too.
    WriteBytes(album / "1thumb.jpg", "any entry counts");
  }

  // Appends in the order given; an entry's position in the list gives its marker index and caption
  // number on the page.
  void List(const std::vector<std::pair<std::string, std::string>>& entries) {
    for (const auto& [name, caption] : entries) AppendAlbumEntry(MakePictureEntry(name, caption));
  }

  // Save through the button, as the user does it; the page's bytes.
  std::string Save(const std::string& page = "album.html") {
    // Cleared first, so after the click the messages hold only the boxes this save showed.
    answers.messages.clear();
    Click(SaveButton);
    EXPECT_TRUE(Pump());
    // Reads the named page from the album folder, so a test that saves under another name must
    // pass that name here.
    return ReadBytes(album / page);
  }

  // The album path is joined to the page name with no separator added between them.
  std::string DoneMessage(const std::string& page = "album.html") {
    return "All done!\r\n\r\nYour web album page is at " + album.path() + page;
  }

  TempFolder album;
};

// The full golden page for the first save of a run. The grid's caption row has four cells, and the
// three unused ones are written as empty cells.
TEST_F(PageWriterTest, OnePictureInTheGridOnTheFirstSaveOfARun) {
  List({{"pic001.jpg", ""}});
  const std::string expected =
      "<HTML>\r\n"
      "<HEAD><META NAME=\"ROBOTS\" CONTENT=\"NOINDEX, NOFOLLOW\">\r\n"
      "<!--A-HYY-->\r\n"
      "<TITLE>Picture page</TITLE>\r\n"
      "<STYLE type=\"text/css\">\r\n"
      "H1 {font-family: Arial,sans-serif; font-size: 30pt; color: #000000; font-style: italic; "
      "font-weight: bold;}\r\n"
      "H2 {font-family: Arial,sans-serif; font-size: 14pt; color: #000000;}\r\n"
      "P  {font-family: Arial,sans-serif; font-size: 10pt; color: #000000;}\r\n"
      "H3 {font-family: Arial, sans-serif; font-size: 9; color: #000000}\r\n"
      "body {background-color:#000000}\r\n"
      "</STYLE>\r\n"
      "</HEAD>\r\n"
      "<!--D--><H1>My pictures!</H1>\r\n"
      "<!--E--><H2>Welcome to my picture album.<BR><BR>  Last modified: 31st February 2010<BR><BR> "
      " Best viewed at 1024 x 768\r\n"
      "<BR><BR>\r\n"
      "Click on an image for a larger view.</H2>\r\n"
      "<BR><BR>\r\n"
      "<TABLE WIDTH=200 CELLSPACING=20 BORDER=0>\r\n"
      "<TR>\r\n"
      "<TD>\r\n"
      "<!---I01--><A href=\"pic001.jpg\" TARGET=\"_blank\"><IMG SRC=\"1pic001.jpg\" HEIGHT=120 "
      "BORDER=0></A>\r\n"
      "</TD>\r\n"
      "<TR>\r\n"
      "<TD>\r\n"
      "<!---T01--><P>1. </P>\r\n"
      "</TD>\r\n"
      "<TD>\r\n"
      "\r\n"
      "</TD>\r\n"
      "<TD>\r\n"
      "\r\n"
      "</TD>\r\n"
      "<TD>\r\n"
      "\r\n"
      "</TD>\r\n"
      "</TR>\r\n"
      "<TR><TD><BR></TD></TR>\r\n"
      "</TABLE>\r\n"
      "<!--Album page set with Quorel from Marvane Services.-->\r\n"
      "<BR>\r\n"
      "<H3>This page was set using Quorel softare from Marvane Services</H3>\r\n"
      "</BODY>\r\n"
      "</HTML>\r\n";
  // Compares byte for byte, CR LF endings included.
  EXPECT_EQ(Save(), expected);
  // Exactly one message box is shown, and it is the success message.
  EXPECT_EQ(answers.messages, std::vector<std::string>{DoneMessage()});
  // Only the page was added; nothing is left beside it.
  std::vector<std::string> names;
  // The pattern "*" also lists "." and "..". Expecting only the thumbnail and the page means the
  // save leaves no other file behind in the folder.
  ListFolder(album.path(), "*", names);
  EXPECT_EQ(names, (std::vector<std::string>{".", "..", "1thumb.jpg", "album.html"}));
}

// The same save twice within one run. On the second save the unused caption cells are no longer
// written, so the caption row holds only the filled cell.
TEST_F(PageWriterTest, ASecondSaveOfTheRunWritesOnlyTheFilledCaptionCell) {
  List({{"pic001.jpg", ""}});
  Save();
  EXPECT_EQ(Save(), Head() + GridStart + GridCell("01", "pic001.jpg") + "<TR>\r\n" +
                        CaptionCell("01", "1. ") + "</TR>\r\n" + Spacer + Tail);
  EXPECT_EQ(answers.messages, std::vector<std::string>{DoneMessage()});
}

// A full row of four closes the image row with "</TR>" and writes four captions. It is followed by
// an empty "<TR></TR>" row and a second spacer. A caption with markup such as "Sky<BR>line" is
// copied into the page unchanged, and an empty caption still gets its number, as in "3. ".
TEST_F(PageWriterTest, FourPicturesFillARowAndLeaveAnEmptyClosingCaptionRow) {
  List({{"a.jpg", "Sun"}, {"b.jpg", "Sea"}, {"c.jpg", ""}, {"d.jpg", "Sky<BR>line"}});
  EXPECT_EQ(Save(), Head() + GridStart + GridCell("01", "a.jpg") + GridCell("02", "b.jpg") +
                        GridCell("03", "c.jpg") + GridCell("04", "d.jpg") + "</TR>\r\n" +
                        "<TR>\r\n" + CaptionCell("01", "1. Sun") + CaptionCell("02", "2. Sea") +
                        CaptionCell("03", "3. ") + CaptionCell("04", "4. Sky<BR>line") +
                        "</TR>\r\n" + Spacer + "<TR>\r\n</TR>\r\n" + Spacer + Tail);
}

// Picture five opens a new row holding only its image cell. The caption row after it carries only
// caption 05, with no empty cells on this first save.
TEST_F(PageWriterTest, AFifthPictureOpensItsOwnRowWithOneCaptionCell) {
  List({{"a.jpg", ""}, {"b.jpg", ""}, {"c.jpg", ""}, {"d.jpg", ""}, {"e.jpg", "Last"}});
  EXPECT_EQ(Save(), Head() + GridStart + GridCell("01", "a.jpg") + GridCell("02", "b.jpg") +
                        GridCell("03", "c.jpg") + GridCell("04", "d.jpg") + "</TR>\r\n" +
                        "<TR>\r\n" + CaptionCell("01", "1. ") + CaptionCell("02", "2. ") +
                        CaptionCell("03", "3. ") + CaptionCell("04", "4. ") + "</TR>\r\n" + Spacer +
                        "<TR>\r\n" + GridCell("05", "e.jpg") + "<TR>\r\n" +
                        CaptionCell("05", "5. Last") + "</TR>\r\n" + Spacer + Tail);
}

// With no pictures, the first save writes four empty cells and the second save writes none. The
// one-per-row layout writes only the table's opening line between head and tail.
TEST_F(PageWriterTest, AnEmptyListStillWritesTheTable) {
  EXPECT_EQ(Save(), Head() + GridStart + "<TR>\r\n" + EmptyCell + EmptyCell + EmptyCell +
                        EmptyCell + "</TR>\r\n" + Spacer + Tail);
  EXPECT_EQ(Save(), Head() + GridStart + "<TR>\r\n</TR>\r\n" + Spacer + Tail);
  Click(VerticalOption);
  EXPECT_EQ(Save(), Head("VYY") + "<TABLE CELLSPACING=00 CELLPADDING=20 BORDER=0>\r\n" + Tail);
}

// In the one-per-row layout the image and its caption share a row and images get HEIGHT=150, where
// the grid uses 120. With numbering off the caption is the bare text. With the credit off the page
// ends with TailWithoutCredit, and the head's marker argument changes from "VYY" to "VNN".
TEST_F(PageWriterTest, OnePicturePerRowWithoutNumbersOrCredit) {
  List({{"a.jpg", "Sun"}, {"b.jpg", ""}});
  Click(VerticalOption);
  Click(NumberedCaptionsCheck);
  Click(CreditLineCheck);
  const std::string table =
      "<TABLE CELLSPACING=00 CELLPADDING=20 BORDER=0>\r\n"
      "<TR>\r\n"
      "<TD>\r\n"
      "<!---I01--><A href=\"a.jpg\" TARGET=\"_blank\"><IMG SRC=\"1a.jpg\" HEIGHT=150 "
      "BORDER=0></A>\r\n"
      "</TD>\r\n"
      "<TD>\r\n"
      "<!---T01--><P>Sun</P>\r\n"
      "</TD>\r\n"
      "</TR>\r\n"
      "<TR>\r\n"
      "<TD>\r\n"
      "<!---I02--><A href=\"b.jpg\" TARGET=\"_blank\"><IMG SRC=\"1b.jpg\" HEIGHT=150 "
      "BORDER=0></A>\r\n"
      "</TD>\r\n"
      "<TD>\r\n"
      "<!---T02--><P></P>\r\n"
      "</TD>\r\n"
      "</TR>\r\n";
  EXPECT_EQ(Save(), Head("VNN") + table + TailWithoutCredit);
}

// Markers always show two digits ("T01"), but caption numbers show none of that padding ("1.
// Sun").
TEST_F(PageWriterTest, NumberedCaptionsCarryThePositionWithoutLeadingZero) {
  List({{"a.jpg", "Sun"}, {"b.jpg", ""}});
  Click(VerticalOption);
  const std::string table =
      "<TABLE CELLSPACING=00 CELLPADDING=20 BORDER=0>\r\n"
      "<TR>\r\n<TD>\r\n"
      "<!---I01--><A href=\"a.jpg\" TARGET=\"_blank\"><IMG SRC=\"1a.jpg\" HEIGHT=150 "
      "BORDER=0></A>\r\n"
      "</TD>\r\n<TD>\r\n"
      "<!---T01--><P>1. Sun</P>\r\n"
      "</TD>\r\n</TR>\r\n"
      "<TR>\r\n<TD>\r\n"
      "<!---I02--><A href=\"b.jpg\" TARGET=\"_blank\"><IMG SRC=\"1b.jpg\" HEIGHT=150 "
      "BORDER=0></A>\r\n"
      "</TD>\r\n<TD>\r\n"
      "<!---T02--><P>2. </P>\r\n"
      "</TD>\r\n</TR>\r\n";
  EXPECT_EQ(Save(), Head("VYY") + table + Tail);

  // Twelve pictures in a fresh list check that both one-digit and two-digit numbers keep to this
  // form.
  ClearItems(PictureList);
  for (int i = 1; i <= 12; i++) List({{"p" + std::to_string(i) + ".jpg", ""}});
  std::string page = Save();
  EXPECT_NE(page.find("\r\n<!---T07--><P>7. </P>\r\n"), std::string::npos);
  EXPECT_NE(page.find("\r\n<!---T12--><P>12. </P>\r\n"), std::string::npos);
}

// Each font button holds "family/size/style", with blanks trimmed around each part. "Italic" gives
// font-style and "Bold" gives font-weight, and italic is written first. Each colour field appears
// with its first and last hex pairs swapped: heading FF0000 becomes #0000FF on H1, caption 0000FF
// becomes #FF0000 on P and H3, and background 0A0000 becomes #00000A. Letter case is kept, as in
// 00ff00.
TEST_F(PageWriterTest, StylesColoursAndTextsFromTheControls) {
  SetControlText(PageTitleField, "  Summer  ");
  SetControlText(PageHeadingField, "  At the sea ");
  SetControlText(PageTextEditor, "   ");
  SetControlText(HeadingFontButton, "  Times,serif/24/Italic ");
  SetControlText(TextFontButton, " Arial,sans-serif/12/ Bold Italic");
  SetControlText(CaptionFontButton, "Courier,serif/8/Bold ");
  SetControlText(HeadingColourField, "FF0000");
  SetControlText(TextColourField, "00ff00");
  SetControlText(CaptionColourField, "0000FF");
  SetControlText(BackgroundColourField, "0A0000");
  const std::string expected =
      "<HTML>\r\n"
      "<HEAD><META NAME=\"ROBOTS\" CONTENT=\"NOINDEX, NOFOLLOW\">\r\n"
      "<!--A-HYY-->\r\n"
      "<TITLE>Summer</TITLE>\r\n"
      "<STYLE type=\"text/css\">\r\n"
      "H1 {font-family: Times,serif; font-size: 24pt; color: #0000FF; font-style: italic;}\r\n"
      "H2 {font-family: Arial,sans-serif; font-size: 12pt; color: #00ff00; font-style: italic; "
      "font-weight: bold;}\r\n"
      "P  {font-family: Courier,serif; font-size: 8pt; color: #FF0000; font-weight: bold;}\r\n"
      "H3 {font-family: Arial, sans-serif; font-size: 9; color: #FF0000}\r\n"
      "body {background-color:#00000A}\r\n"
      "</STYLE>\r\n"
      "</HEAD>\r\n"
      "<!--D--><H1>At the sea</H1>\r\n"
      "<!--E--><H2>\r\n"
      "<BR><BR>\r\n"
      "Click on an image for a larger view.</H2>\r\n"
      "<BR><BR>\r\n"
      "<TABLE WIDTH=200 CELLSPACING=20 BORDER=0>\r\n"
      "<TR>\r\n"
      "<TR>\r\n" +
      EmptyCell + EmptyCell + EmptyCell + EmptyCell + "</TR>\r\n" + Spacer + Tail;
  // The title and heading are trimmed, and page text of blanks only leaves "<H2>" alone on its
  // line.
  EXPECT_EQ(Save(), expected);
  // Saving changes no setting.
  EXPECT_EQ(ControlText(PageTitleField), "  Summer  ");
  EXPECT_EQ(ControlText(HeadingFontButton), "  Times,serif/24/Italic ");

  // Breaks and new lines of the page text, trimmed before it is converted.
  SetControlText(PageTextEditor, "  One]\r\nTwo\r\nThree]]  ");
  std::string page = Save();
  EXPECT_NE(page.find("\r\n<!--E--><H2>One<BR> Two Three<BR><BR>\r\n<BR><BR>\r\n"),
            std::string::npos);
}

// The page name is the field's text up to its first dot, followed by ".html" in lower case.
// "my.album.html" gives "my.html", "holiday" gives "holiday.html", and an empty name or a name
// that starts with a dot gives ".html".
TEST_F(PageWriterTest, ThePageIsNamedByTheFieldUpToItsFirstDot) {
  struct Case {
    const char* field;
    const char* page;
  } cases[] = {
      {"my.album.html", "my.html"}, {"album.HTML", "album.html"},
      {"holiday", "holiday.html"},  {"", ".html"},
      {".hidden", ".html"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.field);
    SetControlText(PageNameField, c.field);
    std::string page = Save(c.page);
    EXPECT_EQ(page.substr(0, 8), "<HTML>\r\n");
    EXPECT_EQ(answers.messages, std::vector<std::string>{DoneMessage(c.page)});
    // The field keeps what the user typed; only the file name is derived from it.
    EXPECT_EQ(ControlText(PageNameField), c.field);
    // Removing each page keeps the folder as the next case expects it.
    DeleteFile(album / c.page);
  }
}

// Without a qualifying thumbnail the save stops with the "no thumbnails" message. It writes no
// page, copies no background and leaves the earlier copy in place.
TEST_F(PageWriterTest, WithoutAJpegThumbnailNothingIsWrittenCopiedOrDeleted) {
  // Removes the entry the fixture made, so only each case's files decide the check.
  DeleteFile(album / "1thumb.jpg");
  TempFolder library;
  WriteBytes(library / "sky.jpg", "library sky");
  Workspace.libraryFolder = library.path();
  // The library is listed after its file exists, so "sky.jpg" becomes item 0. Picking it sets the
  // colour field to "-".
  ListBackgroundLibrary();
  ClickItem(BackgroundList, 0);
  ASSERT_TRUE(Pump());
  ASSERT_EQ(ControlText(BackgroundColourField), "-");
  // The earlier copy holds the bytes of its library picture: a copy Save made.
  WriteBytes(library / "old.jpg", "earlier background copy");
  WriteBytes(album / "old.jpg", "earlier background copy");
  Workspace.backgroundCopyPath = album / "old.jpg";
  List({{"a.png", ""}, {"b.bmp", ""}});

  struct Case {
    std::vector<std::string> files;
    std::vector<std::string> folders;
    bool found;
  } cases[] = {
      {{}, {}, false},
      {{"1a.png", "1b.bmp"}, {}, false},  // thumbnails of PNG and BMP pictures keep their ending
      {{"1a.jpeg"}, {}, false},
      {{"a1.jpg", "a.jpg"}, {}, false},
      {{"1A.JPG"}, {}, true},  // letters compared without regard to case
      {{"1x.jpg"}, {}, true},
      {{}, {"1folder.jpg"}, true},  // any entry counts
  };
  // Each case uses a fresh folder with its own "old.jpg". A found thumbnail means the page is
  // written, "sky.jpg" is copied and "old.jpg" is deleted; otherwise none of the three happens.
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.files) + testing::PrintToString(c.folders));
    TempFolder folder;
    UseAlbumFolder(folder.path());
    for (const std::string& f : c.files) WriteBytes(folder / f, "x");
    for (const std::string& f : c.folders) MakeFolder(folder / f);
    Workspace.backgroundCopyPath = folder / "old.jpg";
    WriteBytes(folder / "old.jpg", "earlier background copy");
    Save();
    EXPECT_EQ(FileExists(folder / "album.html"), c.found);
    EXPECT_EQ(FileExists(folder / "sky.jpg"), c.found);
    EXPECT_EQ(FileExists(folder / "old.jpg"), !c.found);
    EXPECT_EQ(answers.messages,
              std::vector<std::string>{c.found ? "All done!\r\n\r\nYour web album page is at " +
                                                     folder.path() + "album.html"
                                               : "Cannot construct page - no thumbnails!"});
  }
}

// Markers are padded to two digits up to 99 and widen to three digits from the hundredth picture
// ("I100"). Caption numbers and image names stay unpadded.
TEST_F(PageWriterTest, MarkerIndexesWidenFromTheHundredthPicture) {
  for (int i = 1; i <= 101; i++)
    List({{"p" + std::to_string(i) + ".jpg", "c" + std::to_string(i)}});
  Click(VerticalOption);
  std::string page = Save();
  for (const char* line :
       {"\r\n<!---I01--><A href=\"p1.jpg\" TARGET=\"_blank\"><IMG SRC=\"1p1.jpg\" HEIGHT=150 "
        "BORDER=0></A>\r\n",
        "\r\n<!---T09--><P>9. c9</P>\r\n", "\r\n<!---T10--><P>10. c10</P>\r\n",
        "\r\n<!---I99--><A href=\"p99.jpg\" TARGET=\"_blank\"><IMG SRC=\"1p99.jpg\" HEIGHT=150 "
        "BORDER=0></A>\r\n",
        "\r\n<!---I100--><A href=\"p100.jpg\" TARGET=\"_blank\"><IMG SRC=\"1p100.jpg\" HEIGHT=150 "
        "BORDER=0></A>\r\n",
        "\r\n<!---T100--><P>100. c100</P>\r\n", "\r\n<!---T101--><P>101. c101</P>\r\n"})
    EXPECT_NE(page.find(line), std::string::npos) << line;
}

// ---- the background

class BackgroundTest : public PageWriterTest {
 protected:
  // The library folder must be set before the library is listed. Album and library hold files of
  // the same names but with different bytes, so a test can tell from the content whether a file
  // was overwritten.
  void SetUp() override {
    PageWriterTest::SetUp();
    Workspace.libraryFolder = library.path();
    for (const char* name : {"a.jpg", "1a.jpg", "sky.jpg"})
      WriteBytes(library / name, std::string("library ") + name);
    ListBackgroundLibrary();
    List({{"a.jpg", ""}});
    WriteBytes(album / "a.jpg", "album picture");
    WriteBytes(album / "1a.jpg", "album thumbnail");
  }

  // Selects the name, then clicks the item at the list's current index, the way the user picks a
  // background. The ASSERTs here end only this helper, not the calling test.
  void ChooseBackground(const std::string& name) {
    SetControlText(BackgroundList, name);
    ASSERT_EQ(ControlText(BackgroundList), name);
    ClickItem(BackgroundList, ControlState(BackgroundList));
    ASSERT_TRUE(Pump());
    ASSERT_EQ(ControlText(BackgroundColourField), "-");
  }

  TempFolder library;
};

// The album's "sky.jpg" has the library's bytes, so it counts as an earlier copy. It is replaced
// without any warning: the only message is the success message.
TEST_F(BackgroundTest, ALibraryPictureIsCopiedBesideThePageReplacingAnEarlierCopy) {
  WriteBytes(album / "sky.jpg", "library sky.jpg");
  ChooseBackground("sky.jpg");
  EXPECT_EQ(Save(), Head("HYY", "body {background-image:url('sky.jpg')}") + GridStart +
                        GridCell("01", "a.jpg") + "<TR>\r\n" + CaptionCell("01", "1. ") +
                        EmptyCell + EmptyCell + EmptyCell + "</TR>\r\n" + Spacer + Tail);
  EXPECT_EQ(ReadBytes(album / "sky.jpg"), "library sky.jpg");
  EXPECT_EQ(answers.messages, std::vector<std::string>{DoneMessage()});
}

// A control-click on the chosen item leaves it chosen. The colour field keeps "-" and the page
// still uses the picture.
TEST_F(BackgroundTest, CtrlClickOnTheChosenPictureKeepsIt) {
  ChooseBackground("sky.jpg");
  auto* list = qobject_cast<QListWidget*>(ControlWidget(BackgroundList));
  QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::ControlModifier,
                    list->visualItemRect(list->currentItem()).center());
  ASSERT_TRUE(Pump());
  EXPECT_EQ(ControlText(BackgroundList), "sky.jpg");
  EXPECT_EQ(ControlText(BackgroundColourField), "-");
  EXPECT_NE(Save().find("\r\nbody {background-image:url('sky.jpg')}\r\n"), std::string::npos);
}

// The file named by the copy path is deleted on a picture save and again on a colour save. The
// path itself is left as it was after both saves.
TEST_F(BackgroundTest, TheCopyNamedByTheReadPageIsDeletedOnEverySave) {
  WriteBytes(library / "old.jpg", "copy of the page read at start-up");
  WriteBytes(album / "old.jpg", "copy of the page read at start-up");
  Workspace.backgroundCopyPath = album / "old.jpg";
  ChooseBackground("sky.jpg");
  Save();
  EXPECT_FALSE(FileExists(album / "old.jpg"));
  EXPECT_TRUE(FileExists(album / "sky.jpg"));

  WriteBytes(album / "old.jpg", "copy of the page read at start-up");
  SetControlText(BackgroundColourField, "000000");
  std::string page = Save();
  EXPECT_NE(page.find("\r\nbody {background-color:#000000}\r\n"), std::string::npos);
  EXPECT_FALSE(FileExists(album / "old.jpg"));
  EXPECT_EQ(Workspace.backgroundCopyPath, album / "old.jpg");
}

// The colour field shows "-" but no item is selected, so the page keeps naming the earlier copy,
// in its own letter case. The file is left untouched, and the page never writes an empty url.
TEST_F(BackgroundTest, AMarkWithoutAChosenPictureKeepsTheCopyOfTheReadPage) {
  // As after reading a page whose background the library does not hold.
  WriteBytes(album / "SKY.JPG", "copy of the page read at start-up");
  Workspace.backgroundCopyPath = album / "SKY.JPG";
  SetControlText(BackgroundColourField, "-");
  SetControlState(BackgroundList, -1);
  std::string page = Save();
  EXPECT_NE(page.find("\r\nbody {background-image:url('SKY.JPG')}\r\n"), std::string::npos);
  EXPECT_EQ(page.find("url('')"), std::string::npos);
  EXPECT_EQ(ReadBytes(album / "SKY.JPG"), "copy of the page read at start-up");

  // With no copy either, the page falls back to black.
  Workspace.backgroundCopyPath.clear();
  page = Save();
  EXPECT_NE(page.find("\r\nbody {background-color:#000000}\r\n"), std::string::npos);
  EXPECT_EQ(page.find("background-image"), std::string::npos);
}

// For a library picture named like a listed picture or its thumbnail, the page names it but the
// album file keeps its bytes. A warning that names the file comes before the success message.
TEST_F(BackgroundTest, ALibraryPictureNamedLikeAnAlbumFileIsNotCopiedOverIt) {
  for (const char* name : {"a.jpg", "1a.jpg"}) {
    SCOPED_TRACE(name);
    ChooseBackground(name);
    std::string page = Save();
    EXPECT_NE(page.find(std::string("\r\nbody {background-image:url('") + name + "')}\r\n"),
              std::string::npos);
    ASSERT_EQ(answers.messages.size(), 2u);
    EXPECT_NE(answers.messages[0].find(name), std::string::npos) << answers.messages[0];
    EXPECT_EQ(answers.messages[1], DoneMessage());
    EXPECT_EQ(ReadBytes(album / "a.jpg"), "album picture");
    EXPECT_EQ(ReadBytes(album / "1a.jpg"), "album thumbnail");
  }
}

// A copy path that names a listed picture or its thumbnail never leads to that file's deletion,
// whether the next save uses a colour or a picture.
TEST_F(BackgroundTest, TheDeletionOfTheEarlierCopySparesTheAlbumsPictures) {
  for (const char* name : {"a.jpg", "1a.jpg"}) {
    SCOPED_TRACE(name);
    Workspace.backgroundCopyPath = album / name;
    SetControlText(BackgroundColourField, "000000");
    Save();
    ChooseBackground("sky.jpg");
    Save();
    EXPECT_EQ(ReadBytes(album / "a.jpg"), "album picture");
    EXPECT_EQ(ReadBytes(album / "1a.jpg"), "album thumbnail");
  }
}

// Files of the album folder that are not a copy Save made, each named like a library picture.
struct AlbumFileCase {
  const char* what;
  const char* name;
  // Used at the deletion test: for listed names the library gets identical bytes, to show that
  // equal content alone does not make the file deletable.
  bool listed;  // the name is a listed picture or its thumbnail
};
const AlbumFileCase OtherAlbumFiles[] = {
    {"the page itself", "album.html", false},
    {"the page in another case", "Album.HTML", false},
    {"a picture left out of the list", "b.jpg", false},
    {"the thumbnail of a listed picture", "1a.jpg", true},
    {"a thumbnail of an unlisted picture", "1b.jpg", false},
    {"a page of another album", "other.html", false},
    {"an unrelated document", "thesis.odt", false},
    {"a copy whose library picture has changed since", "sky.jpg", false},
};

// For each album file that a save did not make, choosing the library picture of that name leaves
// the album file's bytes in place. The page names the picture, and there are two messages: a
// warning with the name, then success.
TEST_F(BackgroundTest, ACopyNeverReplacesAnAlbumFileItDidNotMake) {
  for (const AlbumFileCase& c : OtherAlbumFiles) {
    SCOPED_TRACE(c.what);
    // Fresh folders for each case, and the list is cleared before relisting, so only this case's
    // library appears and nothing carries over between cases.
    TempFolder folder, lib;
    UseAlbumFolder(folder.path());
    Workspace.libraryFolder = lib.path();
    WriteBytes(folder / "1thumb.jpg", "thumbnail");
    WriteBytes(folder / "a.jpg", "album picture");
    WriteBytes(folder / c.name, std::string("album's own ") + c.name);
    WriteBytes(lib / c.name, std::string("library ") + c.name);
    ClearItems(BackgroundList);
    ListBackgroundLibrary();
    ChooseBackground(c.name);

    Save();
    std::string page = ReadBytes(folder / "album.html");

    std::string url = std::string("\r\nbody {background-image:url('") + c.name + "')}\r\n";
    EXPECT_NE(page.find(url), std::string::npos);
    EXPECT_EQ(page.substr(0, 8), "<HTML>\r\n");
    // The page itself is overwritten by the save, so its old bytes are not checked.
    if (c.name != std::string("album.html")) {
      EXPECT_EQ(ReadBytes(folder / c.name), std::string("album's own ") + c.name);
    }
    EXPECT_EQ(ReadBytes(folder / "a.jpg"), "album picture");
    ASSERT_EQ(answers.messages.size(), 2u);
    EXPECT_NE(answers.messages[0].find(c.name), std::string::npos) << answers.messages[0];
    EXPECT_EQ(answers.messages[1],
              "All done!\r\n\r\nYour web album page is at " + folder.path() + "album.html");
  }
}

// Each album file is named by the copy path and saved once with a colour background and once with
// the picture "paper.png". It survives either way, and only the success message appears.
TEST_F(BackgroundTest, TheEarlierCopyIsDeletedOnlyWhenSaveMadeIt) {
  for (const AlbumFileCase& c : OtherAlbumFiles) {
    for (bool colour : {true, false}) {
      SCOPED_TRACE(std::string(c.what) + (colour ? ", colour background" : ", picture background"));
      TempFolder folder, lib;
      UseAlbumFolder(folder.path());
      Workspace.libraryFolder = lib.path();
      WriteBytes(folder / "1thumb.jpg", "thumbnail");
      WriteBytes(folder / "a.jpg", "album picture");
      const std::string own = std::string("album's own ") + c.name;
      WriteBytes(folder / c.name, own);
      // A listed name is spared even when the library holds the very same bytes.
      WriteBytes(lib / c.name, c.listed ? own : std::string("library ") + c.name);
      WriteBytes(lib / "paper.png", "library paper");
      ClearItems(BackgroundList);
      ListBackgroundLibrary();
      // As after reading a page whose background line names that file.
      Workspace.backgroundCopyPath = folder / c.name;
      if (colour)
        SetControlText(BackgroundColourField, "0A0000");
      else
        ChooseBackground("paper.png");

      Save();
      std::string page = ReadBytes(folder / "album.html");

      EXPECT_EQ(page.substr(0, 8), "<HTML>\r\n");
      if (c.name != std::string("album.html")) {
        EXPECT_EQ(ReadBytes(folder / c.name), own);
      }
      EXPECT_EQ(ReadBytes(folder / "a.jpg"), "album picture");
      EXPECT_EQ(answers.messages,
                std::vector<std::string>{"All done!\r\n\r\nYour web album page is at " +
                                         folder.path() + "album.html"});
    }
  }
}

// With the album inside the library folder, the copy path names the library picture itself. A
// colour save must not delete it.
TEST_F(BackgroundTest, AnAlbumInTheLibraryFolderNeverLosesALibraryPicture) {
  // The library picture itself is no copy of it, whatever path names it.
  UseAlbumFolder(library.path());
  WriteBytes(library / "1thumb.jpg", "thumbnail");
  Workspace.backgroundCopyPath = library / "sky.jpg";
  SetControlText(BackgroundColourField, "000000");
  Save();
  EXPECT_EQ(ReadBytes(library / "sky.jpg"), "library sky.jpg");
  EXPECT_TRUE(FileExists(library / "album.html"));
}

// A folder at the page's path makes the write fail. That failure happens before any background
// work: the earlier copy stays and "sky.jpg" is not copied.
TEST_F(BackgroundTest, APageThatCannotBeWrittenLeavesTheBackgroundFilesAlone) {
  WriteBytes(album / "old.jpg", "copy of the page read at start-up");
  Workspace.backgroundCopyPath = album / "old.jpg";
  MakeFolder(album / "album.html");
  ChooseBackground("sky.jpg");
  Save();
  EXPECT_EQ(ReadBytes(album / "old.jpg"), "copy of the page read at start-up");
  EXPECT_FALSE(FileExists(album / "sky.jpg"));
  ASSERT_EQ(answers.messages.size(), 1u);
  EXPECT_EQ(answers.messages[0].find("All done!"), std::string::npos);
}

// ---- a page that cannot be written

TEST_F(PageWriterTest, APageThatCannotBeWrittenIsReportedWithItsPath) {
  // The failure message must name the full page path and must not be the success message.
  MakeFolder(album / "album.html");
  Save();
  ASSERT_EQ(answers.messages.size(), 1u);
  EXPECT_NE(answers.messages[0].find(album / "album.html"), std::string::npos)
      << answers.messages[0];
  EXPECT_EQ(answers.messages[0].find("All done!"), std::string::npos);
}

// A write cut short must leave the earlier page's bytes whole and leave no stray file beside it.
TEST_F(PageWriterTest, AWriteThatFailsPartWayLeavesTheEarlierPageWhole) {
  List({{"a.jpg", "Sun"}});
  const std::string earlier = Save();
  ASSERT_FALSE(earlier.empty());
  // 200000 characters push the page well past the 4096-byte limit set below.
  SetControlText(PageTextEditor, std::string(200000, 'x'));

  // The file size limit makes the write fail after its first bytes.
  rlimit old;
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
  rlimit small = old;
  small.rlim_cur = 4096;
  // Exceeding RLIMIT_FSIZE raises SIGXFSZ, which ends the process by default. Ignoring the signal
  // makes the write fail with an error instead.
  auto oldHandler = signal(SIGXFSZ, SIG_IGN);
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  answers.messages.clear();
  Click(SaveButton);
  bool pumped = Pump();
  // The limit and the handler are put back before any check, so a failed assertion cannot leave
  // the rest of the run under the limit.
  setrlimit(RLIMIT_FSIZE, &old);
  signal(SIGXFSZ, oldHandler);
  EXPECT_TRUE(pumped);

  EXPECT_EQ(ReadBytes(album / "album.html"), earlier);
  ASSERT_EQ(answers.messages.size(), 1u);
  EXPECT_NE(answers.messages[0].find(album / "album.html"), std::string::npos);
  EXPECT_EQ(answers.messages[0].find("All done!"), std::string::npos);
  std::vector<std::string> names;
  ListFolder(album.path(), "*", names);
  EXPECT_EQ(names, (std::vector<std::string>{".", "..", "1thumb.jpg", "album.html"}));
}

// The writer is a function of the settings alone: no window needs to exist, and the same
// settings give the same bytes as Save through the window.
PageSettings StartUpSettings() {
  PageSettings s;
  s.albumFolder = "/nonexistent/";
  s.libraryFolder = "/nonexistent/Quorel/";
  s.pageName = "album.html";
  s.title = "Picture page";
  s.heading = "My pictures!";
  s.pageText =
      "Welcome to my picture album.]]\r\n\r\nLast modified: 31st February 2010]]\r\n\r\n"
      "Best viewed at 1024 x 768";
  // The style part of the heading font has a double blank, and the golden page still gets italic
  // and bold. The empty style parts give no style properties at all.
  s.headingFont = "Arial,sans-serif/30/Bold  Italic";
  s.textFont = "Arial,sans-serif/14/";
  s.captionFont = "Arial,sans-serif/10/";
  s.headingColour = s.textColour = s.captionColour = s.backgroundColour = "000000";
  return s;
}

// Five pictures in a grid, built from settings alone. AssemblePage returns the page in .text and
// updates the caption slots passed by reference.
TEST(PageFromSettings, GivesTheGoldenPagesWithoutAnyWindow) {
  ASSERT_FALSE(WindowIsOpen(MainWindow));
  PageSettings grid = StartUpSettings();
  grid.entries = {MakePictureEntry("a.jpg", "Sun"), MakePictureEntry("b.jpg", "Sea"),
                  MakePictureEntry("c.jpg", ""), MakePictureEntry("d.jpg", "Sky<BR>line"),
                  MakePictureEntry("e.jpg", "Last")};
  CaptionSlots cells;  // as the tool starts: empty
  EXPECT_EQ(AssemblePage(grid, cells).text,
            Head() + GridStart + GridCell("01", "a.jpg") + GridCell("02", "b.jpg") +
                GridCell("03", "c.jpg") + GridCell("04", "d.jpg") + "</TR>\r\n" + "<TR>\r\n" +
                CaptionCell("01", "1. Sun") + CaptionCell("02", "2. Sea") +
                CaptionCell("03", "3. ") + CaptionCell("04", "4. Sky<BR>line") + "</TR>\r\n" +
                Spacer + "<TR>\r\n" + GridCell("05", "e.jpg") + "<TR>\r\n" +
                CaptionCell("05", "5. Last") + "</TR>\r\n" + Spacer + Tail);
  // After the first assembly all four slots hold the same mark. A later grid assembly would then
  // leave out the empty cells, as on a second save.
  EXPECT_EQ(cells, (CaptionSlots{"}", "}", "}", "}"}));

  // The one-per-row layout reuses the filled slots and writes no empty cells anyway.
  PageSettings rows = StartUpSettings();
  rows.grid = rows.numberedCaptions = rows.creditLine = false;
  rows.entries = {MakePictureEntry("a.jpg", "Sun")};
  EXPECT_EQ(AssemblePage(rows, cells).text,
            Head("VNN") + "<TABLE CELLSPACING=00 CELLPADDING=20 BORDER=0>\r\n<TR>\r\n<TD>\r\n" +
                "<!---I01--><A href=\"a.jpg\" TARGET=\"_blank\"><IMG SRC=\"1a.jpg\" HEIGHT=150 "
                "BORDER=0></A>\r\n</TD>\r\n<TD>\r\n<!---T01--><P>Sun</P>\r\n</TD>\r\n</TR>\r\n" +
                TailWithoutCredit);
}

// The settings read from the window carry the listed entries in order. Only the folders and
// entries differ from the start-up settings, so those three are copied over before comparing.
TEST_F(PageWriterTest, SaveWritesWhatTheSettingsReadFromTheWindowAssemble) {
  List({{"a.jpg", "Sun"}, {"b.jpg", ""}});
  PageSettings settings = ReadPageSettings();
  EXPECT_EQ(settings.entries, (std::vector<PictureEntry>{MakePictureEntry("a.jpg", "Sun"),
                                                         MakePictureEntry("b.jpg", "")}));
  // The window at start-up reads as the settings the window-free tests start from: Save
  // writes the page those settings make.
  PageSettings expected = StartUpSettings();
  expected.albumFolder = settings.albumFolder;
  expected.libraryFolder = settings.libraryFolder;
  expected.entries = settings.entries;
  CaptionSlots cells;
  // New caption slots match the state of the first save of a run.
  EXPECT_EQ(Save(), AssemblePage(expected, cells).text);
}

// Text pasted into a one-line field keeps to one line: every break, of whatever kind, becomes
// a blank, so the page's title and heading lines stay whole and read back as they were.
TEST_F(PageWriterTest, LineBreaksPastedIntoOneLineFieldsBecomeBlanks) {
  List({{"a.jpg", "Sun"}});
  const std::pair<int, std::string> pastes[] = {{PageTitleField, "Summer\r\nin\rSkagen\n2024"},
                                                {PageHeadingField,
                                                 "Beach\xE2\x80\xA8"
                                                 "days\xE2\x80\xA9"
                                                 "end"},
                                                {PageNameField, "summer\n.html"}};
  for (const auto& [field, text] : pastes) {
    // Emptied first, so the paste replaces the old text instead of joining it.
    SetControlText(field, "");
    QApplication::clipboard()->setText(ToQt(text));
    ControlWidget(field)->setFocus();
    QTest::keyClick(ControlWidget(field), Qt::Key_V, Qt::ControlModifier);
  }
  EXPECT_EQ(ControlText(PageTitleField), "Summer in Skagen 2024");
  EXPECT_EQ(ControlText(PageHeadingField), "Beach days end");
  // In the page name the newline becomes a blank before the dot, so the page is saved as "summer
  // .html".
  EXPECT_EQ(ControlText(PageNameField), "summer .html");
  std::string page = Save("summer .html");
  EXPECT_NE(page.find("<TITLE>Summer in Skagen 2024</TITLE>\r\n"), std::string::npos);
  EXPECT_NE(page.find("<!--D--><H1>Beach days end</H1>\r\n"), std::string::npos);

  // After a restart, reading the saved page back gives the same title and heading, so no line of
  // the page was split.
  ASSERT_TRUE(RestartTool());
  ASSERT_TRUE(StartAlbum(album / "summer .html"));
  EXPECT_EQ(ControlText(PageTitleField), "Summer in Skagen 2024");
  EXPECT_EQ(ControlText(PageHeadingField), "Beach days end");
}

}  // namespace
