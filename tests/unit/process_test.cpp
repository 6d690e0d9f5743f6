// The Process command: sizes, new names, what a run does to the album folder and what it
// reports, and what the window shows of a run.
#include "process/process.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <QProgressBar>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "app/startup.h"
#include "imaging/codecs.h"
#include "imaging/picture.h"
#include "process/sourcenote.h"
#include "system/files.h"
#include "system/text.h"
#include "tests/support/album.h"
#include "tests/support/formats.h"
#include "tests/support/moving.h"
#include "tests/support/pictures.h"
#include "toolkit/controls.h"
#include "toolkit/toolkit.h"
#include "toolkit/toolkit_qt.h"
#include "ui/commands.h"
#include "ui/pictureview.h"
#include "workspace/scan.h"
#include "workspace/workspace.h"

namespace {

using namespace testpictures;
using Files = std::map<std::string, std::string>;

// ---- sizes

struct SizeCase {
  int width, height, target, newWidth, newHeight;
};

TEST(ScaledSizeTest, HeightComesToTheTargetOrOneLessAndWidthFollows) {
  const SizeCase cases[] = {
      // Reduce targets.
      {4000, 3000, 480, 639, 479},  // single precision: one short in both sides
      {2048, 1536, 480, 640, 480},
      {1280, 720, 600, 1066, 599},
      {1536, 2048, 480, 360, 480},   // portrait: the height is targeted, not the width
      {4800, 1200, 480, 1920, 480},  // panorama
      {300, 200, 480, 720, 480},     // enlarged
      {640, 480, 480, 640, 480},     // already there
      {4000, 3000, 600, 800, 600},
      {4000, 3000, 768, 1024, 768},
      {3000, 4000, 768, 576, 768},
      {150, 113, 480, 637, 479},  // enlarged and still one short
      {150, 102, 600, 882, 599},
      {150, 100, 768, 1151, 767},
      // Thumbnails.
      {2048, 1536, 160, 213, 159},
      {4000, 3000, 160, 213, 160},
      {1280, 720, 160, 284, 160},
      {1536, 2048, 160, 120, 160},
      {4800, 1200, 160, 640, 160},
      {300, 200, 160, 240, 160},
      {213, 160, 160, 213, 160},
      {640, 103, 160, 994, 159},
      {639, 479, 160, 213, 159},  // thumbnail of a reduced 4000 x 3000
      {1066, 599, 160, 284, 160},
      // Too narrow to keep a column.
      {1, 1000, 160, 0, 159},
  };
  for (const SizeCase& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + " to " +
                 std::to_string(c.target));
    PictureSize size = ScaledSize(c.width, c.height, c.target);
    EXPECT_EQ(size.width, c.newWidth);
    EXPECT_EQ(size.height, c.newHeight);
  }
}

TEST(ScaledSizeTest, AnEmptyPictureHasNoSize) {
  for (auto [w, h] : {std::pair{0, 0}, {100, 0}, {0, 100}}) {
    PictureSize size = ScaledSize(w, h, 480);
    EXPECT_EQ(size.width, 0);
    EXPECT_EQ(size.height, 0);
  }
}

// ---- names

TEST(RenameNumberTest, PadsToThreeAndCutsLongerNumbersToTheirFirstThree) {
  const std::pair<int, const char*> cases[] = {
      {1, "001"},   {9, "009"},    {10, "010"},   {99, "099"},   {100, "100"},
      {999, "999"}, {1000, "100"}, {1001, "100"}, {1234, "123"}, {12345, "123"},
  };
  for (auto [counter, number] : cases) EXPECT_EQ(RenameNumber(counter), number) << counter;
}

TEST(RenameNumberTest, NewNameIsPrefixNumberDotAndThePictureExtensionOrTheLastThreeCharacters) {
  struct Case {
    const char *prefix, *name;
    int counter;
    const char* expected;
  };
  const Case cases[] = {
      {"pic", "boat.jpg", 1, "pic001.jpg"},
      {"pic", "dock.PNG", 2, "pic002.PNG"},  // the extension keeps its case
      {"", "a.bmp", 150, "150.bmp"},
      {" p ", "x.jpg", 7, " p 007.jpg"},        // the prefix as typed, blanks and all
      {"pic", "photo.jpeg", 3, "pic003.jpeg"},  // listed again after the rename
      {"pic", "IMG_4512.HEIC", 6, "pic006.HEIC"},
      {"pic", "scan.tiff", 7, "pic007.tiff"},
      {"pic", "page.tiff.txt", 8, "pic008.txt"},
      {"pic", "noextension", 4, "pic004.ion"},
      {"pic", "ab", 5, "pic005.ab"},
      {"pic", "a.jpg", 1000, "pic100.jpg"},
      {"pic", "VID_0001.mp4", 9, "pic009.mp4"},
      {"pic", "clip.webm", 10, "pic010.webm"},
      {"pic", "camera.JXL", 11, "pic011.JXL"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(NumberedName(c.prefix, c.counter, c.name), c.expected) << c.name;
}

// ---- runs on the album's data

using Lines = std::vector<std::string>;

std::vector<std::string> NamesOf(const std::vector<PictureEntry>& entries) {
  std::vector<std::string> names;
  for (const PictureEntry& entry : entries) names.push_back(entry.fileName);
  return names;
}

// Quality 75, so that a file rewritten at 90 can be told from one left alone.
void WritePhotoJpeg(const std::string& path, int w, int h, uint32_t seed) {
  ASSERT_TRUE(EncodeJpegFile(MakePhoto(w, h, seed), path, 75)) << path;
}

// A complete JPEG of that size, written at the tool's quality with library defaults.
void ExpectWrittenJpeg(const std::string& path, int width, int height) {
  SCOPED_TRACE(path);
  JpegFacts facts = InspectJpeg(path, 90);
  ASSERT_TRUE(facts.readable);
  EXPECT_EQ(facts.width, width);
  EXPECT_EQ(facts.height, height);
  EXPECT_TRUE(facts.quantMatches);
  EXPECT_FALSE(facts.progressive);
  EXPECT_TRUE(facts.jfif);
  EXPECT_TRUE(facts.ycbcr420);
  Picture decoded;
  EXPECT_EQ(DecodeJpegFile(path, decoded), PictureFault::None);
}

class ProcessDataTest : public ProcessRunTest {
 protected:
  static std::string Rel(const std::string& name) { return "album/" + name; }
  // The 800 x 600 a.jpg was reduced to 480 and thumbnailed; every other file is as it was.
  void ExpectOnlyAReducedAndThumbnailed(Files before) {
    Files after = Snapshot();
    ExpectWrittenJpeg(Path("a.jpg"), 640, 480);
    ExpectWrittenJpeg(Path("1a.jpg"), 213, 160);
    after.erase(Rel("a.jpg"));
    after.erase(Rel("1a.jpg"));
    before.erase(Rel("a.jpg"));
    EXPECT_EQ(after, before);
  }
};

TEST_F(ProcessDataTest, ThumbnailsAloneWriteOneThumbnailPerListedPictureAndChangeNothingElse) {
  WritePhotoJpeg(Path("a.jpg"), 2048, 1536, 1);
  ASSERT_TRUE(WritePngFile(MakePhoto(400, 300, 2), Path("B.PNG")));
  ASSERT_TRUE(WriteBmpFile(MakePhoto(120, 160, 3), Path("c.bmp")));
  WriteBytes(Path("notes.txt"), "not a picture");
  WriteBytes(Path("1a.jpg"), "an old thumbnail");
  std::vector<PictureEntry> entries = Scanned();
  ASSERT_EQ(NamesOf(entries), (Lines{"a.jpg", "B.PNG", "c.bmp"}));
  entries[1].caption = "Dock";
  Files before = Snapshot();

  ProcessReport report = Run(Settings(false, 0, true), entries);

  Files after = Snapshot();
  for (const auto& [name, bytes] : before) {
    if (name == Rel("1a.jpg")) continue;
    EXPECT_EQ(after[name], bytes) << name;
  }
  Files added;
  for (const auto& [name, bytes] : after)
    if (!before.count(name)) added[name] = bytes;
  EXPECT_EQ(added.size(), 2u);
  EXPECT_TRUE(added.count(Rel("1B.PNG")) && added.count(Rel("1c.bmp")));
  ExpectWrittenJpeg(Path("1a.jpg"), 213, 159);
  ExpectWrittenJpeg(Path("1B.PNG"), 213, 160);
  ExpectWrittenJpeg(Path("1c.bmp"), 120, 160);
  EXPECT_EQ(StepLines(report),
            (Lines{"a.jpg: thumbnailed", "B.PNG: thumbnailed", "c.bmp: thumbnailed"}));
  EXPECT_EQ(report.entries, entries);
}

TEST_F(ProcessDataTest, ReduceRewritesEveryFormatAsJpegUnderItsOwnName) {
  WritePhotoJpeg(Path("wide.jpg"), 2048, 1536, 4);
  WritePhotoJpeg(Path("tall.jpg"), 1536, 2048, 5);
  ASSERT_TRUE(WritePngFile(MakePhoto(300, 200, 6), Path("small.png")));
  ASSERT_TRUE(WriteBmpFile(MakePhoto(2400, 600, 7), Path("pano.bmp")));
  // Already at the target height, with alpha: thirds of clear red, solid blue, half black.
  Picture shade = MakeFlat(600, 480, 255, 0, 0, 0);
  for (int y = 0; y < 480; ++y)
    for (int x = 200; x < 600; ++x) {
      uint8_t* px = &shade.pixels[(size_t(y) * 600 + x) * 4];
      bool blue = x < 400;
      px[0] = px[1] = 0;
      px[2] = blue ? 255 : 0;
      px[3] = blue ? 255 : 128;
    }
  ASSERT_TRUE(WritePngFile(shade, Path("shade.png")));
  const std::vector<PictureEntry> entries = Scanned();

  ProcessReport report = Run(Settings(false, 480, true), entries);

  struct Expected {
    const char* name;
    int width, height, thumbWidth, thumbHeight;
  };
  const Expected expected[] = {
      {"wide.jpg", 640, 480, 213, 160},  {"tall.jpg", 360, 480, 120, 160},
      {"small.png", 300, 200, 240, 160}, {"pano.bmp", 1920, 480, 640, 160},  // never enlarged
      {"shade.png", 600, 480, 200, 160},
  };
  for (const Expected& e : expected) {
    ExpectWrittenJpeg(Path(e.name), e.width, e.height);
    ExpectWrittenJpeg(Path(ThumbnailName(e.name)), e.thumbWidth, e.thumbHeight);
  }
  EXPECT_EQ(Snapshot().size(), 1u + 2 * std::size(expected));
  Lines steps;
  for (const char* verb : {": reduced", ": thumbnailed"})
    for (const PictureEntry& entry : entries) steps.push_back(entry.fileName + verb);
  EXPECT_EQ(StepLines(report), steps);
  EXPECT_EQ(report.entries, entries);

  // JPEG holds no alpha: the page shows pictures on white.
  Picture blended;
  ASSERT_EQ(DecodeJpegFile(Path("shade.png"), blended), PictureFault::None);
  auto sample = [&](int x, int c) { return int(blended.pixels[(size_t(240) * 600 + x) * 3 + c]); };
  const int white[] = {255, 255, 255}, blue[] = {0, 0, 255}, grey[] = {127, 127, 127};
  for (int c = 0; c < 3; ++c) {
    EXPECT_NEAR(sample(100, c), white[c], 3);
    EXPECT_NEAR(sample(300, c), blue[c], 3);
    EXPECT_NEAR(sample(500, c), grey[c], 3);
  }
}

TEST_F(ProcessDataTest, EachReduceTargetGivesItsHeight) {
  struct Case {
    int target, width, height, newWidth, newHeight;
  };
  const Case cases[] = {
      {480, 4000, 3000, 639, 479},
      {600, 1280, 720, 1066, 599},
      {768, 1600, 1200, 1023, 767},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.target);
    WritePhotoJpeg(Path("p.jpg"), c.width, c.height, 8);
    ProcessReport report = Run(Settings(false, c.target, false), Listed({"p.jpg"}));
    ExpectWrittenJpeg(Path("p.jpg"), c.newWidth, c.newHeight);
    EXPECT_FALSE(FileExists(Path("1p.jpg")));
    EXPECT_EQ(StepLines(report), Lines{"p.jpg: reduced"});
  }
}

TEST_F(ProcessDataTest, RenameNumbersPicturesAndThumbnailsInListOrder) {
  WriteBytes(Path("boat.jpg"), "boat");
  WriteBytes(Path("dock.PNG"), "dock");
  WriteBytes(Path("pier.bmp"), "pier");
  WriteBytes(Path("1boat.jpg"), "boat thumbnail");
  WriteBytes(Path("1dock.PNG"), "dock thumbnail");
  std::vector<PictureEntry> entries;
  for (const char* name : {"boat.jpg", "dock.PNG", "pier.bmp"})
    entries.push_back(MakePictureEntry(name, "a caption"));

  ProcessReport report = Run(Settings(true, 0, false), entries);

  EXPECT_EQ(Snapshot(), (Files{{"album", "<folder>"},
                               {Rel("pic001.jpg"), "boat"},
                               {Rel("pic002.PNG"), "dock"},
                               {Rel("pic003.bmp"), "pier"},
                               {Rel("1pic001.jpg"), "boat thumbnail"},
                               {Rel("1pic002.PNG"), "dock thumbnail"}}));
  EXPECT_EQ(StepLines(report),
            (Lines{"boat.jpg: renamed to pic001.jpg", "dock.PNG: renamed to pic002.PNG",
                   "pier.bmp: renamed to pic003.bmp"}));
  // The album is the folder listed again, each caption under its picture's new name.
  std::vector<PictureEntry> renamed;
  for (const char* name : {"pic001.jpg", "pic002.PNG", "pic003.bmp"})
    renamed.push_back(MakePictureEntry(name, "a caption"));
  EXPECT_EQ(report.entries, renamed);
}

// Renaming never replaces a file and never reaches outside the album: whatever the list
// says, the same contents are there afterwards, only some under new names.
TEST_F(ProcessDataTest, RenameNeverLosesOrMovesAFileOutOfTheAlbum) {
  struct Case {
    const char* what;
    Files files;  // under the album
    Lines list;
    std::string prefix;
    Files expected;  // under the album
    Lines steps;
  };
  const Case cases[] = {
      {"new name taken: its number goes to no picture",
       {{"boat.jpg", "B"}, {"dock.jpg", "D"}, {"pic001.jpg", "X"}},
       {"boat.jpg", "dock.jpg"},
       "pic",
       {{"boat.jpg", "B"}, {"pic001.jpg", "X"}, {"pic002.jpg", "D"}},
       {"boat.jpg: not renamed: the new name is taken", "dock.jpg: renamed to pic002.jpg"}},
      {"new name taken in another case",
       {{"boat.jpg", "B"}, {"PIC001.JPG", "X"}, {"1boat.jpg", "T"}, {"1Pic001.jpg", "U"}},
       {"boat.jpg"},
       "pic",
       {{"boat.jpg", "B"}, {"PIC001.JPG", "X"}, {"1boat.jpg", "T"}, {"1Pic001.jpg", "U"}},
       {"boat.jpg: not renamed: the new name is taken"}},
      {"thumbnail's new name taken, picture's free",
       {{"boat.jpg", "B"}, {"1boat.jpg", "T"}, {"1pic001.jpg", "U"}},
       {"boat.jpg"},
       "pic",
       {{"pic001.jpg", "B"}, {"1boat.jpg", "T"}, {"1pic001.jpg", "U"}},
       {"boat.jpg: renamed to pic001.jpg"}},
      {"a picture listed twice",
       {{"boat.jpg", "B"}, {"dock.jpg", "D"}, {"1boat.jpg", "T"}},
       {"boat.jpg", "boat.jpg", "dock.jpg"},
       "pic",
       {{"pic001.jpg", "B"}, {"1pic001.jpg", "T"}, {"pic003.jpg", "D"}},
       {"boat.jpg: renamed to pic001.jpg", "boat.jpg: not renamed: no such file",
        "dock.jpg: renamed to pic003.jpg"}},
      {"names that would chain into each other",
       {{"pic002.jpg", "A"}, {"pic001.jpg", "B"}, {"x.jpg", "C"}},
       {"pic002.jpg", "pic001.jpg", "x.jpg"},
       "pic",
       {{"pic002.jpg", "A"}, {"pic001.jpg", "B"}, {"pic003.jpg", "C"}},
       {"pic002.jpg: not renamed: the new name is taken",
        "pic001.jpg: not renamed: the new name is taken", "x.jpg: renamed to pic003.jpg"}},
      {"a name already in place",
       {{"pic001.jpg", "A"}},
       {"pic001.jpg"},
       "pic",
       {{"pic001.jpg", "A"}},
       {"pic001.jpg: not renamed: the new name is taken"}},
      {"picture missing, thumbnail present: the thumbnail stays with it",
       {{"1gone.jpg", "T"}},
       {"gone.jpg"},
       "pic",
       {{"1gone.jpg", "T"}},
       {"gone.jpg: not renamed: no such file"}},
      {"picture's new name taken, thumbnail's free: neither moves",
       {{"boat.jpg", "B"}, {"1boat.jpg", "T"}, {"pic001.jpg", "X"}},
       {"boat.jpg"},
       "pic",
       {{"boat.jpg", "B"}, {"1boat.jpg", "T"}, {"pic001.jpg", "X"}},
       {"boat.jpg: not renamed: the new name is taken"}},
      {"prefix that climbs out of the folder",
       {{"boat.jpg", "B"}},
       {"boat.jpg"},
       "../",
       {{"boat.jpg", "B"}},
       {"boat.jpg: not renamed: no such file"}},
      {"prefix that names a sub-folder",
       {{"boat.jpg", "B"}, {"sub/keep", "K"}},
       {"boat.jpg"},
       "sub/",
       {{"boat.jpg", "B"}, {"sub/keep", "K"}},
       {"boat.jpg: not renamed: no such file"}},
      {"entries that are not bare names",
       {{"a.jpg", "A"}, {"sub/in.jpg", "I"}},
       {"../outside.jpg", "sub/in.jpg", "", ".", "..", "a.jpg"},
       "pic",
       {{"pic006.jpg", "A"}, {"sub/in.jpg", "I"}},
       {"../outside.jpg: not renamed: no such file", "sub/in.jpg: not renamed: no such file",
        ": not renamed: no such file", ".: not renamed: no such file",
        "..: not renamed: no such file", "a.jpg: renamed to pic006.jpg"}},
      {"a name longer than twenty characters is renamed like any other",
       {{"abcdefghijklmnopqrstu.jpg", "L"}, {"boat.jpg", "B"}},
       {"abcdefghijklmnopqrstu.jpg", "boat.jpg"},
       "pic",
       {{"pic001.jpg", "L"}, {"pic002.jpg", "B"}},
       {"abcdefghijklmnopqrstu.jpg: renamed to pic001.jpg", "boat.jpg: renamed to pic002.jpg"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempFolder fresh;
    album = fresh / "album/";
    MakeFolder(album);
    WriteBytes(fresh / "outside.jpg", "O");
    for (const auto& [name, bytes] : c.files) {
      if (name.find('/') != std::string::npos) MakeFolder(album + name.substr(0, name.find('/')));
      WriteBytes(album + name, bytes);
    }
    ProcessSettings settings = Settings(true, 0, false);
    settings.renamePrefix = c.prefix;

    ProcessReport report = Run(settings, Listed(c.list));

    Files expected{{"album", "<folder>"}, {"outside.jpg", "O"}};
    for (const auto& [name, bytes] : c.expected) {
      if (name.find('/') != std::string::npos)
        expected["album/" + name.substr(0, name.find('/'))] = "<folder>";
      expected["album/" + name] = bytes;
    }
    Files found;
    namespace fs = std::filesystem;
    for (const auto& e : fs::recursive_directory_iterator(fresh.path()))
      found[fs::relative(e.path(), fresh.path()).string()] =
          e.is_directory() ? "<folder>" : ReadBytes(e.path().string());
    EXPECT_EQ(found, expected);
    EXPECT_EQ(StepLines(report), c.steps);
  }
}

TEST_F(ProcessDataTest, WithAnEmptyPrefixNumbers100To199DropOutOfTheRebuiltList) {
  for (int i = 0; i < 101; ++i) {
    std::string name = "f" + std::to_string(1000 + i) + ".jpg";
    WriteBytes(Path(name), name);
  }
  const std::vector<PictureEntry> entries = Scanned();
  ASSERT_EQ(entries.size(), 101u);
  ProcessSettings settings = Settings(true, 0, false);
  settings.renamePrefix = "";

  ProcessReport report = Run(settings, entries);

  Lines listed;
  for (int i = 1; i <= 99; ++i) listed.push_back(RenameNumber(i) + ".jpg");
  EXPECT_EQ(NamesOf(report.entries), listed);
  // Renamed all the same, and still in the folder, taken for thumbnails by the scan.
  ASSERT_EQ(report.steps.size(), 101u);
  EXPECT_EQ(DescribeStep(report.steps[100]), "f1100.jpg: renamed to 101.jpg");
  EXPECT_EQ(ReadBytes(Path("100.jpg")), "f1099.jpg");
  EXPECT_EQ(ReadBytes(Path("101.jpg")), "f1100.jpg");
  EXPECT_EQ(Snapshot().size(), 1u + 101);
}

// Each picture that cannot be done says why; those that can are done, and only they give
// the progress a preview.
TEST_F(ProcessDataTest, PicturesThatCannotBeReadAreLeftAloneAndTheReportSaysWhy) {
  WritePhotoJpeg(Path("a.jpg"), 1024, 768, 9);
  WriteBytes(Path("bad.jpg"), "\xFF\xD8 not really a JPEG");
  // Cut in its scan data and taller than the target, so that the reduce pass decodes it.
  WritePhotoJpeg(Path("cut.jpg"), 800, 600, 17);
  std::string whole = ReadBytes(Path("cut.jpg"));
  WriteBytes(Path("cut.jpg"), whole.substr(0, whole.size() * 2 / 3) + "\xFF\xD9");
  WriteBytes(Path("gone.jpg"), "deleted after the scan");
  ASSERT_TRUE(WritePngFile(MakePhoto(1, 1000, 10), Path("sliver.png")));  // no column left
  MakeFolder(Path("holiday.jpg"));
  const std::vector<PictureEntry> entries = Scanned();
  ASSERT_EQ(NamesOf(entries),
            (Lines{"a.jpg", "bad.jpg", "cut.jpg", "gone.jpg", "holiday.jpg", "sliver.png"}));
  DeleteFile(Path("gone.jpg"));
  Files before = Snapshot();
  ProcessSettings settings = Settings(false, 480, true);
  settings.previewWidth = 200;
  settings.previewHeight = 150;
  Lines previews;
  auto progress = [&previews](ProcessPass pass, int done, int count, const PictureRef& preview) {
    std::string size =
        preview ? std::to_string(preview->width) + "x" + std::to_string(preview->height) : "none";
    previews.push_back(PassName(pass) + " " + std::to_string(done) + "/" + std::to_string(count) +
                       " " + size);
  };

  ProcessReport report = ProcessAlbum(settings, entries, progress);

  // The damaged picture is looked at but not replaced: its thumbnail is made.
  ExpectWrittenJpeg(Path("1cut.jpg"), InspectJpeg(Path("1cut.jpg"), 90).width, 160);
  before[Rel("1cut.jpg")] = ReadBytes(Path("1cut.jpg"));
  ExpectOnlyAReducedAndThumbnailed(before);
  EXPECT_EQ(StepLines(report),
            (Lines{"a.jpg: reduced", "bad.jpg: not reduced: not a picture",
                   "cut.jpg: not reduced: damaged: the original is kept",
                   "gone.jpg: not reduced: no such file", "holiday.jpg: not reduced: no such file",
                   "sliver.png: not reduced: too large", "a.jpg: thumbnailed",
                   "bad.jpg: not thumbnailed: not a picture", "cut.jpg: thumbnailed",
                   "gone.jpg: not thumbnailed: no such file",
                   "holiday.jpg: not thumbnailed: no such file",
                   "sliver.png: not thumbnailed: too large"}));
  // The user hears once of the pictures left, by reason; a name the folder lacks is none.
  EXPECT_EQ(DescribeLeftPictures(report),
            "Process left 3 pictures as they were:\n\n1 not a picture: bad.jpg\n\n"
            "1 damaged: cut.jpg\n\n1 too large: sliver.png");
  EXPECT_EQ(previews,
            (Lines{"reduce 1/6 200x150", "reduce 2/6 none", "reduce 3/6 200x150", "reduce 4/6 none",
                   "reduce 5/6 none", "reduce 6/6 none", "thumbnails 1/6 200x150",
                   "thumbnails 2/6 none", "thumbnails 3/6 200x150", "thumbnails 4/6 none",
                   "thumbnails 5/6 none", "thumbnails 6/6 none"}));
  EXPECT_EQ(report.entries, entries);
}

// A thumbnail that cannot be written is a step not done, however well its picture read.
TEST_F(ProcessDataTest, AThumbnailThatCannotBeWrittenSaysSo) {
  WritePhotoJpeg(Path("a.jpg"), 320, 240, 15);
  WritePhotoJpeg(Path("b.jpg"), 320, 240, 16);
  MakeFolder(Path("1a.jpg"));

  ProcessReport report = Run(Settings(false, 0, true), Listed({"a.jpg", "b.jpg"}));

  EXPECT_EQ(StepLines(report),
            (Lines{"a.jpg: not thumbnailed: not written", "b.jpg: thumbnailed"}));
  EXPECT_TRUE(std::filesystem::is_directory(Path("1a.jpg")));
  EXPECT_EQ(InspectJpeg(Path("1b.jpg"), 90).height, 160);
}

TEST_F(ProcessDataTest, ReduceAndThumbnailsSkipEntriesThatAreNotBareNames) {
  MakeFolder(Path("sub"));
  WritePhotoJpeg(Path("../outside.jpg"), 800, 600, 11);
  WritePhotoJpeg(Path("sub/in.jpg"), 800, 600, 12);
  WritePhotoJpeg(Path("a.jpg"), 800, 600, 13);
  Files before = Snapshot();

  ProcessReport report =
      Run(Settings(false, 480, true), Listed({"../outside.jpg", "sub/in.jpg", "a.jpg", "", "."}));

  ExpectOnlyAReducedAndThumbnailed(before);
  EXPECT_EQ(StepLines(report),
            (Lines{"a.jpg: reduced", "../outside.jpg: not thumbnailed: no such file",
                   "sub/in.jpg: not thumbnailed: no such file", "a.jpg: thumbnailed",
                   ": not thumbnailed: no such file", ".: not thumbnailed: no such file"}));
}

TEST_F(ProcessDataTest, APictureListedTwiceIsRewrittenOnceAndWhole) {
  WritePhotoJpeg(Path("a.jpg"), 2048, 1536, 14);
  ProcessReport report = Run(Settings(false, 480, true), Listed({"a.jpg", "a.jpg"}));
  ExpectWrittenJpeg(Path("a.jpg"), 640, 480);
  ExpectWrittenJpeg(Path("1a.jpg"), 213, 160);
  EXPECT_EQ(Snapshot().size(), 3u);
  EXPECT_EQ(StepLines(report), (Lines{"a.jpg: reduced", "a.jpg: thumbnailed"}));
  EXPECT_EQ(report.entries, Listed({"a.jpg", "a.jpg"}));
}

TEST_F(ProcessDataTest, AnEmptyListIsRescannedByARenamePassAndOtherwiseLeftEmpty) {
  WriteBytes(Path("boat.jpg"), "B");
  ProcessReport report = Run(Settings(false, 480, true), {});
  EXPECT_TRUE(report.entries.empty());
  EXPECT_TRUE(report.steps.empty());
  EXPECT_EQ(Snapshot(), (Files{{"album", "<folder>"}, {Rel("boat.jpg"), "B"}}));

  report = Run(Settings(true, 0, false), {});
  EXPECT_EQ(report.entries, Listed({"boat.jpg"}));
  EXPECT_EQ(Snapshot(), (Files{{"album", "<folder>"}, {Rel("boat.jpg"), "B"}}));
}

// A phone's folder of every format it may hold, listed as a scan lists it, through Process
// with no adjusting, then with a reduce option.
TEST_F(ProcessDataTest, APhoneFolderOfEveryFormatEndsInPicturesBrowsersShow) {
  using namespace testformats;
  const Picture stored = MakePhoto(640, 480, 20);
  Extras portrait;
  portrait.orientation = 6;  // the file's own rotation
  Extras exifOnly;
  exifOnly.exifOrientation = 6;
  Extras tagged;
  tagged.orientation = 8;
  ASSERT_TRUE(WriteHeifFile(stored, Path("IMG_4512.HEIC"), false, portrait));
  ASSERT_TRUE(WriteHeifFile(stored, Path("IMG_4513.heic"), false, exifOnly));
  ASSERT_TRUE(WriteHeifFile(stored, Path("holiday.jpg"), false));  // HEIC data, JPEG name
  std::string heic = ReadBytes(Path("IMG_4513.heic"));
  WriteBytes(Path("IMG_4514.HEIC"), heic.substr(0, heic.size() / 2));  // cut short in transfer
  ASSERT_TRUE(WriteTiffFile({stored, stored}, Path("scan.tif"), tagged, {16, false}));
  WritePhotoJpeg(Path("scan.jpg"), 320, 240, 21);  // takes the name scan.tif would get
  ASSERT_TRUE(WriteWebpFile(stored, Path("sticker.webp")));
  ASSERT_TRUE(WriteHeifFile(stored, Path("photo.avif"), true));
  WritePhotoJpeg(Path("chat.JPEG"), 640, 480, 22);
  WritePhotoJpeg(Path("download.jfif"), 640, 480, 23);
  Files before = Snapshot();
  std::vector<PictureEntry> entries = Scanned();
  ASSERT_EQ(NamesOf(entries),
            (Lines{"chat.JPEG", "download.jfif", "holiday.jpg", "IMG_4512.HEIC", "IMG_4513.heic",
                   "IMG_4514.HEIC", "photo.avif", "scan.jpg", "scan.tif", "sticker.webp"}));
  entries[3].caption = "Harbour at dawn";
  entries[8].caption = "Old map";

  // HEIC and TIFF become JPEG at their full upright size; the rest stays as it is.
  ProcessReport converted = Run(Settings(false, 0, true), entries);
  const Lines convertedNames = {"chat.JPEG",    "download.jfif", "holiday.jpg", "IMG_4512.jpg",
                                "IMG_4513.jpg", "IMG_4514.HEIC", "photo.avif",  "scan.jpg",
                                "scan-2.jpg",   "sticker.webp"};
  EXPECT_EQ(NamesOf(converted.entries), convertedNames);
  EXPECT_EQ(converted.entries.at(3).caption, "Harbour at dawn");
  EXPECT_EQ(converted.entries.at(8).caption, "Old map");
  Lines rewrites;
  for (const StepReport& step : converted.steps)
    if (step.step != ProcessStep::Thumbnail) rewrites.push_back(DescribeStep(step));
  EXPECT_EQ(rewrites, (Lines{"holiday.jpg: reduced", "IMG_4512.HEIC: converted to IMG_4512.jpg",
                             "IMG_4513.heic: converted to IMG_4513.jpg",
                             "IMG_4514.HEIC: not converted: not a picture",
                             "scan.tif: converted to scan-2.jpg"}));
  ExpectWrittenJpeg(Path("IMG_4512.jpg"), 480, 640);
  ExpectWrittenJpeg(Path("IMG_4513.jpg"), 640, 480);  // an EXIF orientation inside HEIF is no turn
  ExpectWrittenJpeg(Path("holiday.jpg"), 640, 480);
  ExpectWrittenJpeg(Path("scan-2.jpg"), 480, 640);
  for (const char* name :
       {"chat.JPEG", "download.jfif", "IMG_4514.HEIC", "photo.avif", "scan.jpg", "sticker.webp"})
    EXPECT_EQ(ReadBytes(Path(name)), before[Rel(name)]) << name;
  for (const std::string& name : convertedNames)
    EXPECT_EQ(FileExists(Path(ThumbnailName(name))), name != "IMG_4514.HEIC") << name;
  for (const char* name : {"IMG_4512.HEIC", "IMG_4513.heic", "scan.tif"})
    EXPECT_FALSE(FileExists(Path(name))) << name;
  // The originals wait in the Trash.
  std::string trash = std::string(getenv("XDG_DATA_HOME")) + "/Trash/files/";
  for (const char* name : {"IMG_4512.HEIC", "IMG_4513.heic", "holiday.jpg", "scan.tif"})
    EXPECT_EQ(ReadBytes(trash + name), before[Rel(name)]) << name;

  // Reduced, WebP and AVIF take JPEG names too; names that fit JPEG data keep theirs.
  ProcessReport reduced = Run(Settings(false, 480, true), converted.entries);
  const Lines reducedNames = {"chat.JPEG",    "download.jfif", "holiday.jpg", "IMG_4512.jpg",
                              "IMG_4513.jpg", "IMG_4514.HEIC", "photo.jpg",   "scan.jpg",
                              "scan-2.jpg",   "sticker.jpg"};
  EXPECT_EQ(NamesOf(reduced.entries), reducedNames);
  EXPECT_EQ(reduced.entries.at(3).caption, "Harbour at dawn");
  for (const std::string& name : reducedNames) {
    if (name == "IMG_4514.HEIC") continue;
    EXPECT_TRUE(BrowsersShowFile(Path(name))) << name;
    // Upright JPEG data no higher than the target stays as the phone wrote it.
    if (name == "chat.JPEG" || name == "download.jfif" || name == "scan.jpg") {
      EXPECT_EQ(ReadBytes(Path(name)), before[Rel(name)]) << name;
      continue;
    }
    bool tall = name == "IMG_4512.jpg" || name == "scan-2.jpg";
    ExpectWrittenJpeg(Path(name), tall ? 360 : 640, 480);
  }
  EXPECT_EQ(ReadBytes(trash + "photo.avif"), before[Rel("photo.avif")]);
  EXPECT_EQ(ReadBytes(trash + "sticker.webp"), before[Rel("sticker.webp")]);
}

// Browsers show a WebP as stored, ignoring its EXIF orientation, so under "No adjust" a sideways
// one is written upright as JPEG, its original into the Trash. An EXIF orientation inside an
// AVIF turns nothing, for browsers and for Process alike: such a picture stays as it is.
TEST_F(ProcessDataTest, UnderNoAdjustASidewaysWebpIsWrittenUprightAsJpeg) {
  using namespace testformats;
  const Picture stored = MakePhoto(64, 48, 30);
  Extras sideways;
  sideways.exifOrientation = 6;
  ASSERT_TRUE(WriteWebpFile(stored, Path("side.webp"), sideways));
  ASSERT_TRUE(WriteWebpFile(stored, Path("flat.webp")));
  ASSERT_TRUE(WriteHeifFile(stored, Path("clip.avif"), true, sideways));
  Files before = Snapshot();

  ProcessReport report = Run(Settings(false, 0, false), Scanned());
  EXPECT_EQ(StepLines(report), (Lines{"side.webp: converted to side.jpg"}));
  EXPECT_EQ(NamesOf(report.entries), (Lines{"clip.avif", "flat.webp", "side.jpg"}));
  ExpectWrittenJpeg(Path("side.jpg"), 48, 64);
  EXPECT_FALSE(FileExists(Path("side.webp")));
  for (const char* name : {"clip.avif", "flat.webp"})
    EXPECT_EQ(ReadBytes(Path(name)), before[Rel(name)]) << name;
  std::string trash = std::string(getenv("XDG_DATA_HOME")) + "/Trash/files/";
  EXPECT_EQ(ReadBytes(trash + "side.webp"), before[Rel("side.webp")]);
  // Once upright, it is left alone.
  EXPECT_EQ(StepLines(Run(Settings(false, 0, false), report.entries)), Lines());
}

// A phone's camera folder: videos beside pictures, a Live Photo's movie beside its picture,
// GIFs and JPEG XL. Videos and animations are never rewritten but get thumbnails; a Live
// Photo's movie is no entry and goes along with its picture's new name; a still GIF is reduced
// like a PNG; JPEG XL becomes JPEG.
TEST_F(ProcessDataTest, VideosGifsAndJpegXlOfAPhoneFolder) {
  using namespace testmoving;
  const std::string x264 = "-c:v libx264 -g 10 -pix_fmt yuv420p";
  auto clip = [](int frames, uint32_t seed) {
    return std::vector<Picture>(size_t(frames), MakePhoto(320, 240, seed));
  };
  ASSERT_TRUE(WriteVideoFile(clip(20, 1), 10, Path("VID_0001.mp4"), x264));
  ASSERT_TRUE(TurnVideoClockwise(Path("VID_0001.mp4")));  // shot upright
  WritePhotoJpeg(Path("IMG_0002.JPG"), 640, 480, 2);
  ASSERT_TRUE(WriteVideoFile(clip(30, 3), 10, Path("img_0002.mov"), x264));  // its motion
  WritePhotoJpeg(Path("IMG_0003.JPG"), 640, 480, 4);
  ASSERT_TRUE(WriteVideoFile(clip(12, 5), 2, Path("IMG_0003.MOV"), x264));  // 6 s: a video
  ASSERT_TRUE(WriteVideoFile(clip(10, 6), 10, Path("clip.3gp"), x264));
  Picture still = MakeFlat(320, 240, 40, 90, 200);
  ASSERT_TRUE(WriteGifFile({still, MakeFlat(320, 240, 200, 90, 40)}, Path("party.gif")));
  ASSERT_TRUE(WriteGifFile({still}, Path("logo.GIF")));
  const std::string adobe = ReadBytes("/usr/share/color/icc/compatibleWithAdobeRGB1998.icc");
  ASSERT_FALSE(adobe.empty());
  ASSERT_TRUE(WriteJxlFile(MakePhoto(480, 640, 7), Path("camera.jxl"), 6,  // stored sideways
                           std::vector<uint8_t>(adobe.begin(), adobe.end())));
  const Files before = Snapshot();

  std::vector<PictureEntry> entries = Scanned();
  ASSERT_EQ(NamesOf(entries), (Lines{"camera.jxl", "clip.3gp", "IMG_0002.JPG", "IMG_0003.JPG",
                                     "IMG_0003.MOV", "logo.GIF", "party.gif", "VID_0001.mp4"}));
  ProcessReport reduced = Run(Settings(false, 480, true), entries);
  EXPECT_EQ(NamesOf(reduced.entries),
            (Lines{"camera.jpg", "clip.3gp", "IMG_0002.JPG", "IMG_0003.JPG", "IMG_0003.MOV",
                   "logo.GIF", "party.gif", "VID_0001.mp4"}));
  Lines rewrites;
  for (const StepReport& step : reduced.steps)
    if (step.step != ProcessStep::Thumbnail) rewrites.push_back(DescribeStep(step));
  EXPECT_EQ(rewrites, (Lines{"camera.jxl: converted to camera.jpg", "IMG_0002.JPG: left as it is",
                             "IMG_0003.JPG: left as it is", "logo.GIF: reduced"}));
  for (const char* name : {"VID_0001.mp4", "img_0002.mov", "IMG_0003.MOV", "clip.3gp", "party.gif"})
    EXPECT_EQ(ReadBytes(Path(name)), before.at(Rel(name))) << name;
  // The JPEG XL's turn and colour profile arrive in its JPEG; the still GIF holds JPEG data.
  ExpectWrittenJpeg(Path("camera.jpg"), 640, 480);
  PictureRef converted = ReadPicture(Path("camera.jpg")).picture;
  ASSERT_TRUE(converted);
  EXPECT_EQ(std::string(converted->colourProfile.begin(), converted->colourProfile.end()), adobe);
  ExpectWrittenJpeg(Path("logo.GIF"), 320, 240);
  std::string trash = std::string(getenv("XDG_DATA_HOME")) + "/Trash/files/";
  EXPECT_EQ(ReadBytes(trash + "camera.jxl"), before.at(Rel("camera.jxl")));
  EXPECT_EQ(ReadBytes(trash + "logo.GIF"), before.at(Rel("logo.GIF")));
  // Every entry has its thumbnail, JPEG data 160 high: a video's shows its frame upright.
  for (const PictureEntry& entry : reduced.entries) {
    bool turned = entry.fileName == "VID_0001.mp4";
    ExpectWrittenJpeg(Path(ThumbnailName(entry.fileName)), turned ? 120 : 213, 160);
  }
  EXPECT_FALSE(FileExists(Path(ThumbnailName("img_0002.mov"))));

  // Run again with the same options, Process finds everything done.
  const Files reducedFiles = Snapshot();
  ProcessReport again = Run(Settings(false, 480, true), reduced.entries);
  ASSERT_FALSE(again.steps.empty());
  for (const StepReport& step : again.steps) EXPECT_TRUE(step.kept) << DescribeStep(step);
  EXPECT_EQ(Snapshot(), reducedFiles);

  // Numbered: each keeps its extension, and the Live Photo's movie goes with its picture.
  ProcessReport renamed = Run(Settings(true, 0, false), reduced.entries);
  EXPECT_EQ(NamesOf(renamed.entries),
            (Lines{"pic001.jpg", "pic002.3gp", "pic003.JPG", "pic004.JPG", "pic005.MOV",
                   "pic006.GIF", "pic007.gif", "pic008.mp4"}));
  EXPECT_EQ(ReadBytes(Path("pic003.mov")), before.at(Rel("img_0002.mov")));
  EXPECT_EQ(ReadBytes(Path("pic008.mp4")), before.at(Rel("VID_0001.mp4")));
  EXPECT_EQ(ReadBytes(Path("1pic008.mp4")), reducedFiles.at(Rel("1VID_0001.mp4")));
  EXPECT_FALSE(FileExists(Path("img_0002.mov")));
}

// Process run again on a growing album redoes what changed since, and only that: pictures
// already within the reduce target and thumbnails that still match their pictures are left
// byte for byte, and nothing more goes into the Trash.
TEST_F(ProcessDataTest, ARunAgainRedoesOnlyWhatChanged) {
  auto trashNow = [] {
    Files files;
    namespace fs = std::filesystem;
    fs::path trash = fs::path(getenv("XDG_DATA_HOME")) / "Trash";
    if (fs::exists(trash))
      for (const auto& e : fs::recursive_directory_iterator(trash))
        if (e.is_regular_file()) files[e.path().string()] = ReadBytes(e.path().string());
    return files;
  };
  auto redone = [](const ProcessReport& report) {
    Lines lines;
    for (const StepReport& step : report.steps)
      if (!step.kept) lines.push_back(DescribeStep(step));
    return lines;
  };
  // What differs between two snapshots, by name.
  auto changed = [](const Files& before, const Files& after) {
    Lines names;
    for (const auto& [name, bytes] : after)
      if (!before.count(name) || before.at(name) != bytes) names.push_back(name);
    for (const auto& [name, bytes] : before)
      if (!after.count(name)) names.push_back(name);
    return names;
  };
  // big is reduced; small and edge are JPEG within 480 already; tiny is a PNG far below it.
  auto makeAlbum = [this] {
    std::filesystem::remove_all(album);
    MakeFolder(album);
    WritePhotoJpeg(Path("big.jpg"), 1600, 1200, 30);
    WritePhotoJpeg(Path("small.jpg"), 320, 240, 31);
    WritePhotoJpeg(Path("edge.jpg"), 639, 479, 32);
    ASSERT_TRUE(WritePngFile(MakePhoto(8, 8, 33), Path("tiny.png")));
  };

  // The same options twice: the second run finds nothing to do.
  const std::pair<const char*, int> twice[] = {
      {"start-up options", 0},
      {"reduce to 480 and thumbnails", 480},
  };
  for (const auto& [what, target] : twice) {
    SCOPED_TRACE(what);
    makeAlbum();
    const ProcessSettings settings = Settings(false, target, true);
    Run(settings, Scanned());
    Files files = Snapshot(), trash = trashNow();
    ProcessReport again = Run(settings, Scanned());
    EXPECT_EQ(Snapshot(), files);
    EXPECT_EQ(trashNow(), trash);
    EXPECT_EQ(redone(again), Lines{});
    EXPECT_EQ(again.steps.size(), 4u * (target ? 2 : 1));
  }

  // A reduce never enlarges: upright JPEG within the target stays as it is, anything else is
  // written as JPEG at its own size.
  makeAlbum();
  Files before = Snapshot();
  ProcessReport report = Run(Settings(false, 480, false), Scanned());
  EXPECT_EQ(StepLines(report), (Lines{"big.jpg: reduced", "edge.jpg: left as it is",
                                      "small.jpg: left as it is", "tiny.png: reduced"}));
  for (const char* name : {"small.jpg", "edge.jpg"})
    EXPECT_EQ(ReadBytes(Path(name)), before[Rel(name)]) << name;
  ExpectWrittenJpeg(Path("big.jpg"), 640, 480);
  ExpectWrittenJpeg(Path("tiny.png"), 8, 8);

  // Each change is redone on the next run, and nothing else.
  struct Change {
    const char* what;
    std::function<void()> make;
    Lines redone;
    Lines changed;   // in the album
    size_t trashed;  // files added to the Trash
  };
  const Change changes[] = {
      {"a new picture",
       [&] { WritePhotoJpeg(Path("new.jpg"), 800, 600, 34); },
       {"new.jpg: reduced", "new.jpg: thumbnailed"},
       {Rel("1new.jpg"), Rel("new.jpg")},
       2},  // new.jpg and where it came from
      {"a picture changed with its time stamp kept",
       [&] {
         struct stat st;
         ASSERT_EQ(stat(Path("small.jpg").c_str(), &st), 0);
         std::string bytes = ReadBytes(Path("small.jpg"));
         ASSERT_TRUE(EncodeJpegFile(MakeFlat(320, 240, 20, 200, 40), Path("small.jpg"), 75));
         std::string flat = ReadBytes(Path("small.jpg"));
         ASSERT_LT(flat.size(), bytes.size());
         WriteBytes(Path("small.jpg"), flat + std::string(bytes.size() - flat.size(), '\0'));
         const timespec times[2] = {st.st_atim, st.st_mtim};
         ASSERT_EQ(utimensat(AT_FDCWD, Path("small.jpg").c_str(), times, 0), 0);
       },
       {"small.jpg: thumbnailed"},
       {Rel("1small.jpg")},
       0},
      {"a deleted thumbnail",
       [&] { DeleteFile(Path("1edge.jpg")); },
       {"edge.jpg: thumbnailed"},
       {Rel("1edge.jpg")},
       0},
      {"another picture in a thumbnail's place",
       [&] { WriteBytes(Path("1big.jpg"), ReadBytes(Path("edge.jpg"))); },
       {"big.jpg: thumbnailed"},
       {Rel("1big.jpg")},
       0},
  };
  for (const Change& c : changes) {
    SCOPED_TRACE(c.what);
    makeAlbum();
    Run(Settings(false, 480, true), Scanned());
    c.make();
    Files files = Snapshot(), trash = trashNow();

    ProcessReport again = Run(Settings(false, 480, true), Scanned());

    EXPECT_EQ(redone(again), c.redone);
    EXPECT_EQ(changed(files, Snapshot()), c.changed);
    Files trashAdded = trashNow();
    for (const auto& [name, bytes] : trash) trashAdded.erase(name);
    EXPECT_EQ(trashAdded.size(), c.trashed);
    for (const PictureEntry& entry : Scanned())
      EXPECT_EQ(ReadJpegNote(Path(ThumbnailName(entry.fileName))), SourceNote(Path(entry.fileName)))
          << entry.fileName;
  }

  // Captions stay with their pictures through a rename.
  makeAlbum();
  std::vector<PictureEntry> entries = Scanned();
  entries[0].caption = "Harbour";
  entries[2].caption = "Old map";
  report = Run(Settings(true, 0, false), entries);
  EXPECT_EQ(report.entries,
            (std::vector<PictureEntry>{
                MakePictureEntry("pic001.jpg", "Harbour"), MakePictureEntry("pic002.jpg", ""),
                MakePictureEntry("pic003.jpg", "Old map"), MakePictureEntry("pic004.png", "")}));
}

// ---- the window's edge

class ProcessTest : public AlbumTest {};

// The pictures the preview was painted with while it was watched: what the user saw.
class PreviewPaints : public QObject {
 public:
  PreviewPaints() { ControlWidget(PicturePreview)->installEventFilter(this); }
  ~PreviewPaints() override { ControlWidget(PicturePreview)->removeEventFilter(this); }
  std::vector<PictureRef> shown;

 protected:
  bool eventFilter(QObject* /*watched*/, QEvent* event) override {
    if (event->type() == QEvent::Paint) shown.push_back(ShownPicture(PicturePreview));
    return false;
  }
};

TEST_F(ProcessTest, TheOptionsOfTheWindowAreTheSettingsOfTheRun) {
  ProcessSettings s = ReadProcessSettings();
  EXPECT_EQ(s.albumFolder, album);
  EXPECT_FALSE(s.rename);
  EXPECT_EQ(s.renamePrefix, "pic");
  EXPECT_EQ(s.reduceTarget, 0);
  EXPECT_TRUE(s.thumbnails);
  // The preview's box at the offscreen screen's scale of 1; at scale 2 see the test below.
  EXPECT_EQ(s.previewWidth, 200);
  EXPECT_EQ(s.previewHeight, 150);

  const std::pair<int, int> targets[] = {
      {Reduce480Option, 480}, {Reduce600Option, 600}, {Reduce768Option, 768}, {NoAdjustOption, 0}};
  for (auto [option, target] : targets) {
    ChooseProcessOptions(true, option, false);
    SetControlText(RenamePrefixField, " p ");
    s = ReadProcessSettings();
    EXPECT_EQ(s.reduceTarget, target) << option;
    EXPECT_TRUE(s.rename);
    EXPECT_EQ(s.renamePrefix, " p ");
    EXPECT_FALSE(s.thumbnails);
  }
}

// While a run goes, the preview shows each finished picture; once it ends, the list, the preview
// and the caption editor name one picture again: the one whose caption was being typed.
TEST_F(ProcessTest, AfterARunThePreviewAndTheCaptionAreTheSelectedEntrysAgain) {
  WritePhotoJpeg(Path("a.jpg"), 2048, 1536, 1);
  WritePhotoJpeg(Path("b.jpg"), 640, 480, 2);
  ASSERT_TRUE(WriteBmpFile(MakePhoto(120, 160, 3), Path("c.bmp")));
  ScanPictureFolder();
  std::vector<std::string> items = ListItems(PictureList);
  ClickItem(PictureList, 1);
  ASSERT_TRUE(Pump());
  TypeText(CaptionEditor, "typed but not yet stored");
  PreviewPaints paints;

  PressProcess();

  // The run showed each picture as it was finished.
  EXPECT_GE(std::count_if(paints.shown.begin(), paints.shown.end(),
                          [](const PictureRef& p) { return p != nullptr; }),
            3);
  EXPECT_TRUE(FileExists(Path("1c.bmp")));
  EXPECT_EQ(ListItems(PictureList), items);
  EXPECT_EQ(ControlState(PictureList), 1);
  EXPECT_EQ(Workspace.selectionIndex, 1);
  EXPECT_EQ(Workspace.rememberedIndex, 1);
  EXPECT_EQ(ControlText(CaptionEditor), "typed but not yet stored");
  EXPECT_TRUE(answers.messages.empty());
  // b.jpg again, not c.bmp, the last picture the run finished.
  EXPECT_TRUE(PreviewShowsFile(Path("b.jpg")));
  EXPECT_FALSE(PreviewShowsFile(Path("c.bmp")));

  // The caption typed for the picture on the screen is stored on that picture.
  ClickItem(PictureList, 0);
  ASSERT_TRUE(Pump());
  EXPECT_EQ(Workspace.entries.at(1), MakePictureEntry("b.jpg", "typed but not yet stored"));
  EXPECT_EQ(Workspace.entries.at(0).caption, "");
}

// The main window's title, and the progress bar with it, each time the title changed.
class TitleChanges : public QObject {
 public:
  TitleChanges() { WindowWidget(MainWindow)->installEventFilter(this); }
  ~TitleChanges() override { WindowWidget(MainWindow)->removeEventFilter(this); }
  std::vector<std::string> seen;  // "title | bar text, value/maximum, description"

 protected:
  bool eventFilter(QObject* /*watched*/, QEvent* event) override {
    if (event->type() != QEvent::WindowTitleChange) return false;
    std::string line = WindowTitle(MainWindow);
    auto* bar = WindowWidget(MainWindow)->findChild<QProgressBar*>();
    if (bar && bar->isVisible())
      line += " | " + FromQt(bar->text()) + ", " + std::to_string(bar->value()) + "/" +
              std::to_string(bar->maximum()) + ", " + FromQt(bar->accessibleDescription());
    seen.push_back(line);
    return false;
  }
};

// The title and a progress bar over the Process button count each pass by its name, and at the
// end the button's description says how the run went, for a screen reader.
TEST_F(ProcessTest, ARunIsCountedByItsPassAndItsEndIsTold) {
  using testformats::WriteTiffFile;
  struct Case {
    const char* what;
    int reduceOption;
    bool thumbnails;
    std::vector<std::string> seen;
    const char* outcome;
  } cases[] = {
      // The TIFF is no picture browsers show: converted whatever the reduce option.
      {"first run",
       NoAdjustOption,
       true,
       {"Quorel - convert 1 of 1 | convert 1 of 1, 1/1, convert",
        "Quorel - thumbnails 1 of 3 | thumbnails 1 of 3, 1/3, thumbnails",
        "Quorel - thumbnails 2 of 3 | thumbnails 2 of 3, 2/3, thumbnails",
        "Quorel - thumbnails 3 of 3 | thumbnails 3 of 3, 3/3, thumbnails", "Quorel"},
       "Process done: 1 converted, 2 thumbnailed, 1 not done"},
      {"thumbnails again",
       NoAdjustOption,
       true,
       {"Quorel - thumbnails 1 of 3 | thumbnails 1 of 3, 1/3, thumbnails",
        "Quorel - thumbnails 2 of 3 | thumbnails 2 of 3, 2/3, thumbnails",
        "Quorel - thumbnails 3 of 3 | thumbnails 3 of 3, 3/3, thumbnails", "Quorel"},
       "Process done: 2 already done, 1 not done"},
      {"reduce",
       Reduce480Option,
       false,
       {"Quorel - reduce 1 of 3 | reduce 1 of 3, 1/3, reduce",
        "Quorel - reduce 2 of 3 | reduce 2 of 3, 2/3, reduce",
        "Quorel - reduce 3 of 3 | reduce 3 of 3, 3/3, reduce", "Quorel"},
       "Process done: 1 reduced, 1 already done, 1 not done"},
      {"nothing to do", NoAdjustOption, false, {}, "Process done: nothing to do"},
  };
  WritePhotoJpeg(Path("a.jpg"), 1024, 768, 1);
  WriteBytes(Path("b.jpg"), "not a picture");
  ASSERT_TRUE(WriteTiffFile({MakePhoto(64, 48, 2)}, Path("c.tif")));
  ScanPictureFolder();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ChooseProcessOptions(false, c.reduceOption, c.thumbnails);
    TitleChanges titles;

    PressProcess();

    EXPECT_EQ(titles.seen, c.seen);
    EXPECT_EQ(FromQt(ControlWidget(ProcessButton)->accessibleDescription()), c.outcome);
    auto* bar = WindowWidget(MainWindow)->findChild<QProgressBar*>();
    EXPECT_TRUE(!bar || !bar->isVisible());
  }
}

// The entries the run leaves, and which of them is selected and shown after it.
TEST_F(ProcessTest, AfterARunTheEditedEntryIsSelectedAndShownWhereverItIs) {
  struct Case {
    const char* what;
    std::vector<std::string> names;
    int clicked;  // -1: nothing picked since start-up
    bool rename;
    std::string prefix;
    bool removeClicked;  // its file taken away before the run
    int selected;        // after the run; -1: nothing selected, nothing shown
    const char* shownName;
  } cases[] = {
      {"thumbnails alone",
       {"boat.jpg", "dock.jpg", "pier.jpg"},
       2,
       false,
       "",
       false,
       2,
       "pier.jpg"},
      {"renamed: the list rebuilt",
       {"zoo.jpg", "ant.jpg", "cat.jpg"},
       2,
       true,
       "x",
       false,
       2,
       "x003.jpg"},
      // c.jpg keeps its name (pic002 is taken) and comes first in the rebuilt list.
      {"renamed to another place",
       {"a.jpg", "c.jpg", "pic002.jpg"},
       1,
       true,
       "pic",
       false,
       0,
       "c.jpg"},
      {"nothing picked", {"boat.jpg"}, -1, false, "", false, -1, ""},
      // Names starting with "1" are thumbnails' names: the picture is no longer listed.
      {"no longer listed", {"boat.jpg", "dock.jpg"}, 1, true, "1", false, -1, ""},
      {"its file gone", {"boat.jpg", "dock.jpg"}, 1, false, "", true, 1, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(RestartTool());
    UseAlbumFolder(album);
    std::filesystem::remove_all(album);
    MakeFolder(album);
    for (size_t i = 0; i < c.names.size(); i++)
      WritePhotoJpeg(Path(c.names[i]), 64, 48, int(i) + 1);
    ScanPictureFolder();
    if (c.clicked >= 0) {
      ClickItem(PictureList, c.clicked);
      ASSERT_TRUE(Pump());
      TypeText(CaptionEditor, "typed");
      if (c.removeClicked) std::filesystem::remove(Path(c.names[size_t(c.clicked)]));
    }
    ChooseProcessOptions(c.rename, NoAdjustOption, true);
    SetControlText(RenamePrefixField, c.prefix);

    PressProcess();

    EXPECT_EQ(ControlState(PictureList), c.selected);
    EXPECT_EQ(Workspace.rememberedIndex, c.selected);
    if (c.selected < 0) {
      EXPECT_FALSE(ShownPicture(PicturePreview));
      EXPECT_EQ(ControlText(CaptionEditor), "");
      continue;
    }
    EXPECT_EQ(ControlText(CaptionEditor), "typed");
    if (!c.shownName) {
      EXPECT_FALSE(ShownPicture(PicturePreview));
      continue;
    }
    EXPECT_EQ(Workspace.entries.at(size_t(c.selected)).fileName, c.shownName);
    EXPECT_TRUE(PreviewShowsFile(Path(c.shownName)));
  }
}

TEST_F(ProcessTest, TheCaptionBeingEditedFollowsItsPictureToItsNewName) {
  for (const char* name : {"pic001.jpg", "pic003.jpg", "zoo.jpg"})
    ASSERT_TRUE(MakeJpeg(Path(name)));
  ScanPictureFolder();
  ClickItem(PictureList, 1);
  ASSERT_TRUE(Pump());
  ASSERT_EQ(Workspace.rememberedIndex, 1);
  TypeText(CaptionEditor, "The third picture");
  ChooseProcessOptions(true, NoAdjustOption, false);

  PressProcess();
  ASSERT_EQ(AlbumNames(), (std::vector<std::string>{"pic001.jpg", "pic002.jpg", "pic003.jpg"}));
  ClickItem(PictureList, 0);
  ASSERT_TRUE(Pump());

  // pic003 became pic002; zoo took the name pic003 and keeps no caption.
  EXPECT_EQ(Workspace.entries,
            (std::vector<PictureEntry>{MakePictureEntry("pic001.jpg", ""),
                                       MakePictureEntry("pic002.jpg", "The third picture"),
                                       MakePictureEntry("pic003.jpg", "")}));
  EXPECT_EQ(Workspace.rememberedIndex, 0);
  EXPECT_TRUE(answers.messages.empty());
}

// Converted pictures keep their places and captions in the list, the one being edited
// included, and the saved page names them under their new names.
TEST_F(ProcessTest, CaptionsFollowConvertedPicturesIntoTheSavedPage) {
  using testformats::WriteTiffFile;
  ASSERT_TRUE(WriteTiffFile({MakePhoto(640, 480, 20)}, Path("map.tif")));
  WritePhotoJpeg(Path("scan.jpg"), 320, 240, 21);  // takes the name scan.tif would get
  ASSERT_TRUE(WriteTiffFile({MakePhoto(640, 480, 22)}, Path("scan.tif")));
  ASSERT_TRUE(StartAlbum(Path("map.tif")));
  ASSERT_EQ(AlbumNames(), (std::vector<std::string>{"map.tif", "scan.jpg", "scan.tif"}));
  ClickItem(PictureList, 0);
  ASSERT_TRUE(Pump());
  TypeText(CaptionEditor, "Old map");
  ClickItem(PictureList, 2);
  ASSERT_TRUE(Pump());
  TypeText(CaptionEditor, "Scanned page");
  ChooseProcessOptions(false, NoAdjustOption, true);

  PressProcess();

  EXPECT_EQ(AlbumNames(), (std::vector<std::string>{"map.jpg", "scan.jpg", "scan-2.jpg"}));
  EXPECT_EQ(Workspace.entries.at(0).caption, "Old map");
  EXPECT_EQ(ControlText(CaptionEditor), "Scanned page");
  EXPECT_EQ(Workspace.shownFileName, "scan-2.jpg");
  EXPECT_EQ(ControlState(PictureList), 2);

  SetControlText(PageNameField, "album.html");
  Click(SaveButton);
  ASSERT_TRUE(Pump());
  std::vector<PictureEntry> saved = Workspace.entries;
  ASSERT_TRUE(RestartTool());
  ASSERT_TRUE(StartAlbum(Path("album.html")));
  EXPECT_EQ(Workspace.entries, saved);
  EXPECT_EQ(Workspace.entries.at(0), MakePictureEntry("map.jpg", "Old map"));
}

// At scale 2 the preview of each finished picture has twice the pixels each way, as a
// selected picture's has. This process runs at the scale it was started with, so it starts
// itself again at scale 2.
TEST_F(ProcessTest, AtScaleTwoTheRunsPreviewHasTwiceThePixels) {
  if (!RunsAtScaleTwo("ProcessTest.AtScaleTwoTheRunsPreviewHasTwiceThePixels")) return;
  WritePhotoJpeg(Path("photo.jpg"), 1600, 1200, 5);
  ListPictures({"photo.jpg"});
  ChooseProcessOptions(false, NoAdjustOption, true);
  PreviewPaints paints;

  PressProcess();

  // Nothing was selected: the run's picture is seen while it runs, not after it.
  EXPECT_FALSE(ShownPicture(PicturePreview));
  auto painted = std::find_if(paints.shown.begin(), paints.shown.end(),
                              [](const PictureRef& p) { return p != nullptr; });
  ASSERT_NE(painted, paints.shown.end());
  PictureRef shown = *painted;
  EXPECT_EQ(shown->width, 400);
  EXPECT_EQ(shown->height, 300);
  ClickItem(PictureList, 0);
  ASSERT_TRUE(Pump());
  PictureRef selected = ShownPicture(PicturePreview);
  ASSERT_TRUE(selected);
  EXPECT_NE(selected, shown);
  EXPECT_EQ(selected->width, shown->width);
  EXPECT_EQ(selected->height, shown->height);
}

}  // namespace
