// The saved album opened from disk in a real browser: every thumbnail decodes, every link
// leads to a full picture beside the page, and the background copy is found.
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <set>
#include <sstream>

#include "page/links.h"
#include "system/text.h"
#include "tests/support/album.h"
#include "tests/support/fixtures.h"
#include "tests/support/formats.h"
#include "tests/support/pictures.h"
#include "tests/support/window.h"
#include "toolkit/controls.h"
#include "toolkit/toolkit.h"
#include "ui/commands.h"
#include "ui/lists.h"
#include "workspace/scan.h"
#include "workspace/workspace.h"

namespace {

std::string FindChromium() {
  for (const char* name : {"/usr/bin/chromium", "/usr/bin/chromium-browser"})
    if (access(name, X_OK) == 0) return name;
  return "";
}

// Appended to a copy of the page: writes what the browser made of the page into the DOM.
const char CheckScript[] = R"js(<script>
window.addEventListener('load', function () {
  var lines = [];
  var images = document.images;
  for (var i = 0; i < images.length; i++)
    lines.push('IMG ' + images[i].getAttribute('src') + ' ' +
               (images[i].complete && images[i].naturalWidth > 0 ? 'ok' : 'bad'));
  var probes = [];
  for (var j = 0; j < document.links.length; j++)
    probes.push(['LINK ' + document.links[j].getAttribute('href'), document.links[j].href]);
  lines.push('CHARSET ' + document.characterSet);
  lines.push('TITLE ' + document.title);
  var texts = document.querySelectorAll('h1, h2, p');
  for (var t = 0; t < texts.length; t++)
    lines.push('TEXT ' + texts[t].textContent.replace(/[ \r\n]*\n[ \r\n]*/g, ' ').trim());
  var background = /url\("?(.*?)"?\)/.exec(getComputedStyle(document.body).backgroundImage);
  probes.push(['BACKGROUND', background ? background[1] : '']);
  var left = probes.length;
  function finished() {
    if (--left > 0) return;
    var pre = document.createElement('pre');
    pre.id = 'check';
    pre.textContent = lines.join('\n');
    document.body.appendChild(pre);
  }
  probes.forEach(function (p) {
    var probe = new Image();
    probe.onload = function () { lines.push(p[0] + (probe.naturalWidth > 0 ? ' ok' : ' bad')); finished(); };
    probe.onerror = function () { lines.push(p[0] + ' bad'); finished(); };
    probe.src = p[1];
  });
});
</script>
)js";

class PageBrowserTest : public WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    chromium = FindChromium();
    if (chromium.empty())
      GTEST_SKIP() << "chromium is not installed (tools/install-deps.sh installs it)";
    UseAlbumFolder(album.path());
    MakeFolder(album / "library");
    ASSERT_TRUE(MakeJpeg(album / "library/sky.jpg", 64, 64, 220));
    Workspace.libraryFolder = album / "library/";
    ListBackgroundLibrary();
    int shade = 40;
    for (const std::string& name : pictures) {
      // Process writes JPEG data whatever the name says; browsers go by the content.
      ASSERT_TRUE(MakeJpeg(album / name, 640, 480, static_cast<unsigned char>(shade)));
      ASSERT_TRUE(MakeJpeg(album / ("1" + name), 213, 160, static_cast<unsigned char>(shade)));
      shade += 30;
    }
    // As the scan lists them: the name column as wide as the longest name.
    std::vector<PictureEntry> entries;
    for (const std::string& name : pictures) entries.push_back(MakePictureEntry(name, ""));
    SetAlbumEntries(entries);
    SetControlText(BackgroundList, "sky.jpg");
    ClickItem(BackgroundList, ControlState(BackgroundList));
    ASSERT_TRUE(Pump());
  }

  // The browser's findings on the saved page, one line each.
  std::vector<std::string> OpenInBrowser(const std::string& page) {
    WriteBytes(album / "check.html", ReadBytes(album / page) + CheckScript);
    TempFolder profile;
    std::string out = profile / "dom.txt";
    std::string command =
        "timeout 120 '" + chromium +
        "' --headless --no-sandbox --disable-gpu --no-first-run"
        " --disable-background-networking --disable-component-update --disable-sync"
        " --user-data-dir='" +
        profile.path() +
        "user'"
        " --virtual-time-budget=5000 --dump-dom 'file://" +
        album.path() + "check.html' >'" + out + "' 2>'" + profile.path() + "errors.txt'";
    int status = std::system(command.c_str());
    std::string dom = ReadBytes(out);
    size_t from = dom.find("<pre id=\"check\">");
    size_t to = dom.find("</pre>", from);
    if (status != 0 || from == std::string::npos || to == std::string::npos) {
      ADD_FAILURE() << "no findings from the browser (status " << status << ")\n"
                    << dom.substr(0, 2000) << ReadBytes(profile / "errors.txt").substr(0, 2000);
      return {};
    }
    std::vector<std::string> lines;
    std::istringstream in(dom.substr(from + 16, to - from - 16));
    // The dump serialises the findings as HTML text: undo its escapes.
    for (std::string line; std::getline(in, line);) {
      for (const auto& [escape, character] :
           {std::pair<std::string, std::string>{"&nbsp;", "\xC2\xA0"},
            {"&lt;", "<"},
            {"&gt;", ">"},
            {"&amp;", "&"}})
        for (size_t at; (at = line.find(escape)) != std::string::npos;)
          line.replace(at, escape.size(), character);
      lines.push_back(line);
    }
    return lines;
  }

  void ExpectEveryPictureShownAndLinked(const std::string& page) {
    Click(SaveButton);
    ASSERT_TRUE(Pump());
    ASSERT_TRUE(FileExists(album / page));
    found = OpenInBrowser(page);
    std::vector<std::string> files;
    for (const std::string& line : found)
      if (line.rfind("TEXT ", 0) != 0 && line.rfind("TITLE ", 0) != 0 &&
          line.rfind("CHARSET ", 0) != 0)
        files.push_back(line);
    std::set<std::string> expected{"BACKGROUND ok"};
    // Names stand in the links as the page writes them (escaped only where a browser would
    // misread them), and the browser must find every file through them.
    for (const std::string& name : pictures) {
      expected.insert("IMG " + LinkOfName(ThumbnailName(name), true) + " ok");
      expected.insert("LINK " + LinkOfName(name, true) + " ok");
    }
    EXPECT_EQ(std::set<std::string>(files.begin(), files.end()), expected);
    EXPECT_EQ(files.size(), expected.size());
    // The links lead to the full pictures themselves, not to their thumbnails.
    for (const std::string& line : files) {
      if (line.rfind("LINK ", 0) != 0) continue;
      std::string href = line.substr(5, line.rfind(' ') - 5);
      EXPECT_TRUE(FileExists(album / NameOfLink(href))) << href;
      EXPECT_NE(href[0], '1') << href;
    }
  }

  ::testing::AssertionResult Found(const std::string& line) const {
    if (std::find(found.begin(), found.end(), line) != found.end())
      return ::testing::AssertionSuccess();
    std::string all;
    for (const std::string& f : found) all += "\n  " + f;
    return ::testing::AssertionFailure() << "the browser found:" << all;
  }

  std::string chromium;
  TempFolder album;
  std::vector<std::string> pictures{"harbour.jpg", "Tower.JPG", "dusk.png", "meadow.bmp",
                                    "my boat.jpg"};
  std::vector<std::string> found;  // what the browser made of the page, one line each
};

// A phone's folder in the user's own languages: long camera names, Nordic and Japanese names,
// blanks, and texts typed with non-ASCII letters and a no-break space.
class Utf8PageBrowserTest : public PageBrowserTest {
 protected:
  Utf8PageBrowserTest() {
    pictures = {
        "IMG_20240612_183015.jpg",
        "PXL_20240613_091522843.jpg",
        "Screenshot_20240614-101010.png",
        "\xC3\x86r\xC3\xB8sk\xC3\xB8"
        "bing havn.jpg",
        "\xE6\x9D\xB1\xE4\xBA\xAC\xE3\x82\xBF\xE3\x83\xAF\xE3\x83\xBC \xE5\xA4\x9C\xE6\x99\xAF.jpg",
        "caf\xC3\xA9 (2).jpg"};
  }
};

// An iPhone's and a scanner's pictures among the web's own: after Process with its start-up
// options, the page links only pictures the browser shows.
class PhoneFormatsBrowserTest : public PageBrowserTest {
 protected:
  PhoneFormatsBrowserTest() { pictures = {}; }
};

TEST_F(PhoneFormatsBrowserTest, AfterProcessEveryPictureOfEveryFormatShows) {
  using namespace testformats;
  Picture photo = testpictures::MakePhoto(480, 360, 7);
  Extras portrait;
  portrait.orientation = 6;
  ASSERT_TRUE(WriteHeifFile(photo, album / "IMG_4512.HEIC", false, portrait));
  ASSERT_TRUE(WriteHeifFile(photo, album / "IMG_4513.HEIC", false));
  ASSERT_TRUE(WriteHeifFile(photo, album / "IMG_4514.avif", true));
  ASSERT_TRUE(WriteWebpFile(photo, album / "Screenshot.webp"));
  ASSERT_TRUE(WriteTiffFile({photo}, album / "scan.tiff"));
  ASSERT_TRUE(MakeJpeg(album / "download.jpeg", 320, 240, 90));
  ScanPictureFolder();
  Click(ProcessButton);
  ASSERT_TRUE(Pump());
  pictures = AlbumNames();
  EXPECT_EQ(pictures, (std::vector<std::string>{"download.jpeg", "IMG_4512.jpg", "IMG_4513.jpg",
                                                "IMG_4514.avif", "scan.jpg", "Screenshot.webp"}));
  SetControlText(PageNameField, "phone.html");
  ExpectEveryPictureShownAndLinked("phone.html");
}

TEST_F(PageBrowserTest, TheGridShowsEveryThumbnailLinkedToItsPicture) {
  SetControlText(PageNameField, "album.html");
  ExpectEveryPictureShownAndLinked("album.html");
}

TEST_F(PageBrowserTest, OnePicturePerRowShowsEveryThumbnailLinkedToItsPicture) {
  Click(VerticalOption);
  SetControlText(PageNameField, "rows.html");
  ExpectEveryPictureShownAndLinked("rows.html");
}

TEST_F(Utf8PageBrowserTest, UnicodeNamesAndTextsShowAsTypedWithEveryThumbnailLinked) {
  const std::string title = "Sommer p\xC3\xA5 \xC3\x86r\xC3\xB8",
                    heading = "\xE5\xA4\x8F\xE4\xBC\x91\xE3\x81\xBF";
  const std::string text =
      "Gr\xC3\xBC\xC3\x9F"
      "e\xC2\xA0"
      "aus K\xC3\xB8"
      "benhavn";
  SetControlText(PageTitleField, title);
  SetControlText(PageHeadingField, heading);
  SetControlText(PageTextEditor, text);
  SetAlbumEntry(3, MakePictureEntry(pictures[3], "Havn \xE2\x80\x93 aften"));
  Click(HorizontalOption);
  SetControlText(PageNameField, "album.html");
  ExpectEveryPictureShownAndLinked("album.html");
  EXPECT_TRUE(Found("CHARSET UTF-8"));
  EXPECT_TRUE(Found("TITLE " + title));
  EXPECT_TRUE(Found("TEXT " + heading));
  EXPECT_TRUE(Found("TEXT " + text + " Click on an image for a larger view."));
  EXPECT_TRUE(Found("TEXT 4. Havn \xE2\x80\x93 aften"));
}

// Captions in UTF-8 beside a name that is not (a file from an old archive): the page declares
// UTF-8, so the captions show as typed, and the name's link still leads to its file.
class MixedEncodingPageBrowserTest : public PageBrowserTest {
 protected:
  MixedEncodingPageBrowserTest() { pictures = {"harbour.jpg", "caf\xE9.jpg"}; }
};

TEST_F(MixedEncodingPageBrowserTest, CaptionsShowAsTypedAndEveryLinkFindsItsFile) {
  SetAlbumEntry(1, MakePictureEntry("caf\xE9.jpg", "Caf\xC3\xA9 au lait"));
  SetControlText(PageNameField, "album.html");
  ExpectEveryPictureShownAndLinked("album.html");
  EXPECT_TRUE(Found("CHARSET UTF-8"));
  EXPECT_TRUE(Found("TEXT 2. Caf\xC3\xA9 au lait"));
}

}  // namespace
