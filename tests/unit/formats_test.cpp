// Pictures as phones, cameras, scanners and the web leave them: HEIC, AVIF, WebP and TIFF,
// read by content, turned as they are meant to be shown, with their colour profile.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "imaging/codecs.h"
#include "imaging/picture.h"
#include "tests/support/fixtures.h"
#include "tests/support/formats.h"
#include "tests/support/pictures.h"

namespace {

using namespace testformats;
using testpictures::MeanAbsoluteDifference;

// Four flat quadrants, red, green, blue and white from the top left: every turn and mirror
// puts another colour into each corner, and lossy coding keeps them apart.
Picture Quadrants(int width, int height, bool alpha = false) {
  Picture p;
  if (!SizePicture(p, width, height, alpha ? 4 : 3)) return Picture();
  const uint8_t colours[4][4] = {
      {255, 0, 0, 255}, {0, 255, 0, 128}, {0, 0, 255, 255}, {255, 255, 255, 64}};
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      int q = (y < height / 2 ? 0 : 2) + (x < width / 2 ? 0 : 1);
      for (int c = 0; c < p.channels; ++c)
        p.pixels[(size_t(y) * width + x) * p.channels + c] = colours[q][c];
    }
  return p;
}

// The picture as a viewer shows it when the file says to turn it.
Picture Turned(Picture p, int orientation) {
  p.orientation = orientation;
  return TurnUpright(p) ? p : Picture();
}

// Every sample the same in a grey picture: the red channel's.
Picture Greyed(Picture p) {
  for (size_t i = 0; i < p.pixels.size(); i += 3) p.pixels[i + 1] = p.pixels[i + 2] = p.pixels[i];
  return p;
}

Picture FirstPageOnly() { return Quadrants(48, 32); }

struct FormatCase {
  const char* what;
  const char* name;
  std::function<bool(const std::string&)> write;
  Picture shown;     // what must arrive, upright
  double tolerance;  // mean difference per sample that the coding may cost
  std::vector<uint8_t> profile;
  bool browsersShow;
};

class FormatsTest : public ::testing::Test {
 protected:
  TempFolder dir;
};

TEST_F(FormatsTest, EveryFormatLoadsByContentUprightAndWithItsColourProfile) {
  const Picture stored = Quadrants(64, 48);
  const std::vector<uint8_t> p3 = MakeProfile("Display P3"), scanner = MakeProfile("Scanner");
  Extras heicPortrait;
  heicPortrait.orientation = 6;  // the file's own rotation (irot), as a phone writes a portrait
  Extras exifOnly;
  exifOnly.exifOrientation = 6;  // EXIF says turn, the file itself does not
  Extras heicBoth = heicPortrait;
  heicBoth.exifOrientation = 6;  // both, as a phone writes them: turned once, not twice
  heicBoth.profile = p3;
  Extras avifProfile;
  avifProfile.profile = p3;
  Extras webpTagged;
  webpTagged.exifOrientation = 6;
  webpTagged.profile = p3;
  Extras tiffTagged;
  tiffTagged.orientation = 8;
  tiffTagged.profile = scanner;
  TiffLayout sixteen{16, false}, grey{8, true};
  const FormatCase cases[] = {
      {"HEIC",
       "IMG_4512.HEIC",
       [&](const std::string& path) { return WriteHeifFile(stored, path, false); },
       stored,
       8,
       {},
       false},
      {"HEIC portrait with rotation, EXIF and profile", "IMG_4513.heic",
       [&](const std::string& path) { return WriteHeifFile(stored, path, false, heicBoth); },
       Turned(stored, 6), 8, p3, false},
      {"HEIC with an EXIF orientation only: shown as stored",
       "IMG_4514.HEIC",
       [&](const std::string& path) { return WriteHeifFile(stored, path, false, exifOnly); },
       stored,
       8,
       {},
       false},
      {"AVIF with a profile", "photo.avif",
       [&](const std::string& path) { return WriteHeifFile(stored, path, true, avifProfile); },
       stored, 8, p3, true},
      {"WebP with EXIF orientation and profile", "screenshot.webp",
       [&](const std::string& path) { return WriteWebpFile(stored, path, webpTagged); },
       Turned(stored, 6), 0, p3, false},  // browsers ignore the orientation of a WebP
      {"WebP with alpha",
       "sticker.webp",
       [&](const std::string& path) { return WriteWebpFile(Quadrants(64, 48, true), path); },
       Quadrants(64, 48, true),
       0,
       {},
       true},
      {"TIFF with orientation 8 and profile", "scan.tif",
       [&](const std::string& path) { return WriteTiffFile({stored}, path, tiffTagged); },
       Turned(stored, 8), 0, scanner, false},
      {"16-bit TIFF",
       "scan16.tiff",
       [&](const std::string& path) { return WriteTiffFile({stored}, path, {}, sixteen); },
       stored,
       0,
       {},
       false},
      {"grey TIFF",
       "grey.TIF",
       [&](const std::string& path) { return WriteTiffFile({stored}, path, {}, grey); },
       Greyed(stored),
       0,
       {},
       false},
      {"TIFF with alpha",
       "cutout.tif",
       [&](const std::string& path) { return WriteTiffFile({Quadrants(64, 48, true)}, path); },
       Quadrants(64, 48, true),
       1,
       {},
       false},
      {"multi-page TIFF: the first page",
       "pages.tif",
       [&](const std::string& path) {
         return WriteTiffFile({FirstPageOnly(), Turned(stored, 3), stored}, path);
       },
       FirstPageOnly(),
       0,
       {},
       false},
      {"HEIC named .jpg",
       "holiday.jpg",
       [&](const std::string& path) { return WriteHeifFile(stored, path, false); },
       stored,
       8,
       {},
       false},
      {"TIFF named .webp",
       "odd.webp",
       [&](const std::string& path) { return WriteTiffFile({stored}, path); },
       stored,
       0,
       {},
       false},
  };
  for (const FormatCase& c : cases) {
    SCOPED_TRACE(c.what);
    std::string path = dir / c.name;
    ASSERT_TRUE(c.write(path));
    PictureRef p = ReadPicture(path).picture;
    ASSERT_TRUE(p);
    EXPECT_EQ(p->width, c.shown.width);
    EXPECT_EQ(p->height, c.shown.height);
    EXPECT_EQ(p->fullWidth, c.shown.width);
    EXPECT_EQ(p->fullHeight, c.shown.height);
    EXPECT_EQ(p->channels, c.shown.channels);
    EXPECT_LE(MeanAbsoluteDifference(*p, c.shown), c.tolerance);
    EXPECT_EQ(p->colourProfile, c.profile);
    EXPECT_FALSE(p->damaged);
    EXPECT_EQ(BrowsersShowFile(path), c.browsersShow);
  }
}

TEST_F(FormatsTest, BrowsersShowJpegPngBitmapWebpAndAvifButNotHeicOrTiff) {
  ASSERT_TRUE(MakeJpeg(dir / "a.heic"));  // the content counts, not the name
  EXPECT_TRUE(BrowsersShowFile(dir / "a.heic"));
  ASSERT_TRUE(WriteHeifFile(Quadrants(16, 16), dir / "b.avif", true));
  EXPECT_TRUE(BrowsersShowFile(dir / "b.avif"));
  ASSERT_TRUE(WriteHeifFile(Quadrants(16, 16), dir / "c.heic", false));
  EXPECT_FALSE(BrowsersShowFile(dir / "c.heic"));
  ASSERT_TRUE(WriteTiffFile({Quadrants(16, 16)}, dir / "d.tif"));
  EXPECT_FALSE(BrowsersShowFile(dir / "d.tif"));
}

// A picture cut short in transfer: a file that cannot be decoded is no picture; a TIFF that
// decodes in part is marked damaged, fit to look at but not to replace its original.
TEST_F(FormatsTest, DamagedFilesAreRefusedOrMarked) {
  ASSERT_TRUE(WriteHeifFile(testpictures::MakePhoto(256, 192, 3), dir / "whole.heic", false));
  ASSERT_TRUE(WriteWebpFile(Quadrants(64, 48), dir / "whole.webp"));
  TiffLayout deflated;
  deflated.deflate = true;
  ASSERT_TRUE(
      WriteTiffFile({testpictures::MakePhoto(256, 192, 4)}, dir / "whole.tif", {}, deflated));
  std::string heic = ReadBytes(dir / "whole.heic"), webp = ReadBytes(dir / "whole.webp"),
              tiff = ReadBytes(dir / "whole.tif");
  const std::pair<const char*, std::string> refused[] = {
      {"HEIC cut short", heic.substr(0, heic.size() / 2)},
      {"HEIC header alone", heic.substr(0, 40)},
      {"WebP cut short", webp.substr(0, webp.size() / 2)},
      {"TIFF header alone", tiff.substr(0, 8)},
      {"ftyp box alone", std::string("\0\0\0\x14"
                                     "ftypheic\0\0\0\0heic",
                                     20)},
      {"RIFF WEBP alone", "RIFF\x04\0\0\0WEBP"},
  };
  for (const auto& [what, bytes] : refused) {
    SCOPED_TRACE(what);
    WriteBytes(dir / "bad.heic", bytes);
    EXPECT_FALSE(ReadPicture(dir / "bad.heic").picture);
  }
  // A TIFF with strips that fail to inflate shows the others.
  std::string broken = tiff;
  std::fill(broken.begin() + long(broken.size() / 3), broken.begin() + long(broken.size() / 2), 0);
  WriteBytes(dir / "broken.tif", broken);
  PictureRef shown = ReadPicture(dir / "broken.tif").picture;
  ASSERT_TRUE(shown);
  EXPECT_TRUE(shown->damaged);
  EXPECT_EQ(shown->height, 192);
}

void PutLittleEndian(std::string& bytes, size_t at, uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes[at + size_t(i)] = char(value >> (8 * i));
}

void PutBigEndian(std::string& bytes, size_t at, uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes[at + size_t(i)] = char(value >> (24 - 8 * i));
}

// A HEIF file as written, the size in each of its ispe boxes made width x height.
std::string WithHeifSize(std::string heif, uint32_t width, uint32_t height) {
  // At the box's type; its version and flags follow, then the size.
  size_t box = heif.find("ispe");
  if (box == std::string::npos) return "";
  for (; box != std::string::npos; box = heif.find("ispe", box + 4)) {
    PutBigEndian(heif, box + 8, width);
    PutBigEndian(heif, box + 12, height);
  }
  return heif;
}

// Sizes declared in a few bytes are refused as too large, for a whole picture and a preview
// alike, before anything is allocated for them.
TEST_F(FormatsTest, AbsurdSizesAreRefusedAsTooLargeWithoutAllocating) {
  ASSERT_TRUE(WriteTiffFile({Quadrants(16, 16)}, dir / "small.tif"));
  std::string tiff = ReadBytes(dir / "small.tif");
  // The first directory's width and height entries, as the writer orders its tags.
  size_t directory = uint8_t(tiff[4]) | uint8_t(tiff[5]) << 8 | uint8_t(tiff[6]) << 16;
  for (size_t entry = directory + 2; entry + 12 <= tiff.size(); entry += 12) {
    int tag = uint8_t(tiff[entry]) | uint8_t(tiff[entry + 1]) << 8;
    if (tag == 256 || tag == 257) {
      tiff[entry + 2] = 4;  // LONG
      PutLittleEndian(tiff, entry + 8, 100000);
    }
    if (tag > 257) break;
  }
  ASSERT_TRUE(WriteWebpFile(Quadrants(16, 16, true), dir / "small.webp"));
  std::string webp = ReadBytes(dir / "small.webp");
  ASSERT_EQ(webp.compare(12, 4, "VP8L"), 0);
  PutLittleEndian(webp, 21, 16383 | 16383 << 14 | 1 << 28);  // 16384 x 16384 with alpha
  ASSERT_TRUE(WriteHeifFile(Quadrants(16, 16), dir / "small.heic", false));
  std::string heic = ReadBytes(dir / "small.heic");
  const struct {
    const char* what;
    std::string bytes;
    PictureFault previewFault;
  } cases[] = {
      {"TIFF 100000 x 100000", tiff, PictureFault::TooLarge},
      // Scaled down as it is decoded, a preview of it is not too large; its data, made for
      // 16 x 16 pixels, then fails.
      {"WebP 16384 x 16384 with alpha", webp, PictureFault::NotAPicture},
      {"HEIC 20000 x 20000", WithHeifSize(heic, 20000, 20000), PictureFault::TooLarge},
      {"HEIC 100000 x 100000", WithHeifSize(heic, 100000, 100000), PictureFault::TooLarge},
  };
  // Refused before anything is allocated for them: the peak stays where it was.
  long before = ResidentMiB("VmRSS:");
  bool measurable = ResetPeakMemory();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_FALSE(c.bytes.empty());
    WriteBytes(dir / "huge", c.bytes);
    PictureRead read = ReadPicture(dir / "huge");
    EXPECT_FALSE(read.picture);
    EXPECT_EQ(read.fault, PictureFault::TooLarge);
    EXPECT_EQ(ReadPicture(dir / "huge", PreviewSize(40, 30)).fault, c.previewFault);
  }
  if (measurable) {
    EXPECT_LT(ResidentMiB("VmHWM:") - before, 64);
  }
}

}  // namespace
