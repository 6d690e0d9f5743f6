// Pages the writer never produces: cut lines, lines with a marker but without what its rule
// looks for, megabyte lines and binary junk. The reader takes what a line holds, never more
// than the line, and never fails; the window lists a megabyte name it took like any other.
#include <chrono>
#include <functional>
#include <random>

#include "app/startup.h"
#include "page/reader.h"
#include "tests/support/fixtures.h"
#include "tests/support/pages.h"
#include "tests/support/window.h"
#include "toolkit/controls.h"
#include "toolkit/toolkit.h"
#include "workspace/workspace.h"

namespace {

// One line of every kind, as the writer writes them.
const char* const WriterLines[] = {
    "<TITLE>Picture page</TITLE>",
    "body {background-color:#0A0B0C}",
    "body {background-image:url('sky.jpg')}",
    "H1 {font-family: Arial,sans-serif; font-size: 30pt; color: #000000; font-style: italic; "
    "font-weight: bold;}",
    "H2 {font-family: Arial,sans-serif; font-size: 14pt; color: #000000;}",
    "P  {font-family: Arial,sans-serif; font-size: 10pt; color: #000000;}",
    "<!--A-HYY-->",
    "<!--D--><H1>My pictures!</H1>",
    "<!--E--><H2>Welcome to my picture album.<BR><BR>  Last modified",
    "<!---I01--><A href=\"a.jpg\" TARGET=\"_blank\"><IMG SRC=\"1a.jpg\" HEIGHT=120 BORDER=0></A>",
    "<!---T01--><P>1. Sun</P>",
};

const char* const Markers[] = {"<TITLE", "body {", "H1 {fo", "H2 {fo", "P  {fo",
                               "<!--A-", "<!--D-", "<!--E-", "<!---I", "<!---T"};

bool HasPathOrControlCharacter(const std::string& name) {
  for (unsigned char c : name)
    if (c == '/' || c == '\\' || c < 32 || c == 127) return true;
  return false;
}

using testpages::Fields;

// Every prefix of each writer line, from the empty one to the whole line, goes into one page with
// its own CRLF. Later lines override earlier ones, and the whole line is the last cut of its kind,
// so the full values come out at the end.
TEST(HostilePage, EveryCutOfEveryWriterLineIsRead) {
  std::string all;
  for (const char* line : WriterLines) {
    std::string l = line;
    // The bound is n <= l.size(), so both the empty cut and the uncut line are included; a
    // 27-character line gives 28 lines.
    for (size_t n = 0; n <= l.size(); n++) all += l.substr(0, n) + "\r\n";
  }
  PageContent page = ParseAlbumPage(all);
  EXPECT_EQ(page.title, "Picture page");
  EXPECT_EQ(page.heading, "My pictures!");
  ASSERT_TRUE(page.headingStyle);
  // The font specification joins a leading blank and the family, the point size between slashes,
  // then " Bold" before " Italic".
  EXPECT_EQ(page.headingStyle->fontSpec, " Arial,sans-serif/30/ Bold Italic");

  // Each cut alone after a picture line: the entry keeps its file name whatever the cut.
  for (const char* line : WriterLines) {
    std::string l = line;
    for (size_t n = 0; n <= l.size(); n++) {
      // The picture line is complete, so any cut after it, even a cut picture line, must leave
      // entry 0 with a.jpg.
      page = ParseAlbumPage("<!---I01--><A href=\"a.jpg\">\n" + l.substr(0, n));
      ASSERT_GE(page.entries.size(), 1u) << l.substr(0, n);
      EXPECT_EQ(page.entries.at(0).fileName, "a.jpg") << l.substr(0, n);
    }
  }
}

// Each case pairs a page text with what Fields prints of the parsed page: one "name: value" line
// per field that was set, and nothing for a page that sets nothing.
TEST(HostilePage, ALineWithoutWhatItsRuleLooksForGivesEmptyOrPartialValues) {
  struct Case {
    const char* page;
    const char* fields;
  } cases[] = {
      {"<TITLE", "title: \n"},
      {"<TITLE>abc\r\n<next>", "title: \n"},
      {"<TITLE>>", "title: \n"},
      {"body {", "background: picture '' - 0\n"},
      // No "#": the line's first six characters.
      {"body {background-color", "background: colour  {dybo 0\n"},
      {"body {background-color:#12", "background: colour 1212 4626\n"},
      // The end is on the next line.
      {"body {background-image:url('sky.jpg\r\n')}", "background: picture '' - 0\n"},
      {"body {background-image:url('sky.jpg')", "background: picture 'sky.jpg' - 0\n"},
      {"H1 {fo", "heading style: /  0\n"},
      {"<!--A-", "layout: rows\n"},
      {"<!--D-", "heading: \n"},
      {"<!--D--><H1>ab", "heading: \n"},
      {"<!--E-", "text: \n"},
      {"<!---I\r\n<!---Ihref\r\n<!---I01--><A HREF=\"a.jpg\">\r\n<!---I01--><A href=", ""},
      // A name runs to the end of its line only.
      {"<!---I01--><A href=\"a.jpg\r\n\">", "entry: a.jpg | \n"},
      {"<!---I01--><A href=\"a.jpg\">\r\n<!---T\r\n<!---T01\r\n<!---T01--><P",
       "entry: a.jpg | <!---T01-\n"},
  };
  for (const Case& c : cases) EXPECT_EQ(Fields(ParseAlbumPage(c.page)), c.fields) << c.page;
}

// Also true for an empty text, since find_first_not_of then finds nothing; callers check emptiness
// separately.
bool AllOf(const std::string& text, char c) {
  return text.find_first_not_of(c) == std::string::npos;
}

TEST(HostilePage, MegabyteLinesAreReadWhole) {
  const size_t mb = 1 << 20;
  std::string big(4 * mb, 'x');
  std::string caption(mb, 'z');
  std::string breaks;
  // Each "<BR>" becomes the three characters "]\r\n" in the page text, so 4000 breaks of 1000
  // characters each give 4000 * 1003 characters.
  for (int i = 0; i < 4000; i++) breaks += "<BR>" + std::string(1000, 'y');
  auto start = std::chrono::steady_clock::now();
  PageContent page = ParseAlbumPage("<TITLE>" + big +
                                    "</TITLE>\r\n"
                                    "<!--D--><H1>" +
                                    big +
                                    "</H1>\r\n"
                                    "<!--E--><H2>" +
                                    breaks +
                                    "\r\n"
                                    "H1 {font-family: " +
                                    big +
                                    "; font-size: 1pt; color: #FF0000;}\r\n"
                                    "body {background-image:url('" +
                                    big +
                                    "')}\r\n"
                                    "<!--A-HYN-->\r\n"
                                    "<!---I01--><A href=\"a.jpg\">\r\n"
                                    "<!---I02--><A href=\"" +
                                    caption +
                                    ".jpg\">\r\n"
                                    "<!---T01--><P>" +
                                    caption + "</P>\r\n" + big +
                                    "\r\n"
                                    "<!--Z-" +
                                    big);
  // Some 20 MiB of text must be parsed in well under a minute.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(60));
  // A field may hold less than the line, never anything from another line.
  ASSERT_TRUE(page.title && page.heading && page.pageText && page.headingStyle && page.background);
  EXPECT_TRUE(!page.title->empty() && page.title->size() <= big.size() && AllOf(*page.title, 'x'))
      << page.title->size();
  EXPECT_TRUE(!page.heading->empty() && page.heading->size() <= big.size() &&
              AllOf(*page.heading, 'x'));
  EXPECT_EQ(page.pageText->size(), 4000u * (3 + 1000));
  // The family keeps its leading blank, the size is "1", and neither bold nor italic is added.
  EXPECT_TRUE(page.headingStyle->fontSpec == " " + big + "/1/");
  // "#FF0000" is read with its pairs reversed, giving "0000FF".
  EXPECT_EQ(page.headingStyle->colour.text, "0000FF");
  EXPECT_TRUE(page.background->pictureName == big);
  // A background picture line leaves the colour as "-".
  EXPECT_EQ(page.background->colour.text, "-");
  // A megabyte file name is taken like any other name.
  ASSERT_EQ(page.entries.size(), 2u);
  EXPECT_EQ(page.entries[0].fileName, "a.jpg");
  // With settings HYN the captions are not numbered, so the whole megabyte between "<P>" and
  // "</P>" is the caption.
  EXPECT_TRUE(page.entries[0].caption == caption);
  EXPECT_TRUE(page.entries[1].fileName == caption + ".jpg");
}

class HostilePageTest : public WindowTest {
 protected:
  TempFolder album;
};

// The list lays out its items' whole text: a megabyte name is listed whole, and at start-up
// simply not found.
TEST_F(HostilePageTest, AMegabyteFileNameIsListedWholeAndNotFound) {
  const std::string name(1 << 20, 'z');
  // A single picture line whose name is 1 MiB of 'z' plus ".jpg".
  WriteBytes(album / "page.html", "<!---I01--><A href=\"" + name + ".jpg\">\r\n");
  ASSERT_TRUE(StartAlbum(album / "page.html"));
  ASSERT_EQ(CountItems(PictureList), 1);
  EXPECT_TRUE(ItemText(PictureList, 0) == name + ".jpg");
  // Start-up answers this page with exactly one message, yet the entry is still listed.
  EXPECT_EQ(answers.messages.size(), 1u);
}

TEST(HostilePage, BinaryJunkIsReadWithoutHarm) {
  // Every name the parser keeps, for the entries and for the background, must be bare: no slash,
  // backslash or control character.
  auto expectBareNames = [](const PageContent& page) {
    for (const PictureEntry& entry : page.entries)
      EXPECT_FALSE(HasPathOrControlCharacter(entry.fileName));
    if (page.background && page.background->pictureName) {
      EXPECT_FALSE(HasPathOrControlCharacter(*page.background->pictureName));
    }
  };
  // A fixed seed, so every run parses the same 200 pages.
  std::mt19937 random(20240611);
  // Marker values 0 to 9 start a line with one of the ten markers, 10 with an open picture link,
  // and 11 or 12 with nothing.
  std::uniform_int_distribution<int> byte(0, 255), length(0, 300), marker(0, 12);
  for (int page = 0; page < 200; page++) {
    SCOPED_TRACE(page);
    std::string text;
    for (int line = 0; line < 200; line++) {
      int m = marker(random);
      if (m < 10) text += Markers[m];
      if (m == 10) text += "<!---I01--><A href=\"";
      for (int i = length(random); i > 0; i--) text += static_cast<char>(byte(random));
      // Only every third piece ends with CRLF, so markers and junk mostly run together inside
      // longer lines.
      if (line % 3 == 0) text += "\r\n";
    }
    expectBareNames(ParseAlbumPage(text));
  }
  // Junk of every byte value, NULs and high bytes in the names included.
  std::string every;
  // All 256 byte values, NUL included; std::string keeps them all.
  for (int b = 0; b < 256; b++) every += static_cast<char>(b);
  for (const char* m : Markers) {
    SCOPED_TRACE(m);
    // Each marker is followed by raw bytes, then by a picture-line shape and a caption-line shape
    // with the same bytes as name and caption.
    std::string page = std::string(m) + every + "\r\n" + m + "01--><A href=\"" + every + "\"\r\n" +
                       m + "01--><P>" + every + "</P>";
    expectBareNames(ParseAlbumPage(page));
  }
}

TEST(HostilePage, APageOfMoreThanSixtyFourMegabytesIsNoAlbumPage) {
  TempFolder album;
  // The header plus 64 << 20 line feeds is just over 64 MiB.
  WriteBytes(album / "page.html", "<TITLE>Big</TITLE>\r\n<!---I01--><A href=\"a.jpg\">\r\n" +
                                      std::string(64 << 20, '\n'));
  // ReadAlbumPage reports only the fault, with no fields from the page's first lines.
  EXPECT_EQ(Fields(ReadAlbumPage(album / "page.html")), "fault: too large\n");
}

TEST(HostilePage, LargePagesAreReadInMemoryOfASmallMultipleOfTheirSize) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "memory is not measurable under AddressSanitizer";
#endif
  // 48 MiB pages, each made up of only one kind of line.
  const size_t size = 48 << 20;
  std::string picture = "<!---I01--><A href=\"a.jpg\">\r\n";
  // Each page is built when its turn comes rather than all at once; the lambdas capture size and
  // picture by reference.
  const std::pair<const char*, std::function<std::string()>> pages[] = {
      {"line feeds", [&] { return std::string(size, '\n'); }},
      {"one line of breaks",
       [&] {
         std::string t = "<!--E--><H2>";
         while (t.size() < size) t += "<BR>";
         return t;
       }},
      {"picture lines",
       [&] {
         std::string t;
         while (t.size() < size) t += picture;
         return t;
       }},
  };
  TempFolder album;
  const std::string path = album / "page.html";
  // A child that does nothing gives the peak memory every child has, which is subtracted below.
  long baseline = RunInChild([] { return true; }).peakMiB;
  for (const auto& [what, make] : pages) {
    SCOPED_TRACE(what);
    WriteBytes(path, make());
    // Each read runs in a child so its peak memory can be measured; it succeeds when the read
    // reports no fault.
    ChildRun run = RunInChild([&path] { return ReadAlbumPage(path).fault == PageFault::None; });
    EXPECT_TRUE(run.ended);
    EXPECT_TRUE(run.succeeded);
    // At most five times the page size, here 240 MiB, above the baseline.
    EXPECT_LT(run.peakMiB - baseline, long(5 * (size >> 20))) << "MiB";
  }
  // What one line puts into the editor is capped.
  WriteBytes(path, pages[1].second());
  PageContent page = ReadAlbumPage(path);
  ASSERT_TRUE(page.pageText);
  // The bound (4 << 20) / 4 * 3 is 3,145,728: three characters for each four-character break in 4
  // MiB.
  EXPECT_LE(page.pageText->size(), size_t(4 << 20) / 4 * 3);
  EXPECT_GT(page.pageText->size(), 0u);
}

}  // namespace
