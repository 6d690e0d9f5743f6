// Real picture folders: camera names longer than 20 characters, names in every script, names
// holding blanks. Widths count characters, letter case folds for every script, and such an
// album goes through scan, Process, Save and read-back whole.
#include <vector>

#include "app/startup.h"
#include "imaging/codecs.h"
#include "system/files.h"
#include "system/text.h"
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

using Names = std::vector<std::string>;

const std::string Harbour =
    "\xC3\x86r\xC3\xB8sk\xC3\xB8"
    "bing havn.jpg";  // 19 characters, 22 bytes
const std::string Tokyo =
    "\xE6\x9D\xB1\xE4\xBA\xAC\xE3\x82\xBF\xE3\x83\xAF\xE3\x83\xBC "
    "\xE5\xA4\x9C\xE6\x99\xAF.jpg";            // 東京タワー 夜景.jpg
const std::string CafeLatin1 = "caf\xE9.jpg";  // not UTF-8

TEST(TextByCharacters, WidthsAndCutsCountCharactersOfUtf8AndBytesOfOtherText) {
  struct Case {
    std::string text;
    size_t width;
    std::string fitTo8, lastThree;
    size_t offsetOf3;
  } cases[] = {
      {"abc.jpg", 7, "abc.jpg ", "jpg", 3},
      {Harbour, 19,
       "\xC3\x86r\xC3\xB8sk\xC3\xB8"
       "bi",
       "jpg", 5},
      {Tokyo, 12,
       "\xE6\x9D\xB1\xE4\xBA\xAC\xE3\x82\xBF\xE3\x83\xAF\xE3\x83\xBC \xE5\xA4\x9C\xE6\x99\xAF",
       "jpg", 9},
      {"\xC3\xA9", 1, "\xC3\xA9       ", "\xC3\xA9", 2},
      // Text that is not UTF-8 is taken byte by byte, as always.
      {CafeLatin1, 8, CafeLatin1, "jpg", 3},
      {"\xC3\xA9\xE9x", 4, "\xC3\xA9\xE9x    ", "\xA9\xE9x", 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(TextWidth(c.text), c.width);
    EXPECT_EQ(FitText(c.text, 8), c.fitTo8);
    EXPECT_EQ(LastCharacters(c.text, 3), c.lastThree);
    EXPECT_EQ(ColumnOffset(c.text, 3), c.offsetOf3);
  }
  // A name column of UTF-8 followed by a caption that is not: the column still ends after its
  // characters, and a stray byte inside the column makes the column count bytes.
  EXPECT_EQ(ColumnOffset(FitText(Harbour, 20) + "caf\xE9", 20), Harbour.size() + 1);
  EXPECT_EQ(ColumnOffset(FitText(CafeLatin1, 20) + "x", 20), 20u);
}

TEST(LetterCase, FoldsTheLettersOfEveryScriptInUtf8AndAsciiLettersOnlyElsewhere) {
  struct Case {
    std::string a, b;
    bool same;
  } cases[] = {
      {"\xC3\x89.jpg", "\xC3\xA9.JPG", true},            // É / é
      {"\xC3\x86R\xC3\x98", "\xC3\xA6r\xC3\xB8", true},  // ÆRØ / æro
      {"\xCE\xA3\xCE\x9F\xCE\xA6\xCE\x99\xCE\x91", "\xCF\x83\xCE\xBF\xCF\x86\xCE\xB9\xCE\xB1",
       true},
      {"\xD0\x9C\xD0\x9E\xD0\xA1\xD0\x9A\xD0\x92\xD0\x90",
       "\xD0\xBC\xD0\xBE\xD1\x81\xD0\xBA\xD0\xB2\xD0\xB0", true},
      {"\xC5\xBD", "\xC5\xBE", true},  // Ž / ž
      {"\xC3\x89", "E", false},
      {Tokyo, Tokyo, true},
      // Bytes that are not UTF-8 are compared as they are, but for ASCII letters.
      {"CAF\xE9", "caf\xE9", true},
      {"caf\xC9", "caf\xE9", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.a + " / " + c.b);
    EXPECT_EQ(SameIgnoringCase(c.a, c.b), c.same);
  }
  EXPECT_EQ(UpperCase("h\xC3\xA9llo.jpg"), "H\xC3\x89LLO.JPG");
}

TEST(FolderListing, WildcardsSortingAndRenamesIgnoreTheCaseOfEveryScript) {
  TempFolder folder;
  for (const std::string& name :
       {std::string("1\xC3\xA9t\xC3\xA9.JPG"), std::string("\xC3\x89mile.jpg"),
        std::string("\xC3\xA9mile b.jpg"), std::string("zebra.jpg"), std::string("1x.png")})
    WriteBytes(folder / name, "x");
  Names names;
  ASSERT_TRUE(ListFolder(folder.path(), "1*.jpg", names));
  EXPECT_EQ(names, Names{"1\xC3\xA9t\xC3\xA9.JPG"});
  // "?" stands for one character, however many bytes it takes.
  ASSERT_TRUE(ListFolder(folder.path(), "1?T?.JPG", names));
  EXPECT_EQ(names, Names{"1\xC3\xA9t\xC3\xA9.JPG"});
  ASSERT_TRUE(ListFolder(folder.path(), "*.jpg", names));
  EXPECT_EQ(names, (Names{"1\xC3\xA9t\xC3\xA9.JPG", "zebra.jpg", "\xC3\xA9mile b.jpg",
                          "\xC3\x89mile.jpg"}));
  // A rename never replaces a name that differs only in case, also outside ASCII.
  EXPECT_EQ(RenameNoReplace(folder / "zebra.jpg", folder / "\xC3\xA9MILE.JPG"),
            FileFault::NameTaken);
  EXPECT_TRUE(FileExists(folder / "zebra.jpg"));
}

using NamesTest = AlbumTest;

TEST_F(NamesTest, NamesOfTwentyCharactersOrFewerGiveTheEntriesTheyAlwaysGave) {
  const std::string twenty = "abcdefghijklmnop.jpg";
  for (const std::string& name : {twenty, Harbour}) WriteBytes(Path(name), "x");
  ScanPictureFolder();
  EXPECT_EQ(AlbumNames(), (Names{twenty, Harbour}));
  // A name column of 20 characters: the UTF-8 name takes more bytes, never fewer blanks.
  SetAlbumEntry(0, MakePictureEntry(twenty, "Sun"));
  SetAlbumEntry(1, MakePictureEntry(Harbour, "Sun"));
  EXPECT_EQ(ListItems(PictureList), (Names{twenty + "Sun", Harbour + " Sun"}));
  EXPECT_EQ(Workspace.entries.at(0), MakePictureEntry(twenty, "Sun"));
}

TEST_F(NamesTest, NamesAPageCannotCarryAreNotListed) {
  for (const std::string& name :
       {std::string("line\nfeed.jpg"), std::string("carriage\rreturn.jpg"),
        std::string("say \"cheese\".jpg"), std::string("tab\there.jpg"),
        std::string("next\xC2\x85line.jpg"), std::string("bell\x07.jpg"),
        std::string("fine one.jpg"), Tokyo})
    WriteBytes(Path(name), "x");
  ScanPictureFolder();
  EXPECT_EQ(AlbumNames(), (Names{"fine one.jpg", Tokyo}));
}

// A phone's folder: long camera names, a name in a Nordic language, one in Japanese, one with
// blanks, and a portrait photo.
class PhoneFolderTest : public AlbumTest {
 protected:
  void SetUp() override {
    AlbumTest::SetUp();
    for (const std::string& name : pictures) ASSERT_TRUE(MakeJpeg(Path(name), 800, 600));
  }

  void Caption(int row, const std::string& caption) {
    ClickItem(PictureList, row);
    ASSERT_TRUE(Pump());
    SetControlText(CaptionEditor, caption);
  }

  // The picture and caption lines of a saved page.
  Names MarkedLines(const std::string& page) {
    Names lines;
    std::string text = ReadBytes(Path(page));
    for (size_t at = 0, end; (end = text.find("\r\n", at)) != std::string::npos; at = end + 2) {
      std::string line = text.substr(at, end - at);
      if (line.rfind("<!---I", 0) == 0 || line.rfind("<!---T", 0) == 0) lines.push_back(line);
    }
    return lines;
  }

  const Names pictures{"IMG_20240612_183015.jpg",
                       "PXL_20240613_091522843.jpg",
                       "Screenshot_20240614-101010.png",
                       Harbour,
                       Tokyo,
                       "my boat.jpg"};
};

TEST_F(PhoneFolderTest, ScanProcessSaveAndReadBackKeepEveryNameAndCaption) {
  ASSERT_TRUE(StartAlbum(Path("IMG_20240612_183015.jpg")));
  EXPECT_TRUE(answers.messages.empty()) << answers.messages.front();
  EXPECT_EQ(AlbumNames(),
            (Names{"IMG_20240612_183015.jpg", "my boat.jpg", "PXL_20240613_091522843.jpg",
                   "Screenshot_20240614-101010.png", Harbour, Tokyo}));
  // The name column is as wide as the longest name, 30 characters.
  for (const std::string& item : ListItems(PictureList)) EXPECT_EQ(TextWidth(item), 30u) << item;
  for (const PictureEntry& entry : Workspace.entries) EXPECT_EQ(entry.caption, "");

  // Captions typed as a person types them, with a no-break space and a break.
  const std::string nbsp = "\xC2\xA0";
  Caption(1, "Boat" + nbsp + "trip]\r\nday two");
  Caption(4, "Havn ved " + nbsp + "aften");
  Caption(5, "\xE5\xA4\x9C\xE6\x99\xAF");
  Caption(0, "");
  ASSERT_TRUE(answers.messages.empty()) << answers.messages.front();
  EXPECT_EQ(Workspace.entries.at(1).caption, "Boat" + nbsp + "trip<BR> day two");
  EXPECT_EQ(Workspace.entries.at(4).fileName, Harbour);

  // Set order: every long name loads in its preview; the Japanese picture moves to the front.
  Click(SetOrderButton);
  ASSERT_TRUE(Pump());
  for (int row = 0; row < 6; row++) {
    ClickItem(OrderList, row);
    ASSERT_TRUE(Pump());
    EXPECT_NE(ShownPicture(SelectedPreview), nullptr) << row;
  }
  Click(CutButton);
  ASSERT_TRUE(Pump());
  ClickItem(OrderList, 0);
  ASSERT_TRUE(Pump());
  Click(PasteButton);
  ASSERT_TRUE(Pump());
  Click(OkButton);
  ASSERT_TRUE(Pump());
  ASSERT_TRUE(answers.messages.empty()) << answers.messages.front();
  EXPECT_EQ(AlbumNames(),
            (Names{Tokyo, "IMG_20240612_183015.jpg", "my boat.jpg", "PXL_20240613_091522843.jpg",
                   "Screenshot_20240614-101010.png", Harbour}));

  ChooseProcessOptions(false, Reduce480Option, true);
  PressProcess();
  for (const std::string& name : pictures) {
    SCOPED_TRACE(name);
    Picture reduced, thumbnail;
    ASSERT_EQ(DecodeJpegFile(Path(name), reduced), PictureFault::None);
    EXPECT_EQ(reduced.height, 480);
    ASSERT_EQ(DecodeJpegFile(Path("1" + name), thumbnail), PictureFault::None);
    EXPECT_EQ(thumbnail.height, 160);
  }

  SetControlText(PageTitleField, "Sommer " + Harbour);
  SetControlText(PageNameField, "album.html");
  Click(SaveButton);
  ASSERT_TRUE(Pump());
  std::string page = ReadBytes(Path("album.html"));
  EXPECT_NE(page.find("NOFOLLOW\">\r\n<META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; "
                      "charset=UTF-8\">\r\n<!--A-"),
            std::string::npos)
      << page.substr(0, 300);
  Names saved = MarkedLines("album.html");
  ASSERT_EQ(saved.size(), 12u);
  EXPECT_EQ(saved[9], testpages::PictureLine("06", Harbour));
  EXPECT_EQ(saved[11], testpages::CaptionLine("06", "6. Havn ved " + nbsp + "aften"));

  Names entries = ListItems(PictureList);
  ASSERT_TRUE(RestartTool());
  ASSERT_TRUE(StartAlbum(Path("album.html")));
  EXPECT_EQ(ListItems(PictureList), entries);
  EXPECT_EQ(ControlText(PageTitleField), "Sommer " + Harbour);
  SetControlText(PageNameField, "again.html");
  Click(SaveButton);
  ASSERT_TRUE(Pump());
  EXPECT_EQ(MarkedLines("again.html"), saved);
}

TEST_F(PhoneFolderTest, TheRenamePassRenamesLongAndUtf8NamesWithTheirThumbnails) {
  for (const std::string& name : pictures) ASSERT_TRUE(MakeJpeg(Path("1" + name), 213, 160));
  ASSERT_TRUE(StartAlbum(Path(Tokyo)));
  ChooseProcessOptions(true, NoAdjustOption, false);
  PressProcess();
  EXPECT_EQ(FolderNames(album), (Names{"1pic001.jpg", "1pic002.jpg", "1pic003.jpg", "1pic004.png",
                                       "1pic005.jpg", "1pic006.jpg", "pic001.jpg", "pic002.jpg",
                                       "pic003.jpg", "pic004.png", "pic005.jpg", "pic006.jpg"}));
  EXPECT_EQ(ItemText(PictureList, 0), FitText("pic001.jpg", 20));
}

// A page written before names could be longer than 20 characters or pages declared UTF-8:
// it reads back as it always did, and saving it again adds only the declaration.
TEST_F(NamesTest, APageWrittenBeforeReadsBackAndSavesAgainWithOnlyTheDeclarationAdded) {
  using namespace testpages;
  const std::string old = Head("HYY") + GridStart + GridCell("01", "a.jpg") +
                          GridCell("02", Harbour) + "<TR>\r\n" + CaptionCell("01", "1. Sun") +
                          CaptionCell("02", "2. Fyr \xC3\xB8st") + EmptyCell + EmptyCell +
                          "</TR>\r\n" + Spacer + Tail;
  WriteBytes(Path("album.html"), old);
  WriteBytes(Path("1a.jpg"), "thumbnail");
  ASSERT_TRUE(StartAlbum(Path("album.html")));
  EXPECT_EQ(ListItems(PictureList),
            (Names{FitText("a.jpg", 20) + "Sun", Harbour + " Fyr \xC3\xB8st"}));
  answers.messages.clear();
  Click(SaveButton);
  ASSERT_TRUE(Pump());
  std::string expected = old;
  size_t afterRobots = expected.find("\r\n", expected.find("ROBOTS")) + 2;
  expected.insert(afterRobots,
                  "<META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; charset=UTF-8\">\r\n");
  // The page text's breaks gain their blank on every save, as they always did.
  size_t text = expected.find("<!--E--><H2>");
  expected.replace(text, expected.find("\r\n", text) - text,
                   "<!--E--><H2>Welcome to my picture album.<BR> <BR>   Last modified: 31st "
                   "February 2010<BR> <BR>   Best viewed at 1024 x 768");
  EXPECT_EQ(ReadBytes(Path("album.html")), expected);
}

TEST_F(NamesTest, APageWithTextThatIsNotUtf8DeclaresNothing) {
  WriteBytes(Path("1a.jpg"), "thumbnail");
  AppendAlbumEntry(MakePictureEntry(CafeLatin1, "\xE9t\xE9"));
  SetControlText(PageNameField, "album.html");
  Click(SaveButton);
  ASSERT_TRUE(Pump());
  std::string page = ReadBytes(Path("album.html"));
  EXPECT_EQ(page.find("charset"), std::string::npos);
  EXPECT_NE(page.find("href=\"" + CafeLatin1 + "\""), std::string::npos);
}

// Names that only half worked: leading blanks are kept whole everywhere, and a name
// holding a backslash (some unzip tools make them) is not listed at all.
TEST_F(NamesTest, LeadingBlanksSurviveProcessSaveAndReadBack) {
  const Names names{" lead.jpg", "  two.jpg", "plain.jpg"};
  for (const std::string& name : names) ASSERT_TRUE(MakeJpeg(Path(name), 320, 240));
  WriteBytes(Path("photos\\IMG_0001.jpg"), ReadBytes(Path("plain.jpg")));
  ASSERT_TRUE(StartAlbum(Path("plain.jpg")));
  EXPECT_EQ(AlbumNames(), (Names{"  two.jpg", " lead.jpg", "plain.jpg"}));
  ChooseProcessOptions(false, NoAdjustOption, true);
  PressProcess();
  for (const std::string& name : names) EXPECT_TRUE(FileExists(Path("1" + name))) << name;

  SetAlbumEntry(1, MakePictureEntry(" lead.jpg", "First"));
  SetControlText(PageNameField, "album.html");
  Click(SaveButton);
  ASSERT_TRUE(Pump());
  std::string page = ReadBytes(Path("album.html"));
  // A browser trims blanks off the ends of a link: there they are escaped.
  EXPECT_NE(page.find("href=\"%20lead.jpg\" TARGET=\"_blank\"><IMG SRC=\"1 lead.jpg\""),
            std::string::npos);
  EXPECT_NE(page.find("href=\"%20%20two.jpg\" TARGET=\"_blank\"><IMG SRC=\"1  two.jpg\""),
            std::string::npos);
  EXPECT_NE(page.find("href=\"plain.jpg\""), std::string::npos);

  ASSERT_TRUE(RestartTool());
  ASSERT_TRUE(StartAlbum(Path("album.html")));
  EXPECT_EQ(Workspace.entries, (std::vector<PictureEntry>{MakePictureEntry("  two.jpg", ""),
                                                          MakePictureEntry(" lead.jpg", "First"),
                                                          MakePictureEntry("plain.jpg", "")}));
}

// A "%" before two hex digits is escaped itself, or a browser and the page reader would take
// "%AB" for one byte; a "%" before anything else stays as it is.
TEST_F(NamesTest, NamesHoldingAPercentSignComeBackAsTheyAre) {
  const Names names{"%20a.jpg", "100%.jpg", "50%AB.jpg"};
  std::vector<PictureEntry> entries;
  for (const std::string& name : names) {
    WriteBytes(Path("1" + name), "thumbnail");
    entries.push_back(MakePictureEntry(name, ""));
  }
  SetAlbumEntries(entries);
  SetControlText(PageNameField, "album.html");
  Click(SaveButton);
  ASSERT_TRUE(Pump());
  std::string page = ReadBytes(Path("album.html"));
  EXPECT_NE(page.find("href=\"50%25AB.jpg\""), std::string::npos);
  EXPECT_NE(page.find("href=\"%2520a.jpg\""), std::string::npos);
  EXPECT_NE(page.find("href=\"100%.jpg\""), std::string::npos);

  ASSERT_TRUE(RestartTool());
  ASSERT_TRUE(StartAlbum(Path("album.html")));
  EXPECT_EQ(AlbumNames(), names);
}

TEST_F(NamesTest, ABackslashNameIsListedNeitherAsPictureNorAsBackground) {
  WriteBytes(Path("photos\\IMG_0001.jpg"), "x");
  WriteBytes(Path("ok.jpg"), "x");
  ScanPictureFolder();
  EXPECT_EQ(AlbumNames(), Names{"ok.jpg"});
  MakeFolder(album + "Quorel/");
  WriteBytes(album + "Quorel/tiles\\sky.jpg", "x");
  WriteBytes(album + "Quorel/sky.jpg", "x");
  Workspace.libraryFolder = album + "Quorel/";
  ClearItems(BackgroundList);
  ListBackgroundLibrary();
  EXPECT_EQ(ListItems(BackgroundList), Names{"sky.jpg"});
}

// A page whose captions are UTF-8 but one of whose names is not: the page declares UTF-8 so
// that the captions show right, and the name is escaped so that its link still finds the file.
TEST_F(NamesTest, AMixedEncodingPageEscapesTheNameThatIsNotUtf8) {
  WriteBytes(Path("1a.jpg"), "thumbnail");
  SetAlbumEntries({MakePictureEntry(CafeLatin1, "Caf\xC3\xA9 au lait"),
                   MakePictureEntry(Tokyo, "\xE5\xA4\x9C")});
  SetControlText(PageNameField, "album.html");
  Click(SaveButton);
  ASSERT_TRUE(Pump());
  std::string page = ReadBytes(Path("album.html"));
  EXPECT_TRUE(IsUtf8(page));
  EXPECT_NE(page.find("charset=UTF-8"), std::string::npos);
  EXPECT_NE(page.find("href=\"caf%E9.jpg\" TARGET=\"_blank\"><IMG SRC=\"1caf%E9.jpg\""),
            std::string::npos);
  EXPECT_NE(page.find("href=\"" + Tokyo + "\""), std::string::npos);  // UTF-8 names as they are

  ASSERT_TRUE(RestartTool());
  ASSERT_TRUE(StartAlbum(Path("album.html")));
  EXPECT_EQ(Workspace.entries,
            (std::vector<PictureEntry>{MakePictureEntry(CafeLatin1, "Caf\xC3\xA9 au lait"),
                                       MakePictureEntry(Tokyo, "\xE5\xA4\x9C")}));
}

}  // namespace
