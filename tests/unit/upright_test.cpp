// Pictures stored sideways with an EXIF orientation tag are handled as they are shown, and an
// embedded colour profile travels into what Process writes while no other metadata does.
#include <zlib.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include "app/startup.h"
#include "imaging/codecs.h"
#include "imaging/exif.h"
#include "imaging/picture.h"
#include "process/workers.h"
#include "samples/picture_files.h"
#include "tests/support/album.h"
#include "tests/support/fixtures.h"
#include "tests/support/pictures.h"
#include "ui/commands.h"
#include "ui/lists.h"

namespace {

using Bytes = std::string;

int Orientation(const Bytes& b) {
  return ExifOrientation(reinterpret_cast<const uint8_t*>(b.data()), b.size());
}

// A PNG file with one more chunk right after its header chunk, or after its pixels, just
// before the end chunk.
void AddPngChunk(const std::string& path, const char* type, const Bytes& data,
                 bool afterPixels = false) {
  Bytes file = ReadBytes(path);
  Bytes body = type + data;
  uLong crc = crc32(0, reinterpret_cast<const Bytef*>(body.data()), uInt(body.size()));
  auto be32 = [](uint32_t v) { return Bytes{char(v >> 24), char(v >> 16), char(v >> 8), char(v)}; };
  file.insert(afterPixels ? file.size() - 12 : 33,
              be32(uint32_t(data.size())) + body + be32(uint32_t(crc)));
  WriteBytes(path, file);
}

// A small but well-formed ICC display profile for RGB data, as a phone embeds one. Its tail
// is varied enough not to shrink much in an iCCP chunk: libpng ignores very short chunks.
Bytes RgbProfile(const char* space = "RGB ") {
  Bytes p(132 + 256, '\0');
  uint32_t noise = 12345;
  for (size_t i = 132; i < p.size(); i++) p[i] = char((noise = noise * 1103515245 + 12345) >> 16);
  auto be32 = [&](size_t at, uint32_t v) {
    for (int i = 0; i < 4; i++) p[at + i] = char(v >> (24 - 8 * i));
  };
  be32(0, uint32_t(p.size()));
  be32(8, 0x04300000);
  std::memcpy(&p[12], "mntr", 4);
  std::memcpy(&p[16], space, 4);
  std::memcpy(&p[20], "XYZ ", 4);
  std::memcpy(&p[36], "acsp", 4);
  be32(68, 0x0000F6D6), be32(72, 0x00010000), be32(76, 0x0000D32D);  // D50
  return p;
}

Bytes JpegIccSegment(const Bytes& profile) { return Bytes("ICC_PROFILE\0\1\1", 14) + profile; }

Bytes PngIccChunk(const Bytes& profile) {
  uLongf length = compressBound(uLong(profile.size()));
  Bytes packed(length, '\0');
  compress(reinterpret_cast<Bytef*>(&packed[0]), &length,
           reinterpret_cast<const Bytef*>(profile.data()), uLong(profile.size()));
  return Bytes("Display P3\0\0", 12) + packed.substr(0, length);
}

// AddressSanitizer's allocator and shadow memory make resident sizes say nothing about the
// tool's own use.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool MemoryMeasurable = false;
#else
constexpr bool MemoryMeasurable = true;
#endif

// Where the upright picture's pixel (x, y) lies in a picture of w x h as stored.
std::pair<int, int> StoredPixel(int orientation, int x, int y, int w, int h) {
  switch (orientation) {
    case 2:
      return {w - 1 - x, y};
    case 3:
      return {w - 1 - x, h - 1 - y};
    case 4:
      return {x, h - 1 - y};
    case 5:
      return {y, x};
    case 6:
      return {y, h - 1 - x};
    case 7:
      return {w - 1 - y, h - 1 - x};
    case 8:
      return {w - 1 - y, x};
    default:
      return {x, y};
  }
}

// The picture turned pixel by pixel, as the orientation says.
Picture TurnedBy(const Picture& stored, int orientation) {
  bool sideways = orientation >= 5;
  Picture p;
  if (!SizePicture(p, sideways ? stored.height : stored.width,
                   sideways ? stored.width : stored.height, stored.channels))
    return Picture();
  size_t n = size_t(stored.channels);
  for (int y = 0; y < p.height; ++y)
    for (int x = 0; x < p.width; ++x) {
      auto [sx, sy] = StoredPixel(orientation, x, y, stored.width, stored.height);
      for (size_t c = 0; c < n; ++c)
        p.pixels[(size_t(y) * p.width + x) * n + c] =
            stored.pixels[(size_t(sy) * stored.width + sx) * n + c];
    }
  return p;
}

int LargestDifference(const Picture& a, const Picture& b) {
  if (a.width != b.width || a.height != b.height || a.pixels.size() != b.pixels.size()) return 256;
  int largest = 0;
  for (size_t i = 0; i < a.pixels.size(); ++i)
    largest = std::max(largest, std::abs(int(a.pixels[i]) - int(b.pixels[i])));
  return largest;
}

enum Colour { Red, Green, Blue, White };
const int QuadrantColours[4][3] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 255}};

// 32 x 16, stored with red at the top left, green top right, blue bottom left, white bottom
// right: every turn and mirror puts another colour in each corner.
Picture Quadrants(int width = 32, int height = 16) {
  Picture p;
  if (!SizePicture(p, width, height, 3)) return Picture();
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      int q = (y < height / 2 ? 0 : 2) + (x < width / 2 ? 0 : 1);
      for (int k = 0; k < 3; k++)
        p.pixels[(size_t(y) * width + x) * 3 + k] = uint8_t(QuadrantColours[q][k]);
    }
  return p;
}

bool IsColour(const Picture& p, int x, int y, Colour c) {
  const uint8_t* px = &p.pixels[(size_t(y) * p.width + x) * p.channels];
  for (int k = 0; k < 3; k++)
    if (std::abs(int(px[k]) - QuadrantColours[c][k]) > 60) return false;
  return true;
}

// The colours at the four corners, read a little inside: top left, top right, bottom left,
// bottom right.
void ExpectCorners(const Picture& p, const Colour (&corners)[4]) {
  int right = p.width - 1 - p.width / 8, bottom = p.height - 1 - p.height / 8;
  int left = p.width / 8, top = p.height / 8;
  EXPECT_TRUE(IsColour(p, left, top, corners[0])) << "top left";
  EXPECT_TRUE(IsColour(p, right, top, corners[1])) << "top right";
  EXPECT_TRUE(IsColour(p, left, bottom, corners[2])) << "bottom left";
  EXPECT_TRUE(IsColour(p, right, bottom, corners[3])) << "bottom right";
}

struct Turn {
  int orientation, width, height;
  Colour corners[4];
};
const Turn Turns[] = {
    {1, 32, 16, {Red, Green, Blue, White}}, {2, 32, 16, {Green, Red, White, Blue}},
    {3, 32, 16, {White, Blue, Green, Red}}, {4, 32, 16, {Blue, White, Red, Green}},
    {5, 16, 32, {Red, Blue, Green, White}}, {6, 16, 32, {Blue, Red, White, Green}},
    {7, 16, 32, {White, Green, Blue, Red}}, {8, 16, 32, {Green, White, Red, Blue}},
};

TEST(ExifOrientation, TheTagIsReadOnlyFromASoundBlock) {
  for (int v = 1; v <= 8; v++) {
    EXPECT_EQ(Orientation(TiffOrientation(v, true)), v);
    EXPECT_EQ(Orientation(TiffOrientation(v, false)), v);
  }
  Bytes sound = TiffOrientation(6);
  Bytes countBeyondBlock = sound, directoryBeyondBlock = sound, notTiff = sound;
  countBeyondBlock[8] = 9;  // nine entries claimed, two present
  directoryBeyondBlock[4] = 120;
  notTiff[2] = 43;
  struct Case {
    const char* what;
    Bytes block;
  } lying[] = {
      {"value 0", TiffOrientation(0)},
      {"value 9", TiffOrientation(9)},
      {"value 65535", TiffOrientation(0xFFFF)},
      {"stored as LONG", TiffOrientation(6, true, 4)},
      {"two values", TiffOrientation(6, true, 3, 2)},
      {"count beyond block", countBeyondBlock},
      {"directory beyond block", directoryBeyondBlock},
      {"not TIFF", notTiff},
      {"mixed byte order", "IM" + sound.substr(2)},
      {"empty", ""},
      {"text", "no EXIF here at all, just words"},
  };
  for (const Case& c : lying) EXPECT_EQ(Orientation(c.block), 1) << c.what;
  // Cut anywhere short of the tag's value, the block counts as untagged.
  for (size_t n = 0; n < 32; n++) EXPECT_EQ(Orientation(sound.substr(0, n)), 1) << n;
  EXPECT_EQ(ExifOrientation(nullptr, 100), 1);
}

class UprightTest : public AlbumTest {};

TEST_F(UprightTest, EveryOrientationOfJpegAndPngLoadsUpright) {
  for (const Turn& t : Turns) {
    SCOPED_TRACE("orientation " + std::to_string(t.orientation));
    std::string jpeg = Path("turn" + std::to_string(t.orientation) + ".jpg");
    std::string png = Path("turn" + std::to_string(t.orientation) + ".png");
    ASSERT_TRUE(EncodeJpegFile(Quadrants(), jpeg, 95));
    AddJpegSegment(jpeg, 0xE1,
                   Bytes("Exif\0\0", 6) + TiffOrientation(t.orientation, t.orientation % 2));
    ASSERT_TRUE(WritePngFile(Quadrants(), png));
    AddPngChunk(png, "eXIf", TiffOrientation(t.orientation, t.orientation % 2 == 0));
    // The tag may also follow the pixels: the picture is then turned once it is read.
    std::string late = Path("late" + std::to_string(t.orientation) + ".png");
    ASSERT_TRUE(WritePngFile(Quadrants(), late));
    AddPngChunk(late, "eXIf", TiffOrientation(t.orientation), true);
    // What Process reads of a JPEG's head before deciding whether to decode it at all.
    JpegLayout layout = ReadJpegLayout(jpeg);
    EXPECT_TRUE(layout.jpeg);
    EXPECT_EQ(layout.width, t.width);
    EXPECT_EQ(layout.height, t.height);
    EXPECT_EQ(layout.upright, t.orientation == 1);
    EXPECT_FALSE(ReadJpegLayout(png).jpeg);
    // A large block in front (an XMP packet) puts the tag and the frame beyond the usual head.
    std::string packed = Path("packed" + std::to_string(t.orientation) + ".jpg");
    ASSERT_TRUE(EncodeJpegFile(Quadrants(), packed, 95));
    AddJpegSegment(packed, 0xE1,
                   Bytes("Exif\0\0", 6) + TiffOrientation(t.orientation, t.orientation % 2));
    AddJpegSegment(packed, 0xE1, "http://ns.adobe.com/xap/1.0/" + std::string(40000, ' '));
    JpegLayout far = ReadJpegLayout(packed);
    EXPECT_TRUE(far.jpeg);
    EXPECT_EQ(far.height, t.height);
    EXPECT_EQ(far.upright, t.orientation == 1);
    for (const std::string& path : {jpeg, png, late}) {
      SCOPED_TRACE(path);
      PictureRef p = ReadPicture(path).picture;
      ASSERT_TRUE(p);
      EXPECT_EQ(p->width, t.width);
      EXPECT_EQ(p->height, t.height);
      ExpectCorners(*p, t.corners);
    }
  }
}

// Pixel for pixel what the stored picture turned would be, at every scale a JPEG is decoded
// at, and for a PNG's tag before or after pixels that come in rows or in interlaced passes.
TEST_F(UprightTest, TurnedPicturesHoldExactlyTheStoredPixelsTurned) {
  const Picture stored = testpictures::MakePhoto(333, 221, 9);  // no side a whole number of blocks
  ASSERT_TRUE(EncodeJpegFile(stored, Path("stored.jpg"), 92));
  ASSERT_TRUE(WritePngFile(stored, Path("stored.png")));
  ASSERT_TRUE(WritePngFile(stored, Path("interlaced.png"), true));
  // Cover heights that take each scale, whether the rows or the columns as stored are upright.
  const struct { int cover, block; } scales[] = {{0, 1}, {30, 2}, {15, 4}, {1, 8}};
  for (int o = 1; o <= 8; ++o) {
    SCOPED_TRACE("orientation " + std::to_string(o));
    bool sideways = o >= 5;
    Bytes tag = TiffOrientation(o);
    WriteBytes(Path("turned.jpg"), ReadBytes(Path("stored.jpg")));
    AddJpegSegment(Path("turned.jpg"), 0xE1, Bytes("Exif\0\0", 6) + tag);
    for (const auto& scale : scales) {
      SCOPED_TRACE("block " + std::to_string(scale.block));
      PictureRef plain = ReadPicture(Path("stored.jpg"), CoverHeight(scale.cover)).picture;
      PictureRef turned = ReadPicture(Path("turned.jpg"), CoverHeight(scale.cover)).picture;
      ASSERT_TRUE(plain && turned);
      ASSERT_EQ(turned->block, scale.block);
      EXPECT_TRUE(turned->pixels == TurnedBy(*plain, o).pixels);
      EXPECT_EQ(turned->fullWidth, sideways ? 221 : 333);
      EXPECT_EQ(turned->fullHeight, sideways ? 333 : 221);
      // Averaging the turned picture is turning the averaged one, blocks cut short by the
      // picture's edge included; only the rounding of weights counted from the other end may
      // differ.
      PictureRef small = ScaledPicture(turned, 57, 41);
      PictureRef plainSmall = ScaledPicture(plain, sideways ? 41 : 57, sideways ? 57 : 41);
      EXPECT_LE(LargestDifference(*small, TurnedBy(*plainSmall, o)), 1);
    }
    for (const char* png : {"stored.png", "interlaced.png"})
      for (bool afterPixels : {false, true}) {
        SCOPED_TRACE(std::string(png) + (afterPixels ? ", tag after the pixels" : ""));
        WriteBytes(Path("turned.png"), ReadBytes(Path(png)));
        AddPngChunk(Path("turned.png"), "eXIf", tag, afterPixels);
        PictureRef turned = ReadPicture(Path("turned.png")).picture;
        ASSERT_TRUE(turned);
        EXPECT_TRUE(turned->pixels == TurnedBy(stored, o).pixels);
      }
  }
}

// A phone's portrait picture, read and scaled for its thumbnail: the upright pixels are made
// where the stored ones would be, never beside them.
TEST_F(UprightTest, TurningAPictureTakesNoSecondCopyOfIt) {
  if (!MemoryMeasurable) GTEST_SKIP() << "memory is not measurable under AddressSanitizer";
  {
    // 36 MB of pixels: more than the allocator ever serves from memory freed before, so every
    // copy costs fresh pages.
    Picture photo = testpictures::MakeFlat(4000, 3000, 90, 120, 200);
    for (const char* name : {"before.png", "after.png"})
      ASSERT_TRUE(WritePngFile(photo, Path(name)));
    AddPngChunk(Path("before.png"), "eXIf", TiffOrientation(6));
    AddPngChunk(Path("after.png"), "eXIf", TiffOrientation(6), true);
    ASSERT_TRUE(EncodeJpegFile(photo, Path("phone.jpg"), 90));
    AddJpegSegment(Path("phone.jpg"), 0xE1, Bytes("Exif\0\0", 6) + TiffOrientation(6));
  }
  const long copyMiB = (4000L * 3000 * 3) >> 20;
  long baseline = RunInChild([] { return true; }).peakMiB;
  for (const char* name : {"before.png", "after.png", "phone.jpg"}) {
    SCOPED_TRACE(name);
    ChildRun run = RunInChild([&] {
      PictureRef upright = ReadPicture(Path(name)).picture;
      PictureRef thumbnail = ScaledPicture(upright, 120, 160);
      return upright && upright->width == 3000 && thumbnail && thumbnail->height == 160;
    });
    EXPECT_TRUE(run.succeeded);
    EXPECT_LT(run.peakMiB - baseline, copyMiB * 3 / 2) << "MiB; one copy is " << copyMiB;
  }
}

// Two large portrait pictures through Process on two workers: while one is in memory the
// other waits, so the run needs what one of them needs, not twice that.
TEST_F(UprightTest, ProcessHoldsOneLargePictureAtATimeOnAnyNumberOfWorkers) {
  if (!MemoryMeasurable) GTEST_SKIP() << "memory is not measurable under AddressSanitizer";
  const int width = 5200, height = 4400;  // 68.6 MB of pixels each: a large picture
  {
    Picture photo = testpictures::MakeFlat(width, height, 90, 120, 200);
    for (const char* name : {"portrait 1.png", "portrait 2.png"}) {
      ASSERT_TRUE(WritePngFile(photo, Path(name)));
      AddPngChunk(Path(name), "eXIf", TiffOrientation(6));
    }
  }
  const long copyMiB = (long(width) * height * 3) >> 20;
  SetProcessWorkers(2);
  ListPictures({"portrait 1.png", "portrait 2.png"});
  ChooseProcessOptions(false, NoAdjustOption, true);
  long before = ResidentMiB("VmRSS:");
  if (!ResetPeakMemory()) GTEST_SKIP() << "the peak of resident memory cannot be reset here";
  PressProcess();
  long peak = ResidentMiB("VmHWM:");
  SetProcessWorkers(0);
  for (const char* name : {"1portrait 1.png", "1portrait 2.png"})
    EXPECT_EQ(testpictures::InspectJpeg(Path(name), 90).height, 160) << name;
  EXPECT_LT(peak - before, copyMiB * 3 / 2) << "MiB; one picture is " << copyMiB;
}

TEST_F(UprightTest, WithoutATagWithTagOneOrWithADamagedBlockThePictureIsAsStored) {
  ASSERT_TRUE(EncodeJpegFile(Quadrants(), Path("plain.jpg"), 95));
  PictureRef plain = ReadPicture(Path("plain.jpg")).picture;
  ASSERT_TRUE(plain);
  Bytes damaged = TiffOrientation(6);
  damaged[8] = 40;  // forty entries in a block of two
  const Bytes blocks[] = {TiffOrientation(1), damaged, TiffOrientation(6).substr(0, 20)};
  for (const Bytes& block : blocks) {
    WriteBytes(Path("tagged.jpg"), ReadBytes(Path("plain.jpg")));
    AddJpegSegment(Path("tagged.jpg"), 0xE1, Bytes("Exif\0\0", 6) + block);
    PictureRef tagged = ReadPicture(Path("tagged.jpg")).picture;
    ASSERT_TRUE(tagged);
    EXPECT_EQ(tagged->pixels, plain->pixels);
    EXPECT_EQ(tagged->width, 32);
  }
  // An APP1 segment of another kind (XMP) says nothing about orientation.
  WriteBytes(Path("xmp.jpg"), ReadBytes(Path("plain.jpg")));
  AddJpegSegment(Path("xmp.jpg"), 0xE1,
                 Bytes("http://ns.adobe.com/xap/1.0/\0", 29) + TiffOrientation(6));
  PictureRef xmp = ReadPicture(Path("xmp.jpg")).picture;
  ASSERT_TRUE(xmp);
  EXPECT_EQ(xmp->width, 32);
}

// A phone's portrait photo: 800 x 600 pixels stored, shown 600 x 800.
TEST_F(UprightTest, ProcessSizesAndWritesFromTheUprightPictureAndDropsTheTag) {
  ASSERT_TRUE(EncodeJpegFile(Quadrants(800, 600), Path("IMG_20240612_183015.jpg"), 95));
  AddJpegSegment(Path("IMG_20240612_183015.jpg"), 0xE1, Bytes("Exif\0\0", 6) + TiffOrientation(6));
  ASSERT_TRUE(StartAlbum(Path("IMG_20240612_183015.jpg")));
  // The preview shows it upright too (squeezed to 200 x 150 as every preview is).
  ExpectCorners(*ShownPicture(PicturePreview), Turns[5].corners);
  ChooseProcessOptions(false, Reduce480Option, true);
  PressProcess();
  for (const auto& [name, width, height] :
       {std::tuple<std::string, int, int>{"IMG_20240612_183015.jpg", 360, 480},
        {"1IMG_20240612_183015.jpg", 120, 160}}) {
    SCOPED_TRACE(name);
    Bytes file = ReadBytes(Path(name));
    EXPECT_EQ(file.find("Exif"), Bytes::npos);
    Picture written;
    ASSERT_EQ(DecodeJpegFile(Path(name), written), PictureFault::None);
    EXPECT_EQ(written.width, width);
    EXPECT_EQ(written.height, height);
    ExpectCorners(written, Turns[5].corners);
  }
}

TEST_F(UprightTest, TheBackgroundPreviewIsUpright) {
  MakeFolder(album + "Quorel");
  ASSERT_TRUE(EncodeJpegFile(Quadrants(), album + "Quorel/sky.jpg", 95));
  AddJpegSegment(album + "Quorel/sky.jpg", 0xE1, Bytes("Exif\0\0", 6) + TiffOrientation(8));
  Workspace.libraryFolder = album + "Quorel/";
  ClearItems(BackgroundList);
  ListBackgroundLibrary();
  ClickItem(BackgroundList, 0);
  ASSERT_TRUE(Pump());
  ExpectCorners(*ShownPicture(BackgroundPreview), Turns[7].corners);
}

TEST_F(UprightTest, TheColourProfileTravelsIntoReducedPicturesAndThumbnailsAndNothingElse) {
  const Bytes profile = RgbProfile();
  ASSERT_TRUE(EncodeJpegFile(Quadrants(800, 600), Path("phone.jpg"), 95));
  AddJpegSegment(Path("phone.jpg"), 0xE2, JpegIccSegment(profile));
  AddJpegSegment(Path("phone.jpg"), 0xE1,
                 Bytes("Exif\0\0", 6) + TiffOrientation(1) + "GPS 55.0N 10.4E");
  ASSERT_TRUE(WritePngFile(Quadrants(800, 600), Path("screen.png")));
  AddPngChunk(Path("screen.png"), "iCCP", PngIccChunk(profile));
  // A profile for grey data no longer describes the colour pixels the tool writes.
  ASSERT_TRUE(EncodeJpegFile(Quadrants(800, 600), Path("grey profile.jpg"), 95));
  AddJpegSegment(Path("grey profile.jpg"), 0xE2, JpegIccSegment(RgbProfile("GRAY")));
  ASSERT_TRUE(EncodeJpegFile(Quadrants(800, 600), Path("plain.jpg"), 95));
  ASSERT_TRUE(StartAlbum(Path("phone.jpg")));
  ChooseProcessOptions(false, Reduce480Option, true);
  PressProcess();
  struct Expect {
    std::string name;
    Bytes profile;
  } written[] = {{"phone.jpg", profile},   {"1phone.jpg", profile},  {"screen.png", profile},
                 {"1screen.png", profile}, {"grey profile.jpg", ""}, {"1grey profile.jpg", ""},
                 {"plain.jpg", ""},        {"1plain.jpg", ""}};
  for (const Expect& e : written) {
    SCOPED_TRACE(e.name);
    Picture p;
    ASSERT_EQ(DecodeJpegFile(Path(e.name), p), PictureFault::None);
    EXPECT_EQ(p.height, e.name[0] == '1' ? 160 : 480);
    EXPECT_EQ(Bytes(p.colourProfile.begin(), p.colourProfile.end()), e.profile);
    Bytes file = ReadBytes(Path(e.name));
    EXPECT_EQ(file.find("Exif"), Bytes::npos);
    EXPECT_EQ(file.find("GPS"), Bytes::npos);
  }
}

}  // namespace
