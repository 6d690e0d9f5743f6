// A JPEG wanted only smaller is decoded at a reduced scale. What Process makes of it keeps the
// sizes of the picture as stored, and looks as the exact average of the whole picture does.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "imaging/codecs.h"
#include "imaging/picture.h"
#include "process/process.h"
#include "tests/support/fixtures.h"
#include "tests/support/pictures.h"
#include "workspace/workspace.h"

namespace {

using namespace testpictures;

struct Case {
  int width, height;  // as stored
  int orientation;    // EXIF tag: 6 and 8 store the picture sideways
  int target;
  int decodedRows;  // rows of the upright picture as decoded, which tell the scale taken
};

// Every scale, each reached from both sides of where it starts to cover three times the
// target. Narrow pictures keep the test quick: only the rows choose the scale.
const Case Cases[] = {
    {6000, 4000, 1, 160, 500},  // 1/8
    {900, 3833, 1, 160, 480},   // 1/8, just
    {900, 3832, 1, 160, 958},   // 1/4: at 1/8 one row short
    {900, 1917, 1, 160, 480},   // 1/4, just
    {900, 1916, 1, 160, 958},   // 1/2
    {900, 959, 1, 160, 480},    // 1/2, just
    {900, 958, 1, 160, 958},    // whole
    {1501, 1001, 1, 160, 501},  // 1/2 of odd sides, rounded up
    {5000, 900, 6, 160, 625},   // sideways: the stored width makes the rows
    {3832, 900, 8, 160, 958},   {4000, 3000, 1, 480, 1500},  // the reduce pass
    {5184, 3888, 1, 480, 1944}, {600, 450, 1, 480, 450},     // enlarged: whole
    {640, 480, 1, 480, 480},                                 // already the size: whole
};

std::string WriteCase(const TempFolder& dir, const Case& c, const Picture& content) {
  std::string name = "IMG_" + std::to_string(c.width) + "x" + std::to_string(c.height) + "_" +
                     std::to_string(c.orientation) + ".jpg";
  EXPECT_TRUE(EncodeJpegFile(content, dir / name, 90));
  if (c.orientation != 1)
    AddJpegSegment(dir / name, 0xE1, std::string("Exif\0\0", 6) + TiffOrientation(c.orientation));
  return name;
}

// A photograph with detail at the size of a thumbnail's pixels: ripples a few output pixels
// long, which averaging keeps and which move visibly when the averaging is out of line.
Picture MakeRippledPhoto(int width, int height, int target, uint32_t seed) {
  Picture p = MakePhoto(width, height, seed);
  double wavelength = 2.5 * std::max(width, height) / target;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      double ripple = 40 * std::sin(6.2832 * (x + 0.7 * y) / wavelength);
      for (int c = 0; c < 3; ++c) {
        uint8_t& v = p.pixels[(size_t(y) * width + x) * 3 + c];
        v = uint8_t(std::clamp(v + ripple, 0.0, 255.0));
      }
    }
  return p;
}

PictureSize UprightSize(const Case& c) {
  return c.orientation >= 5 ? PictureSize{c.height, c.width} : PictureSize{c.width, c.height};
}

TEST(ShrinkOnLoad, SizesComeFromThePictureAsStoredAtEveryScale) {
  TempFolder dir;
  Workspace.albumFolder = dir.path();
  for (const Case& c : Cases) {
    std::string name = WriteCase(dir, c, MakeFlat(c.width, c.height, 90, 140, 200));
    SCOPED_TRACE(name + " to " + std::to_string(c.target));
    PictureSize upright = UprightSize(c);
    PictureRef decoded = ReadPicture(dir / name, CoverHeight(c.target)).picture;
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->height, c.decodedRows);
    EXPECT_EQ(decoded->fullWidth, upright.width);
    EXPECT_EQ(decoded->fullHeight, upright.height);

    PictureSize expected = ScaledSize(upright.width, upright.height, c.target);
    PictureRef scaled = PictureAtHeight(Workspace.albumFolder, name, c.target).picture;
    ASSERT_TRUE(scaled);
    EXPECT_EQ(scaled->width, expected.width);
    EXPECT_EQ(scaled->height, expected.height);
  }
}

TEST(ShrinkOnLoad, PicturesLookAsTheExactAverageOfTheWholePicture) {
  TempFolder dir;
  Workspace.albumFolder = dir.path();
  const Case photos[] = {
      {2600, 3840, 1, 160, 480},  // 1/8
      {2560, 1920, 1, 160, 480},  // 1/4
      {1280, 960, 1, 160, 480},   // 1/2
      {1920, 2560, 6, 160, 480},  // sideways, 1/4
      Cases[10],                  // the reduce pass, 1/2
  };
  uint32_t seed = 1;
  for (const Case& c : photos) {
    std::string name = WriteCase(dir, c, MakePhoto(c.width, c.height, seed++));
    SCOPED_TRACE(name + " to " + std::to_string(c.target));
    PictureRef fast = PictureAtHeight(Workspace.albumFolder, name, c.target).picture;
    PictureRef whole = ReadPicture(dir / name).picture;
    ASSERT_TRUE(fast && whole);
    ASSERT_EQ(whole->height, UprightSize(c).height);
    Picture exact = AreaAverage(*whole, fast->width, fast->height);
    // These score about 55; the same pictures one pixel off score about 30, mirrored 14.
    EXPECT_GE(PeakSignalToNoise(exact, *fast), 38.0);
  }
}

// Where a side is no whole number of blocks, the last block decoded covers only what is left
// of the picture, or once turned the first. Averaged as what it covers, the picture stays in
// line with the exact average; taken as a whole block, it slides by up to seven pixels.
TEST(ShrinkOnLoad, BlocksCutShortByThePictureEdgeStayInLine) {
  TempFolder dir;
  Workspace.albumFolder = dir.path();
  const Case odd[] = {
      {2603, 3847, 1, 160, 481},   // 1/8
      {2567, 1923, 1, 160, 481},   // 1/4
      {1283, 963, 1, 160, 482},    // 1/2
      {3847, 2603, 6, 160, 481},   // turned a quarter: the blocks cut short come first
      {2567, 1923, 3, 160, 481},   // turned half round: first in both directions
      {5183, 3887, 1, 480, 1944},  // the reduce pass, 1/2
  };
  uint32_t seed = 20;
  for (const Case& c : odd) {
    std::string name = WriteCase(dir, c, MakeRippledPhoto(c.width, c.height, c.target, seed++));
    SCOPED_TRACE(name + " to " + std::to_string(c.target));
    PictureRef decoded = ReadPicture(dir / name, CoverHeight(c.target)).picture;
    ASSERT_TRUE(decoded);
    ASSERT_EQ(decoded->height, c.decodedRows);
    PictureRef fast = PictureAtHeight(Workspace.albumFolder, name, c.target).picture;
    PictureRef whole = ReadPicture(dir / name).picture;
    ASSERT_TRUE(fast && whole);
    Picture exact = AreaAverage(*whole, fast->width, fast->height);
    // These score 43 to 52 dB; with the cut blocks taken whole, 32 to 38.
    EXPECT_GE(PeakSignalToNoise(exact, *fast), 40.0);
  }
}

TEST(ShrinkOnLoad, DamagedDataIsNoticedAtAReducedScaleToo) {
  TempFolder dir;
  Workspace.albumFolder = dir.path();
  ASSERT_TRUE(EncodeJpegFile(MakePhoto(2400, 1800, 7), dir / "IMG_damaged.jpg", 90));
  std::string bytes = ReadBytes(dir / "IMG_damaged.jpg");
  // Cut in the middle of its data and ended there: the lower part decodes grey.
  WriteBytes(dir / "IMG_damaged.jpg", bytes.substr(0, bytes.size() / 2) + "\xFF\xD9");
  PictureRef whole = ReadPicture(dir / "IMG_damaged.jpg").picture;
  ASSERT_TRUE(whole);
  EXPECT_TRUE(whole->damaged);
  PictureRef thumbnail = PictureAtHeight(Workspace.albumFolder, "IMG_damaged.jpg", 160).picture;
  ASSERT_TRUE(thumbnail);
  EXPECT_EQ(thumbnail->height, 160);
  EXPECT_TRUE(thumbnail->damaged);
}

}  // namespace
