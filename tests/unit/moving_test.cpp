// Videos, GIFs and JPEG XL files as phones and the web leave them: one still of a video, upright
// by its display matrix and in the colours it declares; a GIF's first frame; a JPEG XL picture
// upright with its colour profile. Files cut short give no picture.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "imaging/codecs.h"
#include "imaging/picture.h"
#include "tests/support/fixtures.h"
#include "tests/support/formats.h"
#include "tests/support/moving.h"
#include "tests/support/pictures.h"

namespace {

using namespace testmoving;
using testformats::FileBytes;
using testpictures::MakeFlat;
using testpictures::MeanAbsoluteDifference;

// Red, green, blue and light grey quadrants from the top left, in middle tones: every turn and
// mirror puts another colour into each corner, and a wrong colour matrix or range shifts each.
Picture Quadrants(int width, int height) {
  Picture p;
  if (!SizePicture(p, width, height, 3)) return Picture();
  const uint8_t colours[4][3] = {{200, 40, 40}, {40, 200, 40}, {40, 40, 200}, {220, 220, 220}};
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      int q = (y < height / 2 ? 0 : 2) + (x < width / 2 ? 0 : 1);
      for (int c = 0; c < 3; ++c) p.pixels[(size_t(y) * width + x) * 3 + c] = colours[q][c];
    }
  return p;
}

Picture Turned(Picture p, int orientation) {
  p.orientation = orientation;
  return TurnUpright(p) ? p : Picture();
}

// One second of grey, then one of quadrants, ten frames a second: the still taken at 1 s shows
// the quadrants, one taken from the start would be grey.
std::vector<Picture> GreyThenQuadrants() {
  std::vector<Picture> frames(10, MakeFlat(64, 32, 128, 128, 128));
  frames.insert(frames.end(), 10, Quadrants(64, 32));
  return frames;
}

// Half a second that starts with quadrants: a clip this short shows its first frame.
std::vector<Picture> ShortClip() {
  std::vector<Picture> frames(1, Quadrants(64, 32));
  frames.insert(frames.end(), 4, MakeFlat(64, 32, 128, 128, 128));
  return frames;
}

const char* const AdobeRgbProfile = "/usr/share/color/icc/compatibleWithAdobeRGB1998.icc";

// The first frame of the GIF below on its canvas, 4 pixels wider and higher: transparent where
// the frame does not reach and where it shows its transparent red.
Picture OffsetFrameOnCanvas() {
  Picture frame = Quadrants(32, 16), p;
  if (!SizePicture(p, 36, 20, 4)) return Picture();
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 36; ++x) {
      uint8_t* px = &p.pixels[(size_t(y) * 36 + x) * 4];
      px[0] = px[1] = px[2] = px[3] = 0;
      if (x < 4 || y < 4) continue;
      const uint8_t* from = &frame.pixels[(size_t(y - 4) * 32 + (x - 4)) * 3];
      if (from[0] == 200 && from[1] == 40 && from[2] == 40) continue;
      px[0] = from[0], px[1] = from[1], px[2] = from[2], px[3] = 255;
    }
  return p;
}

struct MovingCase {
  const char* what;
  const char* name;
  std::function<bool(const std::string&)> write;
  Picture shown;     // what must arrive, upright
  double tolerance;  // mean difference per sample that the coding may cost; a colour matrix
                     // or range misread costs a video twice that
  bool moving;       // a video or an animated GIF: never rewritten
  bool browsersShow;
  std::vector<uint8_t> profile;
};

class MovingTest : public ::testing::Test {
 protected:
  TempFolder dir;
};

TEST_F(MovingTest, EveryKindGivesItsStillUprightInItsColours) {
  const Picture quadrants = Quadrants(64, 32);
  const std::string x264 = "-c:v libx264 -g 10 -pix_fmt yuv420p";
  GifStyle interlacedOffset;
  interlacedOffset.interlaced = true;
  interlacedOffset.transparent = 0xC82828;  // the red quadrant
  interlacedOffset.left = interlacedOffset.top = 4;
  const std::vector<uint8_t> adobe = FileBytes(AdobeRgbProfile);
  ASSERT_FALSE(adobe.empty());
  const MovingCase cases[] = {
      {"MP4 of a phone held upright: stored sideways, turned by its display matrix",
       "VID_0001.mp4",
       [&](const std::string& p) {
         return WriteVideoFile(GreyThenQuadrants(), 10, p, x264) && TurnVideoClockwise(p);
       },
       Turned(quadrants, 6),
       5,
       true,
       true,
       {}},
      {"MOV in MPEG-4 part 2",
       "IMG_0002.MOV",
       [&](const std::string& p) {
         return WriteVideoFile(GreyThenQuadrants(), 10, p, "-c:v mpeg4 -q:v 2 -g 10");
       },
       quadrants,
       5,
       true,
       true,
       {}},
      {"3GP",
       "clip.3gp",
       [&](const std::string& p) { return WriteVideoFile(GreyThenQuadrants(), 10, p, x264); },
       quadrants,
       5,
       true,
       true,
       {}},
      {"WebM in VP9",
       "screen.webm",
       [&](const std::string& p) {
         return WriteVideoFile(GreyThenQuadrants(), 10, p,
                               "-c:v libvpx-vp9 -g 10 -deadline realtime -b:v 1M -pix_fmt yuv420p");
       },
       quadrants,
       5,
       true,
       true,
       {}},
      {"Matroska declaring BT.709",
       "hd.mkv",
       [&](const std::string& p) {
         return WriteVideoFile(GreyThenQuadrants(), 10, p,
                               x264 + " -vf scale=out_color_matrix=bt709 -colorspace bt709");
       },
       quadrants,
       5,
       true,
       true,
       {}},
      {"MP4 in full range",
       "full.mp4",
       [&](const std::string& p) {
         return WriteVideoFile(GreyThenQuadrants(), 10, p,
                               "-c:v libx264 -g 10 -vf scale=out_range=full -pix_fmt yuvj420p "
                               "-color_range pc");
       },
       quadrants,
       5,
       true,
       true,
       {}},
      {"a clip of half a second: its first frame",
       "short.m4v",
       [&](const std::string& p) { return WriteVideoFile(ShortClip(), 10, p, x264 + " -f mp4"); },
       quadrants,
       5,
       true,
       true,
       {}},
      {"still GIF",
       "logo.gif",
       [&](const std::string& p) { return WriteGifFile({quadrants}, p); },
       quadrants,
       0,
       false,
       true,
       {}},
      {"animated GIF: its first frame",
       "party.GIF",
       [&](const std::string& p) {
         return WriteGifFile({quadrants, MakeFlat(64, 32, 128, 128, 128)}, p);
       },
       quadrants,
       0,
       true,
       true,
       {}},
      {"interlaced GIF with a transparent colour, placed inside its canvas",
       "sticker.gif",
       [&](const std::string& p) { return WriteGifFile({Quadrants(32, 16)}, p, interlacedOffset); },
       OffsetFrameOnCanvas(),
       0,
       false,
       true,
       {}},
      {"JPEG XL turned by its orientation, with a profile", "camera.jxl",
       [&](const std::string& p) { return WriteJxlFile(quadrants, p, 6, adobe); },
       Turned(quadrants, 6), 0, false, false, adobe},
      {"JPEG XL named .jpg",
       "sent.jpg",
       [&](const std::string& p) { return WriteJxlFile(quadrants, p); },
       quadrants,
       0,
       false,
       false,
       {}},
  };
  for (const MovingCase& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string path = dir / c.name;
    ASSERT_TRUE(c.write(path));
    PictureRead read = ReadPicture(path);
    ASSERT_TRUE(read.picture);
    const Picture& p = *read.picture;
    EXPECT_EQ(read.fault, PictureFault::None);
    EXPECT_EQ(p.width, c.shown.width);
    EXPECT_EQ(p.height, c.shown.height);
    EXPECT_EQ(p.channels, c.shown.channels);
    EXPECT_LE(MeanAbsoluteDifference(p, c.shown), c.tolerance);
    EXPECT_EQ(IsMovingPicture(path), c.moving);
    EXPECT_EQ(BrowsersShowFile(path), c.browsersShow);
    if (!c.profile.empty()) {
      EXPECT_EQ(p.colourProfile, c.profile);
    }
    // What the picture list's preview reads: the same still at the view's size.
    PictureRef preview = ReadPicture(path, PreviewSize(40, 30)).picture;
    ASSERT_TRUE(preview);
    EXPECT_EQ(preview->width, 40);
    EXPECT_EQ(preview->height, 30);
  }
}

// A file cut short in transfer: a video without its index, a JPEG XL without its end is no
// picture; a GIF whose data ends early shows what it holds, marked damaged.
TEST_F(MovingTest, FilesCutShortAreRefusedOrMarkedDamaged) {
  const Picture photo = testpictures::MakePhoto(64, 48, 7);
  ASSERT_TRUE(WriteVideoFile(GreyThenQuadrants(), 10, dir / "whole.mp4",
                             "-c:v libx264 -g 10 -pix_fmt yuv420p"));
  ASSERT_TRUE(WriteJxlFile(photo, dir / "whole.jxl"));
  std::vector<Picture> noisy;
  for (uint32_t seed = 1; seed <= 2; ++seed) {
    Picture p = testpictures::MakePhoto(64, 48, seed);
    for (uint8_t& v : p.pixels) v &= 0xC0;  // few enough colours for one palette
    noisy.push_back(p);
  }
  ASSERT_TRUE(WriteGifFile(noisy, dir / "whole.gif"));
  struct Cut {
    const char* name;
    PictureFault fault;
  } cuts[] = {{"whole.mp4", PictureFault::NotAPicture},
              {"whole.jxl", PictureFault::NotAPicture},
              {"whole.gif", PictureFault::Damaged}};
  for (const Cut& c : cuts) {
    SCOPED_TRACE(c.name);
    std::string bytes = ReadBytes(dir / c.name);
    std::string half = std::string("half-") + c.name;
    // A GIF is cut inside its first frame, the others in the middle.
    size_t keep = std::string(c.name) == "whole.gif" ? 900 : bytes.size() / 2;
    ASSERT_LT(keep, bytes.size());
    WriteBytes(dir / half, bytes.substr(0, keep));
    PictureRead read = ReadPicture(dir / half);
    EXPECT_EQ(read.fault, c.fault);
    EXPECT_EQ(bool(read.picture), c.fault == PictureFault::Damaged);
    if (read.picture) {
      EXPECT_TRUE(read.picture->damaged);
    }
  }
}

// A video whose sample entry declares a frame of 16,000 x 16,000 (256 megapixels, several GiB
// for the decoder's frames) is refused before a byte of it is decoded.
TEST_F(MovingTest, AFrameBeyondTheMemoryBudgetIsRefused) {
  ASSERT_TRUE(WriteVideoFile(GreyThenQuadrants(), 10, dir / "huge.mp4",
                             "-c:v libx264 -g 10 -pix_fmt yuv420p"));
  std::string bytes = ReadBytes(dir / "huge.mp4");
  size_t entry = bytes.find("avc1", bytes.find("stsd"));  // not the brand in the file type box
  ASSERT_LT(entry + 32, bytes.size());
  bytes.replace(entry + 28, 4, std::string("\x3E\x80\x3E\x80", 4));  // width, height
  WriteBytes(dir / "huge.mp4", bytes);
  PictureRead read = ReadPicture(dir / "huge.mp4");
  EXPECT_EQ(read.fault, PictureFault::TooLarge);
  EXPECT_FALSE(read.picture);
}

TEST_F(MovingTest, RunningTimeIsReadFromVideosAlone) {
  ASSERT_TRUE(WriteVideoFile(GreyThenQuadrants(), 10, dir / "two.mov",
                             "-c:v libx264 -g 10 -pix_fmt yuv420p"));
  EXPECT_NEAR(MovieSeconds(dir / "two.mov"), 2.0, 0.15);
  ASSERT_TRUE(MakeJpeg(dir / "photo.mov"));
  EXPECT_LT(MovieSeconds(dir / "photo.mov"), 0);
  EXPECT_LT(MovieSeconds(dir / "none.mov"), 0);
}

}  // namespace
