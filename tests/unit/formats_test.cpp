// Pictures as phones, cameras, scanners and the web leave them: HEIC, AVIF, WebP and TIFF,
// read by content, turned as they are meant to be shown, with their colour profile.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <zlib.h>

#include <algorithm>
#include <cmath>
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
      {"floating-point TIFF",
       "float.tif",
       [&](const std::string& path) { return WriteFloatTiffFile(stored, path); },
       stored,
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

// A red disc on transparent green, as a sticker or a logo is often stored: the green under the
// transparent pixels is there in the file but never seen.
Picture RedDiscOnTransparentGreen(int side) {
  Picture p;
  if (!SizePicture(p, side, side, 4)) return Picture();
  double centre = side / 2.0, radius = side * 0.4;
  for (int y = 0; y < side; ++y)
    for (int x = 0; x < side; ++x) {
      bool inside = std::hypot(x + 0.5 - centre, y + 0.5 - centre) < radius;
      uint8_t* px = &p.pixels[(size_t(y) * side + x) * 4];
      const uint8_t red[4] = {255, 0, 0, 255}, hidden[4] = {0, 255, 0, 0};
      std::copy(inside ? red : hidden, (inside ? red : hidden) + 4, px);
    }
  return p;
}

// As the page shows a transparent picture: on white.
Picture OntoWhite(const Picture& p) {
  if (p.channels != 4) return p;
  Picture out;
  if (!SizePicture(out, p.width, p.height, 3)) return Picture();
  for (size_t i = 0, n = size_t(p.width) * p.height; i < n; ++i)
    for (int c = 0; c < 3; ++c)
      out.pixels[i * 3 + c] =
          uint8_t((65025 - (255 - p.pixels[i * 4 + c]) * p.pixels[i * 4 + 3]) / 255);
  return out;
}

int LargestDifference(const Picture& a, const Picture& b) {
  if (a.pixels.size() != b.pixels.size()) return 256;
  int largest = 0;
  for (size_t i = 0; i < a.pixels.size(); ++i)
    largest = std::max(largest, std::abs(int(a.pixels[i]) - int(b.pixels[i])));
  return largest;
}

// Scaled, then put on white, a transparent edge is what putting it on white first and scaling
// after gives: no ring of the colour hidden under the transparent pixels. Previews are read
// another way than whole pictures (a PNG averaged row by row), so both are checked.
TEST_F(FormatsTest, TransparentEdgesScaleAsIfBlendedOntoWhiteFirst) {
  const Picture disc = RedDiscOnTransparentGreen(300);
  const int side = 113;  // no whole number of source pixels a thumbnail pixel
  const Picture reference = AreaAverage(OntoWhite(disc), side, side);
  const std::pair<const char*, std::function<bool(const std::string&)>> files[] = {
      {"disc.png", [&](const std::string& path) { return WritePngFile(disc, path); }},
      {"disc.webp", [&](const std::string& path) { return WriteWebpFile(disc, path); }},
  };
  for (const auto& [name, write] : files) {
    SCOPED_TRACE(name);
    std::string path = dir / name;
    ASSERT_TRUE(write(path));
    PictureRef whole = ReadPicture(path, CoverHeight(side)).picture;
    ASSERT_TRUE(whole);
    PictureRef thumbnail = ScaledPicture(whole, side, side);
    PictureRef preview = ReadPicture(path, PreviewSize(side, side)).picture;
    ASSERT_TRUE(thumbnail && preview);
    EXPECT_LE(LargestDifference(OntoWhite(*thumbnail), reference), 2);
    EXPECT_LE(LargestDifference(OntoWhite(*preview), reference), 2);
  }
}

// Four flat quadrants of the given colours, 3 or 4 samples each, as Quadrants lays them out.
std::vector<uint8_t> QuadrantSamples(int width, int height, const std::vector<uint8_t>& colours) {
  size_t n = colours.size() / 4;
  std::vector<uint8_t> samples;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      size_t q = size_t((y < height / 2 ? 0 : 2) + (x < width / 2 ? 0 : 1));
      samples.insert(samples.end(), colours.begin() + long(q * n),
                     colours.begin() + long(q * n + n));
    }
  return samples;
}

// The colour at the middle of each quadrant, 3 samples each.
std::vector<uint8_t> QuadrantMiddles(const Picture& p) {
  std::vector<uint8_t> middles;
  for (int q = 0; q < 4; ++q) {
    int x = p.width / 4 + (q % 2) * p.width / 2, y = p.height / 4 + (q / 2) * p.height / 2;
    const uint8_t* px = &p.pixels[(size_t(y) * p.width + x) * p.channels];
    middles.insert(middles.end(), px, px + 3);
  }
  return middles;
}

// CMYK as Adobe's programs write it: inverted samples (255: no ink) coded as YCCK, with the
// Adobe marker that says so. Quality 100, so that flat colours come back within a level or two.
std::string AdobeCmykJpeg(const std::vector<uint8_t>& samples, int width, int height) {
  testpictures::JpegRecipe recipe;
  recipe.width = width;
  recipe.height = height;
  recipe.given = JCS_CMYK;
  recipe.stored = JCS_YCCK;
  recipe.adobe = true;
  recipe.quality = 100;
  return testpictures::MakeJpeg(recipe, [&](int x, int y) {
    auto at = samples.begin() + std::ptrdiff_t((size_t(y) * size_t(width) + size_t(x)) * 4);
    return std::vector<uint8_t>(at, at + 4);
  });
}

// The picture's pixels as a colour-managed viewer shows them, by the profile it carries.
Picture AsShown(const Picture& p) {
  if (p.colourProfile.empty()) return p;
  Picture shown = p;
  std::vector<uint8_t> srgb =
      ReferenceToSrgb(p.colourProfile, TYPE_RGB_8, p.pixels.data(), size_t(p.width) * p.height);
  if (srgb.size() != shown.pixels.size()) return Picture();
  std::copy(srgb.begin(), srgb.end(), shown.pixels.begin());
  return shown;
}

int LargestDifference(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
  if (a.size() != b.size() || a.empty()) return 256;
  int largest = 0;
  for (size_t i = 0; i < a.size(); ++i)
    largest = std::max(largest, std::abs(int(a[i]) - int(b[i])));
  return largest;
}

// A profile made here, as the bytes of an ICC file; closes it.
std::vector<uint8_t> ProfileBytes(cmsHPROFILE profile) {
  cmsUInt32Number size = 0;
  cmsSaveProfileToMem(profile, nullptr, &size);
  std::vector<uint8_t> bytes(size);
  cmsSaveProfileToMem(profile, bytes.data(), &size);
  cmsCloseProfile(profile);
  return bytes;
}

// Display P3 as a phone describes it: P3 primaries, D65 white, the sRGB curve. Made here from
// the numbers alone, as a reference independent of the tool's own.
std::vector<uint8_t> ReferenceDisplayP3() {
  cmsCIExyY white = {0.3127, 0.3290, 1};
  cmsCIExyYTRIPLE primaries = {{0.680, 0.320, 1}, {0.265, 0.690, 1}, {0.150, 0.060, 1}};
  const cmsFloat64Number srgb[5] = {2.4, 1 / 1.055, 0.055 / 1.055, 1 / 12.92, 0.04045};
  cmsToneCurve* curve = cmsBuildParametricToneCurve(nullptr, 4, srgb);
  cmsToneCurve* curves[3] = {curve, curve, curve};
  cmsHPROFILE p3 = cmsCreateRGBProfile(&white, &primaries, curves);
  cmsFreeToneCurve(curve);
  return ProfileBytes(p3);
}

// A grey profile of a linear curve, far from sRGB's: grey 128 is sRGB 188.
std::vector<uint8_t> LinearGreyProfile() {
  cmsToneCurve* linear = cmsBuildGamma(nullptr, 1.0);
  cmsHPROFILE grey = cmsCreateGrayProfile(cmsD50_xyY(), linear);
  cmsFreeToneCurve(linear);
  return ProfileBytes(grey);
}

// Colours a file declares by codes (nclx), as CMYK ink or as grey under a grey profile arrive as a
// colour-managed viewer shows them: the written picture's pixels under the profile it carries, and
// the preview's pixels as they are, within a few levels of Little CMS's own transform of the stored
// colours. Before, P3 codes were dropped and CMYK went through the plain ink formula.
TEST_F(FormatsTest, ColoursArriveAsTheFileDeclaresThem) {
  const int width = 64, height = 48;
  // Colours well inside both gamuts, where P3 and sRGB numbers differ most.
  const std::vector<uint8_t> rgb = {200, 120, 80,  0, 60,  160, 90,  0,
                                    70,  90,  180, 0, 230, 230, 230, 0};
  const std::vector<uint8_t> inks = {0, 60, 100, 0, 80, 0, 60, 20, 100, 70, 0, 0, 0, 0, 0, 128};
  Picture stored;
  ASSERT_TRUE(SizePicture(stored, width, height, 3));
  std::vector<uint8_t> rgbSamples = QuadrantSamples(width, height, rgb);
  for (size_t i = 0, j = 0; i < rgbSamples.size(); i += 4, j += 3)
    std::copy(&rgbSamples[i], &rgbSamples[i] + 3, &stored.pixels[j]);
  std::vector<uint8_t> rgbColours;
  for (size_t q = 0; q < 4; ++q) rgbColours.insert(rgbColours.end(), &rgb[q * 4], &rgb[q * 4] + 3);
  const std::vector<uint8_t> p3Shown =
      ReferenceToSrgb(ReferenceDisplayP3(), TYPE_RGB_8, rgbColours.data(), 4);
  const std::vector<uint8_t> pressShown = PressInkToSrgb(inks);
  ASSERT_EQ(pressShown.size(), 12u) << "the press profile " << PressProfilePath << " is missing";
  const std::vector<uint8_t> inkSamples = QuadrantSamples(width, height, inks);
  std::vector<uint8_t> adobe(inkSamples.size());  // Adobe's JPEGs store 255 - ink
  for (size_t i = 0; i < adobe.size(); ++i) adobe[i] = uint8_t(255 - inkSamples[i]);
  Extras p3;
  p3.nclxPrimaries = heif_color_primaries_SMPTE_EG_432_1;
  Extras linearGrey;
  linearGrey.profile = LinearGreyProfile();
  const std::vector<uint8_t> reds = {rgb[0], rgb[4], rgb[8], rgb[12]};  // a grey TIFF's samples
  const std::vector<uint8_t> greyShown =
      ReferenceToSrgb(linearGrey.profile, TYPE_GRAY_8, reds.data(), 4);
  TiffLayout grey;
  grey.grey = true;
  const struct {
    const char* name;
    std::function<bool(const std::string&)> write;
    std::vector<uint8_t> shown;
    int tolerance;  // lossy coding of flat colours
  } cases[] = {
      {"p3.avif",
       [&](const std::string& path) { return WriteHeifFile(stored, path, true, p3, 95); }, p3Shown,
       4},
      {"p3.heic",
       [&](const std::string& path) { return WriteHeifFile(stored, path, false, p3, 95); }, p3Shown,
       4},
      {"press.tif",
       [&](const std::string& path) {
         return WriteCmykTiffFile(inkSamples, width, height, path, 8, FileBytes(PressProfilePath));
       },
       pressShown, 1},
      {"no-profile.tif",
       [&](const std::string& path) {
         return WriteCmykTiffFile(inkSamples, width, height, path, 8);
       },
       pressShown, 1},
      {"sixteen.tif",
       [&](const std::string& path) {
         return WriteCmykTiffFile(inkSamples, width, height, path, 16);
       },
       pressShown, 1},
      {"linear-grey.tif",
       [&](const std::string& path) { return WriteTiffFile({stored}, path, linearGrey, grey); },
       greyShown, 1},
      {"adobe.jpg",
       [&](const std::string& path) {
         WriteBytes(path, AdobeCmykJpeg(adobe, width, height));
         return true;
       },
       pressShown, 4},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string path = dir / c.name;
    ASSERT_TRUE(c.write(path));
    PictureRef whole = ReadPicture(path).picture;
    ASSERT_TRUE(whole);
    EXPECT_LE(LargestDifference(QuadrantMiddles(AsShown(*whole)), c.shown), c.tolerance);
    PictureRef preview = ReadPicture(path, PreviewSize(width / 2, height / 2)).picture;
    ASSERT_TRUE(preview);
    EXPECT_TRUE(preview->colourProfile.empty());
    EXPECT_LE(LargestDifference(QuadrantMiddles(*preview), c.shown), c.tolerance);
  }
}

void PutLittleEndian(std::string& bytes, size_t at, uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes[at + size_t(i)] = char(value >> (8 * i));
}

uint32_t BigEndianValue(const std::string& bytes, size_t at) {
  uint32_t v = 0;
  for (int i = 0; i < 4; ++i) v = v << 8 | uint8_t(bytes[at + size_t(i)]);
  return v;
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

std::string Big16(uint32_t v) { return {char(v >> 8), char(v)}; }
std::string Big32(uint32_t v) { return Big16(v >> 16) + Big16(v & 0xFFFF); }
std::string Box(const char* type, const std::string& contents) {
  return Big32(uint32_t(8 + contents.size())) + type + contents;
}
std::string FullBox(const char* type, int version, const std::string& contents) {
  return Box(type, std::string(1, char(version)) + std::string(3, '\0') + contents);
}

// A grid picture of rows x columns tiles, every tile an item of its own whose data is the one
// coded picture of `single` (a HEIC of one 64 x 64 picture): a few kilobytes that declare as
// many tiles as one likes.
std::string TiledHeif(const std::string& single, int rows, int columns) {
  size_t hvcC = single.find("hvcC") - 4, mdat = single.find("mdat") - 4;
  std::string config = single.substr(hvcC, size_t(BigEndianValue(single, hvcC)));
  std::string data = single.substr(mdat + 8, size_t(BigEndianValue(single, mdat)) - 8);
  uint32_t tiles = uint32_t(rows * columns), width = uint32_t(columns * 64),
           height = uint32_t(rows * 64);
  std::string infe = FullBox("infe", 2, Big16(1) + Big16(0) + "grid" + '\0');
  std::string refs = Big16(1) + Big16(tiles), locations, associations;
  for (uint32_t id = 2; id <= tiles + 1; ++id) {
    infe += FullBox("infe", 2, Big16(id) + Big16(0) + "hvc1" + '\0');
    refs += Big16(id);
    associations += Big16(id) + "\x02\x81\x02";  // the coding's configuration, the tile size
  }
  std::string ftyp = Box("ftyp", std::string("heic") + Big32(0) + "mif1heic");
  auto meta = [&](uint32_t dataAt) {
    std::string iloc = std::string("\x44\0", 2) + Big16(tiles + 1) + Big16(1) + Big16(1) +
                       Big16(0) + Big16(1) + Big32(0) + Big32(8);  // the grid, in idat
    for (uint32_t id = 2; id <= tiles + 1; ++id)
      iloc +=
          Big16(id) + Big16(0) + Big16(0) + Big16(1) + Big32(dataAt) + Big32(uint32_t(data.size()));
    std::string grid =
        std::string(2, '\0') + char(rows - 1) + char(columns - 1) + Big16(width) + Big16(height);
    std::string properties = config + FullBox("ispe", 0, Big32(64) + Big32(64)) +
                             FullBox("ispe", 0, Big32(width) + Big32(height));
    std::string ipma = Big32(tiles + 1) + Big16(1) + "\x01\x83" + associations;
    return FullBox("meta", 0,
                   FullBox("hdlr", 0, Big32(0) + "pict" + std::string(13, '\0')) +
                       FullBox("pitm", 0, Big16(1)) + FullBox("iinf", 0, Big16(tiles + 1) + infe) +
                       FullBox("iloc", 1, iloc) + Box("idat", grid) +
                       FullBox("iref", 0, Box("dimg", refs)) +
                       Box("iprp", Box("ipco", properties) + FullBox("ipma", 0, ipma)));
  };
  uint32_t dataAt = uint32_t(ftyp.size() + meta(0).size() + 8);
  return ftyp + meta(dataAt) + Box("mdat", data);
}

// A grid of a phone's tile count reads; one of thousands of tiles, which libheif would take
// seconds to parse, is no picture, refused before it is parsed.
TEST_F(FormatsTest, HeifOfTooManyTilesIsNoPicture) {
  ASSERT_TRUE(WriteHeifFile(Quadrants(64, 64), dir / "tile.heic", false));
  const std::string single = ReadBytes(dir / "tile.heic");
  const struct {
    int rows, columns;
    bool picture;
  } cases[] = {{2, 2, true}, {6, 8, true}, {60, 60, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.rows) + " x " + std::to_string(c.columns));
    WriteBytes(dir / "grid.heic", TiledHeif(single, c.rows, c.columns));
    PictureRead read = ReadPicture(dir / "grid.heic");
    ASSERT_EQ(bool(read.picture), c.picture);
    if (read.picture) {
      EXPECT_EQ(read.picture->width, c.columns * 64);
      EXPECT_EQ(read.picture->height, c.rows * 64);
    } else {
      EXPECT_EQ(read.fault, PictureFault::NotAPicture);
    }
  }
}

// A TIFF of one deflated strip of RGB, its entries written by hand: `coded` holds the strip.
std::string OneStripTiff(uint32_t width, uint32_t height, const std::string& coded) {
  auto little = [](uint32_t v, int bytes) {
    std::string b;
    for (int i = 0; i < bytes; ++i) b += char(v >> (8 * i));
    return b;
  };
  const uint32_t entries[][3] = {{256, 4, width}, {257, 4, height}, {258, 3, 8}, {259, 3, 8},
                                 {262, 3, 2},     {273, 4, 0},      {277, 3, 3}, {278, 4, height},
                                 {279, 4, 0},     {284, 3, 1}};
  uint32_t count = sizeof entries / sizeof entries[0], dataAt = 8 + 2 + count * 12 + 4;
  std::string tiff = std::string("II*\0", 4) + little(8, 4) + little(count, 2);
  for (const auto& e : entries) {
    uint32_t value = e[0] == 273 ? dataAt : e[0] == 279 ? uint32_t(coded.size()) : e[2];
    tiff += little(e[0], 2) + little(e[1], 2) + little(1, 4) + little(value, 4);
  }
  return tiff + little(0, 4) + coded;
}

std::string Deflated(const std::string& bytes) {
  uLongf size = compressBound(uLong(bytes.size()));
  std::string out(size, '\0');
  compress(reinterpret_cast<Bytef*>(&out[0]), &size, reinterpret_cast<const Bytef*>(bytes.data()),
           uLong(bytes.size()));
  out.resize(size);
  return out;
}

// A few hundred bytes that declare a quarter of a gigapixel are no picture: the page would be
// made of nothing and then averaged, for seconds. A page of one flat colour, which deflate
// shrinks a thousandfold, is read.
TEST_F(FormatsTest, TiffWhoseDataCannotFillItsPageIsNoPicture) {
  const std::string flat(size_t(1200) * 1200 * 3, char(90));
  const struct {
    const char* what;
    std::string bytes;
    bool picture;
  } cases[] = {
      {"flat 1200 x 1200, deflated", OneStripTiff(1200, 1200, Deflated(flat)), true},
      {"16000 x 16000 from a few bytes", OneStripTiff(16000, 16000, Deflated(std::string(300, 0))),
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    WriteBytes(dir / "page.tif", c.bytes);
    for (PictureWanted wanted : {WholePicture(), PreviewSize(200, 150)}) {
      PictureRead read = ReadPicture(dir / "page.tif", wanted);
      ASSERT_EQ(bool(read.picture), c.picture);
      if (c.picture) {
        EXPECT_EQ(read.fault, PictureFault::None);
      } else {
        EXPECT_EQ(read.fault, PictureFault::NotAPicture);
      }
    }
  }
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
      // With alpha a preview is decoded whole too, so it is as large.
      {"WebP 16384 x 16384 with alpha", webp, PictureFault::TooLarge},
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
