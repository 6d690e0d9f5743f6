// A JPEG wanted only smaller is decoded at a reduced scale. What Process makes of it keeps the
// sizes of the picture as stored, and looks as the exact average of the whole picture does.
#include <gtest/gtest.h>

#include <string>

#include "imaging/codecs.h"
#include "imaging/picture.h"
#include "process/process.h"
#include "workspace/workspace.h"
#include "tests/support/fixtures.h"
#include "tests/support/pictures.h"

namespace {

using namespace testpictures;

struct Case {
  int width, height;  // as stored
  int orientation;    // EXIF tag: 6 and 8 store the picture sideways
  int target;
  int decodedRows;    // rows of the upright picture as decoded, which tell the scale taken
};

// Every scale, each reached from both sides of where it starts to cover twice the target.
const Case kCases[] = {
    {4000, 3000, 1, 160, 375},   // 1/8
    {3400, 2553, 1, 160, 320},   // 1/8, just
    {3400, 2552, 1, 160, 638},   // 1/4: at 1/8 one row short
    {1703, 1277, 1, 160, 320},   // 1/4, just
    {1702, 1276, 1, 160, 638},   // 1/2
    {853, 639, 1, 160, 320},     // 1/2, just
    {852, 638, 1, 160, 638},     // whole
    {1001, 667, 1, 160, 334},    // 1/2 of odd sides, rounded up
    {3000, 4000, 6, 160, 375},   // sideways: the stored width makes the rows
    {2552, 3400, 8, 160, 638},
    {4000, 3000, 1, 480, 1500},  // the reduce pass
    {5184, 3888, 1, 480, 972},
    {600, 450, 1, 480, 450},     // enlarged: whole
    {640, 480, 1, 480, 480},     // already the size: whole
};

std::string WriteCase(const TempFolder& dir, const Case& c, const Picture& content) {
  std::string name = "IMG_" + std::to_string(c.width) + "x" + std::to_string(c.height) + "_" +
                     std::to_string(c.orientation) + ".jpg";
  EXPECT_TRUE(EncodeJpegFile(content, dir / name, 90));
  if (c.orientation != 1)
    AddJpegSegment(dir / name, 0xE1, std::string("Exif\0\0", 6) + TiffOrientation(c.orientation));
  return name;
}

PictureSize UprightSize(const Case& c) {
  return c.orientation >= 5 ? PictureSize{c.height, c.width} : PictureSize{c.width, c.height};
}

TEST(ShrinkOnLoad, SizesComeFromThePictureAsStoredAtEveryScale) {
  TempFolder dir;
  Workspace.albumFolder = dir.path();
  for (const Case& c : kCases) {
    std::string name = WriteCase(dir, c, MakeFlat(c.width, c.height, 90, 140, 200));
    SCOPED_TRACE(name + " to " + std::to_string(c.target));
    PictureSize upright = UprightSize(c);
    PictureRef decoded = ReadPicture(dir / name, c.target);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->height, c.decodedRows);
    EXPECT_EQ(decoded->fullWidth, upright.width);
    EXPECT_EQ(decoded->fullHeight, upright.height);

    PictureSize expected = ScaledSize(upright.width, upright.height, c.target);
    PictureRef scaled = PictureAtHeight(name, c.target);
    ASSERT_TRUE(scaled);
    EXPECT_EQ(scaled->width, expected.width);
    EXPECT_EQ(scaled->height, expected.height);
  }
}

TEST(ShrinkOnLoad, PicturesLookAsTheExactAverageOfTheWholePicture) {
  TempFolder dir;
  Workspace.albumFolder = dir.path();
  const Case photos[] = {kCases[0], kCases[3], kCases[7], kCases[9], kCases[10]};
  uint32_t seed = 1;
  for (const Case& c : photos) {
    std::string name = WriteCase(dir, c, MakePhoto(c.width, c.height, seed++));
    SCOPED_TRACE(name + " to " + std::to_string(c.target));
    PictureRef fast = PictureAtHeight(name, c.target);
    PictureRef whole = ReadPicture(dir / name, 0);
    ASSERT_TRUE(fast && whole);
    ASSERT_EQ(whole->height, UprightSize(c).height);
    Picture exact = AreaAverage(*whole, fast->width, fast->height);
    // A picture one pixel off or mirrored scores below 25.
    EXPECT_GE(PeakSignalToNoise(exact, *fast), 38.0);
  }
}

TEST(ShrinkOnLoad, DamagedDataIsNoticedAtAReducedScaleToo) {
  TempFolder dir;
  Workspace.albumFolder = dir.path();
  ASSERT_TRUE(EncodeJpegFile(MakePhoto(2400, 1800, 7), dir / "IMG_damaged.jpg", 90));
  std::string bytes = ReadBytes(dir / "IMG_damaged.jpg");
  // Cut in the middle of its data and ended there: the lower part decodes grey.
  WriteBytes(dir / "IMG_damaged.jpg", bytes.substr(0, bytes.size() / 2) + "\xFF\xD9");
  PictureRef whole = ReadPicture(dir / "IMG_damaged.jpg", 0);
  ASSERT_TRUE(whole);
  EXPECT_TRUE(whole->damaged);
  PictureRef thumbnail = PictureAtHeight("IMG_damaged.jpg", 160);
  ASSERT_TRUE(thumbnail);
  EXPECT_EQ(thumbnail->height, 160);
  EXPECT_TRUE(thumbnail->damaged);
}

}  // namespace
