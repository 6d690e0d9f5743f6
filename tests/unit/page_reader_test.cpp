// Reading an album page: what the text of a page written by hand yields, for the cases the
// writer never produces; pages the writer saved, read back at start-up and saved again; and
// what the window shows of what a page set.
#include <map>

#include "app/startup.h"
#include "page/reader.h"
#include "system/files.h"
#include "tests/support/album.h"
#include "tests/support/fixtures.h"
#include "tests/support/pages.h"
#include "tests/support/window.h"
#include "toolkit/controls.h"
#include "toolkit/toolkit.h"
#include "ui/commands.h"
#include "ui/lists.h"
#include "workspace/scan.h"
#include "workspace/workspace.h"

namespace {

using namespace testpages;

// Each case gives a style line, the font specification read from it, and the colour text and
// value.
TEST(ReadStyleLine, FontSpecificationAndColourOfAStyleLine) {
  struct Case {
    const char* line;
    const char* spec;
    const char* colour;
    int value;
  } cases[] = {
      {"H1 {font-family: Arial,sans-serif; font-size: 30pt; color: #000000; font-style: italic; "
       "font-weight: bold;}",
       " Arial,sans-serif/30/ Bold Italic", "000000", 0},
      {"P  {font-family: Times New Roman,serif; font-size: 12pt; color: #FF0000;}",
       " Times New Roman,serif/12/", "0000FF", 255},
      {"H2 {font-family: A,serif; font-size: 9pt; color: #0a0b0c; font-style: italic;}",
       " A,serif/9/ Italic", "0c0b0a", 0x0C0B0A},
      {"H2 {font-family: A,serif; font-size: 9pt; color: #010203; font-weight: bold;}",
       " A,serif/9/ Bold", "030201", 0x030201},
      // Bold always before italic, whatever the order in the line.
      {"H1 {font-family: A; font-size: 1pt; color: #000000; font-style: x; font-weight: y;}",
       " A/1/ Bold Italic", "000000", 0},
      // Without "color:" the colour is read from the 8th character and the family is empty.
      {"H1 {font-family: Arial; font-size: 8pt}", "/", "mifat-", 0},
      {"H1 {color: #123456}", "/", "563412", 0x563412},
      // A line cut inside the colour.
      {"H1 {font-family: Arial; font-size: 30pt; color: #12", " Arial/30/", "1212", 0x1212},
      {"H1 {font-family: Arial; font-size: 30pt; color:", " Arial/30/", "", 0},
  };
  // SCOPED_TRACE names the line on any failure within the loop.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    StyleLine s = ReadStyleLine(c.line);
    EXPECT_EQ(s.fontSpec, c.spec);
    EXPECT_EQ(s.colour.text, c.colour);
    EXPECT_EQ(s.colour.value, c.value);
  }
}

// What a page's text sets, field by field; what it does not set stays unset.
TEST(ParseAlbumPage, PartsOfAHandWrittenPage) {
  // Each case is named, and its page text is parsed on its own.
  struct Case {
    const char* name;
    std::string page;
    std::string fields;
  } cases[] = {
      {"a background is named as the page writes it", "body {background-image:url('SKY.JPG')}\r\n",
       "background: picture 'SKY.JPG' - 0\n"},
      {"a background name keeps its blanks", "body {background-image:url(' gone.jpg ')}\r\n",
       "background: picture ' gone.jpg ' - 0\n"},
      {"a picture named with -color is a picture",
       "body {background-image:url('sky-color.jpg')}\r\n",
       "background: picture 'sky-color.jpg' - 0\n"},
      {"a colour after a picture replaces it, the picture's name kept",
       "body {background-image:url('sky.jpg')}\r\nbody {background-color:#FF0000}\r\n",
       "background: colour 'sky.jpg' 0000FF 255\n"},
      {"settings VNN: captions from column 15",
       "<!--A-VNN-->\r\n<!---I01--><A href=\"a.jpg\">\r\n<!---T01--><P>1. Sun</P>\r\n",
       "layout: rows\nentry: a.jpg | 1. Sun\n"},
      {"no settings comment: numbered, captions after the first dot",
       "<!---I01--><A href=\"a.jpg\">\r\n<!---T01--><P>1. Sun. Set </P>\r\n",
       "entry: a.jpg | Sun. Set\n"},
      {"later lines override, picture lines add",
       "<TITLE>One</TITLE>\r\n<TITLE>Two</TITLE>\r\n<!---I01--><A href=\"a.jpg\">\r\n"
       "<!---I02--><A href=\"a.jpg\">\r\n<!---T01--><P>1. x</P>\r\n<!---T01--><P>1. y</P>\r\n",
       "title: Two\nentry: a.jpg | y\nentry: a.jpg | \n"},
      {"a heading keeps its blanks, the page text loses them",
       "<!--D--><H1>  Big  </H1>\r\n<!--E--><H2>  A<br>B  \r\n",
       "heading:   Big  \ntext: A]\r\nB\n"},
      {"a title without an end tag is empty", "<TITLE>Open\r\n", "title: \n"},
      {"line ends of every kind, and none at the end",
       "<TITLE>A</TITLE>\r<!---I01--><A href=\"a.jpg\">\n<!--A-HYN-->\n\r"
       "<!---T01--><P>Sun</P>\r\n<!--D--><H1>H</H1>",
       "title: A\nheading: H\nlayout: grid credit\nentry: a.jpg | Sun\n"},
  };
  // The case name is printed with any difference.
  for (const Case& c : cases) EXPECT_EQ(Fields(ParseAlbumPage(c.page)), c.fields) << c.name;
}

// A marker counts only in upper case and only at the very start of a line: lower, mixed and
// indented forms do not count, and neither do "BODY {", "P {" with one blank, or H3.
TEST(ParseAlbumPage, LinesInOtherCaseAndTheWritersOtherLinesSetNothing) {
  PageContent page = ParseAlbumPage(
      "<HTML>\r\n"
      "<HEAD><META NAME=\"ROBOTS\" CONTENT=\"NOINDEX, NOFOLLOW\">\r\n"
      "<title>lower</title>\r\n"
      "<Title>Mixed</Title>\r\n"
      " <TITLE>indented</TITLE>\r\n"
      "<!--a-VNN-->\r\n"
      "<STYLE type=\"text/css\">\r\n"
      "h1 {font-family: X; font-size: 1pt; color: #FFFFFF;}\r\n"
      "P {font-family: X; font-size: 1pt; color: #FFFFFF;}\r\n"
      "H3 {font-family: Arial, sans-serif; font-size: 9; color: #FFFFFF}\r\n"
      "BODY {background-color:#FFFFFF}\r\n"
      "</STYLE>\r\n"
      "</HEAD>\r\n"
      "<!--d--><H1>x</H1>\r\n"
      "<!---i01--><A href=\"a.jpg\">\r\n"
      "<!---t01--><P>x</P>\r\n"
      "<TABLE WIDTH=200 CELLSPACING=20 BORDER=0>\r\n"
      "<TR><TD><BR></TD></TR>\r\n"
      "<!--Album page set with Quorel from Marvane Services.-->\r\n"
      "<!-- comment -->\r\n"
      "<H3>This page was set using Quorel softare from Marvane Services</H3>\r\n"
      "</BODY>\r\n"
      "</HTML>\r\n");
  // No line of this page sets anything, so Fields prints nothing.
  EXPECT_EQ(Fields(page), "");
}

// Only two entries exist, so index 0, indexes past 2, and negative, missing or huge indexes name
// no entry and are dropped.
TEST(ParseAlbumPage, CaptionIndexesThatNameNoEntryAreIgnored) {
  PageContent page = ParseAlbumPage(
      "<!--A-HYN-->\r\n"
      "<!---I01--><A href=\"a.jpg\">\r\n"
      "<!---I02--><A href=\"b.jpg\">\r\n"
      "<!---T00--><P>zero</P>\r\n"
      "<!---T03--><P>three</P>\r\n"
      "<!---T999--><P>many</P>\r\n"
      "<!---T99999999999999999999--><P>huge</P>\r\n"
      "<!---T-1--><P>minus</P>\r\n"
      "<!---T--><P>none</P>\r\n"
      "<!---T2--><P>one digit</P>\r\n"
      "<!---T001--><P>three digits</P>\r\n");
  // The one-digit index lands on b and the three-digit one on a, with no other caption kept.
  EXPECT_EQ(page.entries, (std::vector<PictureEntry>{MakePictureEntry("a.jpg", "three digits"),
                                                     MakePictureEntry("b.jpg", "one digit")}));
}

TEST(ParseAlbumPage, ABlankBeforeOneDigitIsATwoCharacterIndex) {
  const PictureEntry a = MakePictureEntry("a.jpg", ""), b = MakePictureEntry("b.jpg", "");
  struct Case {
    const char* settings;
    const char* caption;
    std::vector<PictureEntry> entries;
  } cases[] = {
      {"HYN", "<!---T 1--><P>Sun</P>", {MakePictureEntry("a.jpg", "Sun"), b}},
      {"HYN", "<!---T 2--><P>Sea</P>", {a, MakePictureEntry("b.jpg", "Sea")}},
      {"HYY", "<!---T 2--><P>2. Sea</P>", {a, MakePictureEntry("b.jpg", "Sea")}},
      // Only the two characters count: " 1", and the caption still starts at column 15.
      {"HYN", "<!---T 12--><P>Sky</P>", {MakePictureEntry("a.jpg", ">Sky"), b}},
      {"HYN", "<!---T  1--><P>Sky</P>", {a, b}},
      {"HYN", "<!---T x--><P>Sky</P>", {a, b}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.caption);
    // Settings from each case, then two picture lines and the case's caption line.
    PageContent page = ParseAlbumPage(std::string("<!--A-") + c.settings +
                                      "-->\r\n<!---I01--><A href=\"a.jpg\">\r\n"
                                      "<!---I02--><A href=\"b.jpg\">\r\n" +
                                      c.caption + "\r\n");
    EXPECT_EQ(page.entries, c.entries);
  }
}

// Entries 2 to 9 are not bare file names and are not taken: they are parent or sub-folder paths,
// empty, "." or "..", contain a tab, or have no href.
TEST(ParseAlbumPage, NamesThatAreNotBareFileNamesAreNotTaken) {
  PageContent page = ParseAlbumPage(
      "<!--A-HYN-->\r\n"
      "<!---I01--><A href=\"a.jpg\">\r\n"
      "<!---I02--><A href=\"../up.jpg\">\r\n"
      "<!---I03--><A href=\"sub/x.jpg\">\r\n"
      "<!---I04--><A href=\"sub\\x.jpg\">\r\n"
      "<!---I05--><A href=\"\">\r\n"
      "<!---I06--><A href=\".\">\r\n"
      "<!---I07--><A href=\"..\">\r\n"
      "<!---I08--><A href=\"tab\there.jpg\">\r\n"
      "<!---I09--><A nohref>\r\n"
      "<!---I10--><A href=\"b.jpg\">\r\n"
      "<!---T01--><P>A</P>\r\n"
      "<!---T02--><P>up</P>\r\n"
      "<!---T05--><P>empty</P>\r\n"
      "<!---T10--><P>B</P>\r\n");
  // Each caption stays with its own picture line; those of lines not taken are dropped.
  EXPECT_EQ(page.entries, (std::vector<PictureEntry>{MakePictureEntry("a.jpg", "A"),
                                                     MakePictureEntry("b.jpg", "B")}));

  // A background name that is not bare leaves the background line with an empty picture name.
  for (const char* url : {"../victim.jpg", "sub/x.jpg", "", "..", "/etc/passwd"}) {
    page = ParseAlbumPage(std::string("body {background-image:url('") + url + "')}\r\n");
    EXPECT_EQ(Fields(page), "background: picture '' - 0\n") << url;
  }
}

// A missing path and a folder both fail with the same fault.
TEST(ReadAlbumPage, WhatIsNoRegularFileIsNotRead) {
  TempFolder album;
  MakeFolder(album / "folder.html");
  for (const char* name : {"missing.html", "folder.html"})
    EXPECT_EQ(Fields(ReadAlbumPage(album / name)), "fault: not read\n") << name;
}

// Every setting a control holds, to show what a page changed.
std::map<int, std::string> Snapshot() {
  // Controls are numbered 0 to 54 with gaps, which ControlExists skips.
  std::map<int, std::string> s;
  for (int c = 0; c <= 54; c++) {
    if (!ControlExists(c)) continue;
    // Text, state, back colour and whether a picture is shown are joined with "|", then each list
    // item is appended.
    s[c] = ControlText(c) + "|" + std::to_string(ControlState(c)) + "|" +
           std::to_string(BackColour(c)) + "|" + std::to_string(ShownPicture(c) != nullptr);
    for (const std::string& item : ListItems(c)) s[c] += "|" + item;
  }
  return s;
}

// The layout options and checks: grid, one a row, credit line, numbered captions.
std::vector<int> LayoutStates() {
  // In the order horizontal, vertical, credit line, numbered captions.
  std::vector<int> states;
  for (int c : {HorizontalOption, VerticalOption, CreditLineCheck, NumberedCaptionsCheck})
    states.push_back(ControlState(c));
  return states;
}

class PageReaderTest : public WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    // Each test's page lives in its own album folder, named album.html unless a test changes it.
    UseAlbumFolder(album.path());
    SetControlText(PageNameField, "album.html");
    // A file under a.jpg's thumbnail name, from the "1" + name form.
    WriteBytes(album / "1a.jpg", "thumbnail");
    Workspace.libraryFolder = library.path();
  }

  // Starts a fresh run on the page, with the library listed as start-up lists it.
  void ReadPage(const std::string& name = "album.html") {
    // A fresh run; the library folder is set again after it and listed as start-up lists it.
    ASSERT_TRUE(RestartTool());
    Workspace.libraryFolder = library.path();
    ListBackgroundLibrary();
    // The snapshot is taken before the page is read, so Changed shows only what the page set.
    startValues = Snapshot();
    // Cleared so that only the messages of this start-up are counted.
    answers.messages.clear();
    ASSERT_TRUE(StartAlbum(album / name));
  }

  void ReadText(const std::string& page) {
    WriteBytes(album / "album.html", page);
    ReadPage();
  }

  std::string Save() {
    // Save returns the page as written to disk, so tests compare the whole bytes.
    answers.messages.clear();
    Click(SaveButton);
    EXPECT_TRUE(Pump());
    return ReadBytes(album / "album.html");
  }

  void List(const std::vector<std::pair<std::string, std::string>>& entries) {
    // Each entry is appended in order, and any name without a file beside the page gets a JPEG
    // written for it.
    for (const auto& [name, caption] : entries) {
      AppendAlbumEntry(MakePictureEntry(name, caption));
      if (!FileExists(album / name)) {
        ASSERT_TRUE(MakeJpeg(album / name));
      }
    }
  }

  // The settings that differ from those of a fresh window.
  std::map<int, std::string> Changed() {
    // operator[] on startValues makes a control missing from the start snapshot compare against an
    // empty string.
    std::map<int, std::string> now = Snapshot(), changed;
    for (const auto& [c, v] : now)
      if (startValues[c] != v) changed[c] = v;
    return changed;
  }

  TempFolder album, library;
  std::map<int, std::string> startValues;
};

TEST_F(PageReaderTest, APageSavedWithStartUpValuesComesBackAndSavesAgain) {
  // Nothing but two entries is set, so everything else is saved with start-up values.
  List({{"a.jpg", "Sun"}, {"b.jpg", "Sea"}});
  Save();
  ReadPage();
  // Grid, with the credit line and numbered captions.
  EXPECT_EQ(LayoutStates(), (std::vector<int>{1, 0, 1, 1}));
  EXPECT_EQ(ControlText(PageTitleField), "Picture page");
  EXPECT_EQ(ControlText(PageHeadingField), "My pictures!");
  EXPECT_EQ(ControlText(HeadingFontButton), " Arial,sans-serif/30/ Bold Italic");
  EXPECT_EQ(ControlText(TextFontButton), " Arial,sans-serif/14/");
  EXPECT_EQ(ControlText(CaptionFontButton), " Arial,sans-serif/10/");
  for (int field :
       {BackgroundColourField, HeadingColourField, TextColourField, CaptionColourField}) {
    EXPECT_EQ(ControlText(field), "000000") << field;
    EXPECT_EQ(BackColour(field), 0) << field;
  }
  // Each item pads the name to 20 columns before the caption: "a.jpg" plus 15 blanks.
  EXPECT_EQ(ListItems(PictureList),
            (std::vector<std::string>{"a.jpg               Sun", "b.jpg               Sea"}));
  // Page-text breaks come back as "]\r\n", with the blanks the saved text had after them.
  EXPECT_EQ(ControlText(PageTextEditor),
            "Welcome to my picture album.]\r\n"
            "]\r\n"
            "  Last modified: 31st February 2010]\r\n"
            "]\r\n"
            "  Best viewed at 1024 x 768");
  EXPECT_EQ(ControlText(PageNameField), "album.html");
  EXPECT_EQ(ControlText(AlbumFolderLabel), album.path());
  // No background picture was chosen, so no copy path is remembered.
  EXPECT_EQ(Workspace.backgroundCopyPath, "");
  // The caption editor shows the first entry's caption.
  EXPECT_EQ(ControlText(CaptionEditor), "Sun");
  EXPECT_TRUE(answers.messages.empty());

  // Saved again: the same page but for one blank after each break of the page text.
  const std::string expected =
      Head("HYY", "body {background-color:#000000}",
           "Welcome to my picture album.<BR> <BR>   Last modified: 31st February 2010<BR> <BR>"
           "   Best viewed at 1024 x 768") +
      GridStart + GridCell("01", "a.jpg") + GridCell("02", "b.jpg") + "<TR>\r\n" +
      CaptionCell("01", "1. Sun") + CaptionCell("02", "2. Sea") + EmptyCell + EmptyCell +
      "</TR>\r\n" + Spacer + Tail;
  // The saved text gains one blank after each "<BR>", and captions are written numbered, as "1.
  // Sun".
  EXPECT_EQ(Save(), expected);
}

// Every setting is changed away from the start-up values, then the saved page is read back into a
// fresh run.
TEST_F(PageReaderTest, EverySettingOfThePageComesBack) {
  List({{"a.jpg", "Dr. No"}, {"b.jpg", "Sun<BR>set"}, {"c.jpg", ""}});
  Click(VerticalOption);
  // Clicking toggles the checks, so numbered captions and the credit line are both turned off.
  Click(NumberedCaptionsCheck);
  Click(CreditLineCheck);
  SetControlText(PageTitleField, " Summer ");
  SetControlText(PageHeadingField, "At  sea ");
  SetControlText(PageTextEditor, "One]Two");
  SetControlText(HeadingFontButton, "Times,serif/24/Italic ");
  SetControlText(TextFontButton, "Courier,serif/8/Bold ");
  SetControlText(HeadingColourField, "FF0000");
  SetControlText(TextColourField, "00ff00");
  SetControlText(CaptionColourField, "0A0B0C");
  SetControlText(BackgroundColourField, "0A0000");
  const std::string first = Save();
  ReadPage();
  // Rows layout, with no credit line and no numbering.
  EXPECT_EQ(LayoutStates(), (std::vector<int>{0, 1, 0, 0}));
  // The title loses its outer blanks, while the heading loses only the trailing one and keeps the
  // inner double blank.
  EXPECT_EQ(ControlText(PageTitleField), "Summer");
  EXPECT_EQ(ControlText(PageHeadingField), "At  sea");
  EXPECT_EQ(ControlText(PageTextEditor), "One]\r\nTwo");
  // A font typed as "Times,serif/24/Italic " comes back in the reader's form, " Times,serif/24/
  // Italic".
  EXPECT_EQ(ControlText(HeadingFontButton), " Times,serif/24/ Italic");
  EXPECT_EQ(ControlText(TextFontButton), " Courier,serif/8/ Bold");
  struct Colour {
    int field;
    const char* text;
    int value;
  } colours[] = {{HeadingColourField, "FF0000", 0xFF0000},
                 {TextColourField, "00ff00", 0x00FF00},
                 {CaptionColourField, "0A0B0C", 0x0A0B0C},
                 {BackgroundColourField, "0A0000", 0x0A0000}};
  // Each colour keeps its typed text and case, and its value is that text read as hex.
  for (const Colour& c : colours) {
    EXPECT_EQ(ControlText(c.field), c.text);
    EXPECT_EQ(BackColour(c.field), c.value);
  }
  // Unnumbered captions start at column 15, so a "." in them is kept.
  EXPECT_EQ(Workspace.entries, (std::vector<PictureEntry>{MakePictureEntry("a.jpg", "Dr. No"),
                                                          MakePictureEntry("b.jpg", "Sun<BR>set"),
                                                          MakePictureEntry("c.jpg", "")}));
  EXPECT_EQ(ControlText(CaptionEditor), "Dr. No");
  // Selecting the second entry shows its caption, with "<BR>" turned into the editor's "]\r\n".
  ClickItem(PictureList, 1);
  ASSERT_TRUE(Pump());
  // The caption editor turns "<BR>" into the editor's "]\r\n" break.
  EXPECT_EQ(ControlText(CaptionEditor), "Sun]\r\nset");

  // Nothing but the page text's break gains a blank when it is saved again.
  std::string again = Save();
  // The first save writes the page text "One]Two" as "One<BR>Two".
  const std::string textLine = "\r\n<!--E--><H2>One<BR>Two\r\n";
  size_t at = first.find(textLine);
  ASSERT_NE(at, std::string::npos);
  // The second save matches the first except for the blank after that one break.
  EXPECT_EQ(again, first.substr(0, at) + "\r\n<!--E--><H2>One<BR> Two\r\n" +
                       first.substr(at + textLine.size()));
}

// The library holds a real JPEG and a .png whose bytes are no picture; sky.jpg is chosen before
// saving.
TEST_F(PageReaderTest, ABackgroundPictureComesBackSelectedAndItsCopyIsKept) {
  ASSERT_TRUE(MakeJpeg(library / "sky.jpg", 100, 80, 200));
  WriteBytes(library / "paper.png", "not a picture");
  ListBackgroundLibrary();
  List({{"a.jpg", ""}});
  SetControlText(BackgroundList, "sky.jpg");
  // ControlState of the list is the index of the selected item, and clicking it applies the
  // choice.
  ClickItem(BackgroundList, ControlState(BackgroundList));
  ASSERT_TRUE(Pump());
  const std::string first = Save();
  ASSERT_NE(first.find("\r\nbody {background-image:url('sky.jpg')}\r\n"), std::string::npos);
  ReadPage();
  EXPECT_EQ(ControlText(BackgroundList), "sky.jpg");
  // With a background picture, the colour field shows "-" and a back colour of 0.
  EXPECT_EQ(ControlText(BackgroundColourField), "-");
  EXPECT_EQ(BackColour(BackgroundColourField), 0);
  ASSERT_TRUE(ShownPicture(BackgroundPreview));
  // The preview of the 100 by 80 picture is 70 by 60.
  EXPECT_EQ(ShownPicture(BackgroundPreview)->width, 70);
  EXPECT_EQ(ShownPicture(BackgroundPreview)->height, 60);
  // The copy beside the page is remembered under the album folder.
  EXPECT_EQ(Workspace.backgroundCopyPath, album / "sky.jpg");
  std::string again = Save();
  EXPECT_NE(again.find("\r\nbody {background-image:url('sky.jpg')}\r\n"), std::string::npos);
  // Saving again keeps the copy's bytes equal to the library picture's.
  EXPECT_EQ(ReadBytes(album / "sky.jpg"), ReadBytes(library / "sky.jpg"));
}

TEST_F(PageReaderTest, AlbumsOfMoreThanNinetyNinePicturesKeepTheirCaptions) {
  // The same album is saved and read back once with numbered captions and once without.
  for (bool numbered : {true, false}) {
    SCOPED_TRACE(numbered);
    // Each pass starts a fresh run, so the album and page name are set again.
    ASSERT_TRUE(RestartTool());
    UseAlbumFolder(album.path());
    SetControlText(PageNameField, "album.html");
    Click(VerticalOption);
    if (!numbered) Click(NumberedCaptionsCheck);
    std::vector<PictureEntry> expected;
    // 120 entries, so the indexes pass 99.
    for (int i = 1; i <= 120; i++) {
      std::string name = "p" + std::to_string(i) + ".jpg";
      // Every seventh caption contains ". x", such as "c7. x", to test how dots in captions are
      // kept.
      std::string caption = "c" + std::to_string(i) + (i % 7 ? "" : ". x");
      AppendAlbumEntry(MakePictureEntry(name, caption));
      expected.push_back(MakePictureEntry(name, caption));
    }
    // Only p1.jpg is written as a picture file.
    ASSERT_TRUE(MakeJpeg(album / "p1.jpg"));
    const std::string first = Save();
    ReadPage();
    // Every caption comes back to its own entry, dot included, in both modes.
    EXPECT_EQ(Workspace.entries, expected);
    const std::string again = Save();
    // Only the part from the first "<TABLE" on is compared between the two saves.
    EXPECT_EQ(again.substr(again.find("<TABLE")), first.substr(first.find("<TABLE")));
  }
}

// Each ReadText writes the page and starts a fresh run on it.
TEST_F(PageReaderTest, BackgroundPreviewAndColourFollowTheLastBackgroundLine) {
  ASSERT_TRUE(MakeJpeg(library / "sky.jpg"));
  ReadText("body {background-image:url('sky.jpg')}\r\n");
  EXPECT_TRUE(ShownPicture(BackgroundPreview));
  EXPECT_EQ(BackColour(BackgroundColourField), 0);
  // A colour line after a picture line wins: no preview, and "#FF0000" shows as "0000FF" with
  // value 255.
  ReadText("body {background-image:url('sky.jpg')}\r\nbody {background-color:#FF0000}\r\n");
  EXPECT_FALSE(ShownPicture(BackgroundPreview));
  EXPECT_EQ(ControlText(BackgroundColourField), "0000FF");
  EXPECT_EQ(BackColour(BackgroundColourField), 255);
  // The picture line's copy is still remembered although the colour line won.
  EXPECT_EQ(Workspace.backgroundCopyPath, album / "sky.jpg");
  // A picture the library lacks selects nothing, but its copy beside the page is remembered.
  ReadText("body {background-image:url('gone.jpg')}\r\n");
  EXPECT_FALSE(ShownPicture(BackgroundPreview));
  // A state of -1 means no library item is selected.
  EXPECT_EQ(ControlState(BackgroundList), -1);
  EXPECT_EQ(ControlText(BackgroundColourField), "-");
  EXPECT_EQ(Workspace.backgroundCopyPath, album / "gone.jpg");
  // A name that is no bare file name is no picture at all, and no copy.
  ReadText("body {background-image:url('../victim.jpg')}\r\n");
  EXPECT_FALSE(ShownPicture(BackgroundPreview));
  EXPECT_EQ(ControlState(BackgroundList), -1);
  EXPECT_EQ(ControlText(BackgroundColourField), "-");
  // A name leading out of the folder leaves no copy path.
  EXPECT_EQ(Workspace.backgroundCopyPath, "");
}

TEST_F(PageReaderTest, EveryFieldOfAPageIsShownInItsControl) {
  ASSERT_TRUE(MakeJpeg(library / "sky.jpg", 100, 80, 200));
  ListBackgroundLibrary();
  PageContent page;
  page.title = "Summer";
  page.heading = "  At sea  ";
  page.pageText = "One]\r\nTwo";
  // Built by hand, so values the writer would never produce can be shown.
  page.headingStyle = StyleLine{" Times,serif/24/ Italic", {"0000FF", 0xFF}};
  page.textStyle = StyleLine{" Courier,serif/8/ Bold", {"00ff00", 0x00FF00}};
  page.captionStyle = StyleLine{" Arial/9/", {"0A0B0C", 0x0A0B0C}};
  // Shown below as one a row, no credit line and numbered captions.
  page.layout = PageLayout{false, false, true};
  // The background names "SKY.JPG" while the library holds "sky.jpg".
  page.background = PageBackground{true, {"-", 0}, std::string("SKY.JPG")};
  page.entries = {MakePictureEntry("a.jpg", "Sun"), MakePictureEntry("b.jpg", "")};

  // Only the display step runs, without reading any page from disk.
  ShowPageContent(page);

  EXPECT_EQ(ControlText(PageTitleField), "Summer");
  EXPECT_EQ(ControlText(PageHeadingField), "  At sea  ");
  EXPECT_EQ(ControlText(PageTextEditor), "One]\r\nTwo");
  struct Style {
    int button, field;
    const char *spec, *colour;
    int value;
  } styles[] = {{HeadingFontButton, HeadingColourField, " Times,serif/24/ Italic", "0000FF", 0xFF},
                {TextFontButton, TextColourField, " Courier,serif/8/ Bold", "00ff00", 0x00FF00},
                {CaptionFontButton, CaptionColourField, " Arial/9/", "0A0B0C", 0x0A0B0C}};
  for (const Style& s : styles) {
    EXPECT_EQ(ControlText(s.button), s.spec);
    EXPECT_EQ(ControlText(s.field), s.colour);
    EXPECT_EQ(BackColour(s.field), s.value);
  }
  EXPECT_EQ(LayoutStates(), (std::vector<int>{0, 1, 0, 1}));
  // The library's picture of that name in another case is chosen, and shown.
  EXPECT_EQ(ControlText(BackgroundList), "sky.jpg");
  EXPECT_EQ(ControlText(BackgroundColourField), "-");
  EXPECT_TRUE(ShownPicture(BackgroundPreview));
  // The copy path keeps the name as the page wrote it, in upper case.
  EXPECT_EQ(Workspace.backgroundCopyPath, album / "SKY.JPG");
  EXPECT_EQ(Workspace.entries, page.entries);
  // An entry without a caption is its name fitted to 20 columns.
  EXPECT_EQ(ListItems(PictureList),
            (std::vector<std::string>{"a.jpg               Sun", FitText("b.jpg", 20)}));
}

TEST_F(PageReaderTest, WhatAPageDoesNotSetKeepsItsValue) {
  ASSERT_TRUE(MakeJpeg(library / "sky.jpg"));
  ListBackgroundLibrary();
  Click(VerticalOption);
  SetControlText(PageTitleField, "Kept");
  SetControlText(HeadingColourField, "FF0000");
  SetControlText(BackgroundList, "sky.jpg");
  ClickItem(BackgroundList, ControlState(BackgroundList));
  ASSERT_TRUE(Pump());
  // A copy path is set by hand to check that an empty page leaves it as it is.
  Workspace.backgroundCopyPath = album / "sky.jpg";
  const std::map<int, std::string> before = Snapshot();

  // An empty PageContent sets no field at all.
  ShowPageContent(PageContent{});

  // Every control is compared through the snapshot, not only the ones set above.
  EXPECT_EQ(Snapshot(), before);
  EXPECT_EQ(Workspace.backgroundCopyPath, album / "sky.jpg");
}

TEST_F(PageReaderTest, APageThatCannotBeReadLeavesEverythingAsItWas) {
  Workspace.backgroundCopyPath = album / "old.jpg";
  // A missing page still lets start-up succeed, with no message.
  ASSERT_TRUE(StartAlbum(album / "missing.html"));
  // The old copy path is cleared even though no page was read.
  EXPECT_EQ(Workspace.backgroundCopyPath, "");
  EXPECT_EQ(CountItems(PictureList), 0);
  EXPECT_TRUE(answers.messages.empty());

  // One over 64 MB is no album page either, and the user is told why.
  MakeFolder(album / "folder.html");
  // Over 64 MiB, so it is read as too large rather than as an album page.
  WriteBytes(album / "big.html", "<TITLE>Big</TITLE>\r\n<!---I01--><A href=\"a.jpg\">\r\n" +
                                     std::string(64 << 20, '\n'));
  // Each page name is paired with the messages start-up must give for it: none for the folder, one
  // for the big page.
  const std::pair<const char*, std::vector<std::string>> pages[] = {
      {"folder.html", {}},
      {"big.html",
       {"The page " + album / "big.html" + " is larger than 64 MB, so it is not an album page."}}};
  for (const auto& [name, messages] : pages) {
    SCOPED_TRACE(name);
    // A fresh run on each page, with a snapshot taken before it.
    ReadPage(name);
    std::map<int, std::string> changed = Changed();
    // The page name field and the album folder label are allowed to differ, so they are left out
    // of the comparison.
    changed.erase(PageNameField);
    changed.erase(AlbumFolderLabel);
    EXPECT_TRUE(changed.empty()) << testing::PrintToString(changed);
    EXPECT_EQ(answers.messages, messages);
  }
}

TEST_F(PageReaderTest, ABackgroundNameLeadingOutOfTheAlbumIsNeverDeleted) {
  TempFolder root;
  // The album is a sub-folder, so "../victim.jpg" names a file beside it under root.
  std::string folder = root / "album/";
  MakeFolder(folder);
  WriteBytes(root / "victim.jpg", "not the album's");
  WriteBytes(folder + "1a.jpg", "thumbnail");
  // The page's only line names a background outside the album.
  WriteBytes(folder + "album.html", "body {background-image:url('../victim.jpg')}\r\n");
  ASSERT_TRUE(RestartTool());
  ASSERT_TRUE(StartAlbum(folder + "album.html"));
  // Switching to a colour and saving must not remove the outside file.
  SetControlText(BackgroundColourField, "000000");
  Click(SaveButton);
  ASSERT_TRUE(Pump());
  EXPECT_EQ(ReadBytes(root / "victim.jpg"), "not the album's");
  // Setting "-" and saving again must leave it alone as well.
  SetControlText(BackgroundColourField, "-");
  Click(SaveButton);
  ASSERT_TRUE(Pump());
  EXPECT_EQ(ReadBytes(root / "victim.jpg"), "not the album's");
  // The page written last still holds a colour line of #000000.
  EXPECT_NE(ReadBytes(folder + "album.html").find("\r\nbody {background-color:#000000}\r\n"),
            std::string::npos);
}

}  // namespace
