// Image services: loading by content, area averaging and JPEG saving, on fixtures made here.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <QImage>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>

#include <jpeglib.h>
#include <png.h>

#include "imaging/codecs.h"
#include "imaging/picture.h"
#include "tests/support/fixtures.h"
#include "tests/support/formats.h"
#include "tests/support/pictures.h"

namespace {

using Bytes = std::vector<uint8_t>;
using Shade = std::function<Bytes(int x, int y)>;
using testpictures::JpegRecipe;
using testpictures::MakeJpeg;

// ---- fixture writers ----------------------------------------------------------------------

struct PngRecipe {
  // Width and height start at zero: the png helper in the PNG kinds test sets only height, from
  // its row count, and each case then sets width itself, because a packed row of 2- or 4-bit
  // samples does not tell how many pixels it holds.
  int width = 0, height = 0;
  int type = PNG_COLOR_TYPE_RGB;
  int depth = 8;
  bool interlaced = false;
  std::vector<png_color> palette;
  Bytes alphas;              // tRNS for a palette
  int transparentGrey = -1;  // tRNS for grey
  std::vector<Bytes> rows;   // packed samples as stored, 16-bit ones big-endian
};

// libpng calls this for each piece of the file it emits. The io pointer is the std::string that
// MakePng handed to png_set_write_fn, so the pieces are appended in order and the whole PNG is
// built in memory with no file in between.
void AppendPngBytes(png_structp png, png_bytep data, png_size_t length) {
  auto* out = static_cast<std::string*>(png_get_io_ptr(png));
  out->append(reinterpret_cast<char*>(data), length);
}

// Builds a PNG from a recipe, chunk by chunk: the header first, then PLTE and tRNS when the recipe
// asks for them, then the rows, then the end chunk. The header has to be set before
// png_write_info, which writes the signature and every chunk set so far; rows can only follow it.
std::string MakePng(const PngRecipe& r) {
  std::string bytes;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  png_set_write_fn(png, &bytes, AppendPngBytes, nullptr);
  png_set_IHDR(png, info, png_uint_32(r.width), png_uint_32(r.height), r.depth, r.type,
               r.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  // A palette image needs its PLTE chunk, and libpng expects it to be set before a palette tRNS,
  // which gives alphas for the first entries only.
  if (!r.palette.empty()) png_set_PLTE(png, info, r.palette.data(), int(r.palette.size()));
  if (!r.alphas.empty()) png_set_tRNS(png, info, r.alphas.data(), int(r.alphas.size()), nullptr);
  // A grey tRNS names one sample value that is fully transparent, so -1 means none. In the 2-bit
  // grey case the value 1 makes the second pixel, stored as 85 after scaling, come back with alpha
  // 0.
  if (r.transparentGrey >= 0) {
    png_color_16 grey{};
    grey.gray = png_uint_16(r.transparentGrey);
    png_set_tRNS(png, info, nullptr, 0, &grey);
  }
  // png_write_image runs the Adam7 passes itself when the header says interlaced, so an interlaced
  // recipe holds plain full rows like any other.
  png_write_info(png, info);
  std::vector<png_bytep> rows;
  // libpng's row pointer type is not const, so the recipe's rows are cast to fit it.
  for (auto& row : r.rows) rows.push_back(const_cast<png_bytep>(row.data()));
  png_write_image(png, rows.data());
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return bytes;
}

// An 8-bit RGB or RGBA PNG of a shade function.
std::string MakeShadedPng(int width, int height, bool alpha, const Shade& shade) {
  // Each shade call gives one pixel's samples, three or four to match the colour type chosen here.
  // A row is the pixels' samples laid end to end, left to right.
  PngRecipe r;
  r.width = width;
  r.height = height;
  r.type = alpha ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB;
  for (int y = 0; y < height; ++y) {
    Bytes row;
    for (int x = 0; x < width; ++x) {
      Bytes px = shade(x, y);
      row.insert(row.end(), px.begin(), px.end());
    }
    r.rows.push_back(row);
  }
  return MakePng(r);
}

// Samples are stored row after row with channels bytes per pixel. For example x 2, y 1 in a 3-wide
// RGB picture starts at (1 * 3 + 2) * 3 = 15.
Bytes PixelAt(const PictureRef& p, int x, int y) {
  auto at = p->pixels.begin() + (size_t(y) * p->width + x) * p->channels;
  return Bytes(at, at + p->channels);
}

::testing::AssertionResult Near(const Bytes& got, const Bytes& want, int tolerance) {
  // Two pixels match only when they have the same number of samples and each sample is within
  // tolerance. On a mismatch both sample lists are printed, so a failure shows every channel at
  // once.
  bool same = got.size() == want.size();
  for (size_t i = 0; same && i < got.size(); ++i)
    same = std::abs(int(got[i]) - int(want[i])) <= tolerance;
  if (same) return ::testing::AssertionSuccess();
  auto show = [](const Bytes& b) {
    std::string s;
    for (auto v : b) s += std::to_string(v) + " ";
    return s;
  };
  return ::testing::AssertionFailure() << "got " << show(got) << "want " << show(want);
}

// Each test starts the image services first. Load writes the bytes under the given name in the
// test's own folder and reads them back, keeping only the picture, so a failed load comes back as
// a null PictureRef. Tests that need the fault call ReadPicture themselves.
class ImagingTest : public ::testing::Test {
 protected:
  void SetUp() override { StartImageServices(); }
  PictureRef Load(const std::string& name, const std::string& bytes) {
    WriteBytes(dir / name, bytes);
    return ReadPicture(dir / name).picture;
  }
  TempFolder dir;
};

// ---- loading -------------------------------------------------------------------------------

TEST_F(ImagingTest, JpegColourSpacesArriveAsRgb) {
  struct Case {
    const char* name;
    JpegRecipe recipe;
    Bytes top, bottom;  // stored samples of the two halves
    Bytes topRgb, bottomRgb;
  };
  // given is the colour space of the samples the shade function returns, stored the space libjpeg
  // writes into the file, and adobe whether an Adobe marker is written, which is what tells a
  // reader that CMYK is stored inverted.
  auto recipe = [](J_COLOR_SPACE given, J_COLOR_SPACE stored, bool adobe, bool progressive) {
    JpegRecipe r;
    r.given = given;
    r.stored = stored;
    r.adobe = adobe;
    r.progressive = progressive;
    return r;
  };
  // Two sets of CMYK ink go through the press profile: full magenta and yellow, which is red, then
  // black at 127 alone, a grey. The result is two RGB triples, six bytes, and it is empty when the
  // profile file cannot be found.
  const std::vector<uint8_t> press = testformats::PressInkToSrgb({0, 255, 255, 0, 0, 0, 0, 127});
  ASSERT_EQ(press.size(), 6u) << "the press profile " << PressProfilePath << " is missing";
  const Bytes pressRed(press.begin(), press.begin() + 3), pressGrey(press.begin() + 3, press.end());
  // The plain CMYK case has no Adobe marker and stores the ink as it is, so {0, 255, 255, 0} is
  // the same red as the Adobe cases' {255, 0, 0, 255}, where each sample is 255 minus the ink.
  const Case cases[] = {
      {"colour",
       recipe(JCS_RGB, JCS_YCbCr, true, false),
       {200, 30, 40},
       {20, 60, 220},
       {200, 30, 40},
       {20, 60, 220}},
      {"progressive",
       recipe(JCS_RGB, JCS_YCbCr, true, true),
       {200, 30, 40},
       {20, 60, 220},
       {200, 30, 40},
       {20, 60, 220}},
      {"grey",
       recipe(JCS_GRAYSCALE, JCS_GRAYSCALE, true, false),
       {40},
       {210},
       {40, 40, 40},
       {210, 210, 210}},
      // Adobe files hold 255 - ink: full magenta and yellow, no cyan or black, is a press's
      // red; without a profile of their own, ink is shown as the standard press prints it.
      {"Adobe CMYK",
       recipe(JCS_CMYK, JCS_CMYK, true, false),
       {255, 0, 0, 255},
       {255, 255, 255, 128},
       pressRed,
       pressGrey},
      {"Adobe YCCK",
       recipe(JCS_CMYK, JCS_YCCK, true, false),
       {255, 0, 0, 255},
       {255, 255, 255, 128},
       pressRed,
       pressGrey},
      {"plain CMYK",
       recipe(JCS_CMYK, JCS_CMYK, false, false),
       {0, 255, 255, 0},
       {0, 0, 0, 127},
       pressRed,
       pressGrey},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Rows 0 to 15 take the top samples and the rest the bottom ones, so the 32-pixel-high picture
    // is split in half on a boundary between 8-pixel JPEG blocks.
    auto shade = [&](int, int y) { return y < 16 ? c.top : c.bottom; };
    PictureRef p = Load("a.jpg", MakeJpeg(c.recipe, shade));
    ASSERT_TRUE(p);
    EXPECT_EQ(p->width, 32);
    EXPECT_EQ(p->height, 32);
    EXPECT_EQ(p->channels, 3);
    // The sampled points (5, 4) and (27, 28) sit well inside each half, away from row 16 where
    // compression blurs the two colours together. A tolerance of 4 allows for lossy coding and for
    // the colour conversion.
    EXPECT_TRUE(Near(PixelAt(p, 5, 4), c.topRgb, 4));
    EXPECT_TRUE(Near(PixelAt(p, 27, 28), c.bottomRgb, 4));
  }
}

TEST_F(ImagingTest, PngKindsExpandToRgbWithAlphaOnlyWhenTransparent) {
  struct Case {
    const char* name;
    PngRecipe recipe;
    int channels;
    std::vector<Bytes> pixels;  // first row, left to right
  };
  auto png = [](int type, int depth, std::vector<Bytes> rows) {
    PngRecipe r;
    r.type = type;
    r.depth = depth;
    r.height = int(rows.size());
    r.rows = rows;
    return r;
  };
  PngRecipe palette = png(PNG_COLOR_TYPE_PALETTE, 8, {{0, 1, 1}});
  palette.width = 3;
  palette.palette = {{10, 20, 30}, {200, 100, 0}};
  // At 4 bits the two bytes 0x01 and 0x20 hold the indices 0, 1, 2 and 0. With width 3 only the
  // first three are pixels, so index 2, which has no alpha entry, shows as opaque.
  PngRecipe paletteAlpha = png(PNG_COLOR_TYPE_PALETTE, 4, {{0x01, 0x20}});
  paletteAlpha.width = 3;
  paletteAlpha.palette = {{10, 20, 30}, {200, 100, 0}, {1, 2, 3}};
  paletteAlpha.alphas = {0, 128};  // the third entry stays opaque
  PngRecipe grey = png(PNG_COLOR_TYPE_GRAY, 8, {{0, 77, 255}});
  grey.width = 3;
  PngRecipe grey2 = png(PNG_COLOR_TYPE_GRAY, 2, {{0x1B}});  // samples 0 1 2 3
  grey2.width = 4;
  // A 2-bit sample is scaled by 85 to 8 bits, giving 0, 85, 170 and 255. The grey tRNS value 1
  // turns only the second pixel transparent.
  grey2.transparentGrey = 1;
  PngRecipe greyAlpha = png(PNG_COLOR_TYPE_GRAY_ALPHA, 8, {{50, 0, 60, 255}});
  greyAlpha.width = 2;
  // 16-bit samples are stored big-endian, so 0x12FF, 0xAB01 and 0x0080 arrive as their high bytes:
  // 0x12, 0xAB and 0x00.
  PngRecipe deep = png(PNG_COLOR_TYPE_RGB, 16, {{0x12, 0xFF, 0xAB, 0x01, 0x00, 0x80}});
  deep.width = 1;
  PngRecipe deepAlpha =
      png(PNG_COLOR_TYPE_RGB_ALPHA, 16, {{0xFF, 0x00, 0x00, 0xFF, 0x7F, 0xFF, 0x80, 0x00}});
  deepAlpha.width = 1;
  const Case cases[] = {
      {"palette", palette, 3, {{10, 20, 30}, {200, 100, 0}, {200, 100, 0}}},
      {"palette 4-bit with tRNS",
       paletteAlpha,
       4,
       {{10, 20, 30, 0}, {200, 100, 0, 128}, {1, 2, 3, 255}}},
      {"grey", grey, 3, {{0, 0, 0}, {77, 77, 77}, {255, 255, 255}}},
      {"grey 2-bit with tRNS",
       grey2,
       4,
       {{0, 0, 0, 255}, {85, 85, 85, 0}, {170, 170, 170, 255}, {255, 255, 255, 255}}},
      {"grey with alpha", greyAlpha, 4, {{50, 50, 50, 0}, {60, 60, 60, 255}}},
      {"16-bit", deep, 3, {{0x12, 0xAB, 0x00}}},
      {"16-bit with alpha", deepAlpha, 4, {{0xFF, 0x00, 0x7F, 0x80}}},  // 0x00FF cut, not rounded
  };
  // Every recipe here holds a single row, which is why height is checked against 1 and only the
  // first row is compared.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PictureRef p = Load("a.png", MakePng(c.recipe));
    ASSERT_TRUE(p);
    EXPECT_EQ(p->width, c.recipe.width);
    EXPECT_EQ(p->height, 1);
    ASSERT_EQ(p->channels, c.channels);
    for (size_t x = 0; x < c.pixels.size(); ++x) EXPECT_EQ(PixelAt(p, int(x), 0), c.pixels[x]);
  }
}

// 19 by 11 is not a multiple of 8 either way, so several Adam7 passes cover partial blocks at the
// right and bottom edges. Samples wrap around as uint8_t, for example x * 13 for x = 18 is 234.
TEST_F(ImagingTest, InterlacedPngMatchesItsPattern) {
  auto shade = [](int x, int y) { return Bytes{uint8_t(x * 13), uint8_t(y * 7), uint8_t(x ^ y)}; };
  PngRecipe r;
  r.width = 19;
  r.height = 11;
  r.interlaced = true;
  for (int y = 0; y < r.height; ++y) {
    Bytes row;
    for (int x = 0; x < r.width; ++x) {
      Bytes px = shade(x, y);
      row.insert(row.end(), px.begin(), px.end());
    }
    r.rows.push_back(row);
  }
  PictureRef p = Load("a.png", MakePng(r));
  ASSERT_TRUE(p);
  ASSERT_EQ(p->channels, 3);
  for (int y = 0; y < r.height; ++y)
    for (int x = 0; x < r.width; ++x) ASSERT_EQ(PixelAt(p, x, y), shade(x, y)) << x << "," << y;
}

// Writes the value's low byte first into bytes that must already exist. The string is never grown
// here, which is why the header is made 54 bytes long before any field is set.
void PutLittleEndian(std::string& bytes, size_t at, uint32_t value, int length) {
  for (int i = 0; i < length; ++i) bytes[at + i] = char(value >> (8 * i));
}

// Qt writes 24 bits at most, so the 32-bit kind is made by hand: rows top-down, blue first.
std::string MakeBitmap32TopDown(const QImage& image) {
  // 54 bytes: a 14-byte file header, then a 40-byte information header. Fields that are not set
  // stay zero, including compression at offset 30, which means uncompressed.
  std::string bytes(54, '\0');
  bytes[0] = 'B';
  bytes[1] = 'M';
  // The file size at offset 2 is the header plus four bytes for each pixel. Four bytes a pixel
  // keeps every row a multiple of four bytes long, so no row needs padding.
  PutLittleEndian(bytes, 2, uint32_t(54 + 4 * image.width() * image.height()), 4);
  PutLittleEndian(bytes, 10, 54, 4);
  PutLittleEndian(bytes, 14, 40, 4);
  PutLittleEndian(bytes, 18, uint32_t(image.width()), 4);
  // A negative height marks rows stored top-down. The two's complement of the height is written as
  // four bytes.
  PutLittleEndian(bytes, 22, uint32_t(-image.height()), 4);
  PutLittleEndian(bytes, 26, 1, 2);
  PutLittleEndian(bytes, 28, 32, 2);
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) {
      QRgb c = image.pixel(x, y);
      // Blue, green, red, then an unused byte, for each pixel.
      bytes += {char(qBlue(c)), char(qGreen(c)), char(qRed(c)), 0};
    }
  return bytes;
}

// The bitmap writer chooses the bit depth, so the BitmapsOfEachDepthLoadAsRgb test checks offset
// 28 of what comes back before trusting it as a fixture.
std::string SaveWithQt(const QImage& image) {
  TempFolder dir;
  image.save(QString::fromStdString(dir / "b.bmp"), "BMP");
  return ReadBytes(dir / "b.bmp");
}

TEST_F(ImagingTest, BitmapsOfEachDepthLoadAsRgb) {
  QImage colour(3, 2, QImage::Format_RGB32);  // 3 wide: rows need padding at 24 bits
  colour.setPixel(0, 0, qRgb(255, 0, 0));
  colour.setPixel(1, 0, qRgb(0, 255, 0));
  colour.setPixel(2, 0, qRgb(0, 0, 255));
  // The second row is (0, 20, 30), (10, 20, 30) and (20, 20, 30), so columns 1 and 2 of row 1 tell
  // apart pixels that differ only in red.
  for (int x = 0; x < 3; ++x) colour.setPixel(x, 1, qRgb(10 * x, 20, 30));
  QImage indexed = colour.convertToFormat(QImage::Format_Indexed8);
  indexed.setColorCount(256);  // Qt writes few colours at 4 bits
  const std::tuple<const char*, std::string, int> cases[] = {
      {"8-bit", SaveWithQt(indexed), 8},
      {"24-bit", SaveWithQt(colour), 24},
      {"32-bit top-down", MakeBitmap32TopDown(colour), 32},
  };
  for (const auto& [name, bytes, bits] : cases) {
    SCOPED_TRACE(name);
    ASSERT_EQ(uint8_t(bytes[28]), bits);  // the fixture is what it claims
    PictureRef p = Load("a.bmp", bytes);
    ASSERT_TRUE(p);
    EXPECT_EQ(p->width, 3);
    EXPECT_EQ(p->height, 2);
    EXPECT_EQ(p->channels, 3);
    EXPECT_EQ(PixelAt(p, 0, 0), (Bytes{255, 0, 0}));
    EXPECT_EQ(PixelAt(p, 2, 0), (Bytes{0, 0, 255}));
    EXPECT_EQ(PixelAt(p, 1, 1), (Bytes{10, 20, 30}));
    EXPECT_EQ(PixelAt(p, 2, 1), (Bytes{20, 20, 30}));
  }
}

// A flat 8 by 8 bitmap. The AbsurdSizesAreRefusedWithoutAllocating test overwrites its width and
// height at offsets 18 and 22, so those fields must sit where a 40-byte information header puts
// them.
std::string SmallBitmap() {
  QImage image(8, 8, QImage::Format_RGB32);
  image.fill(qRgb(1, 2, 3));
  return SaveWithQt(image);
}

TEST_F(ImagingTest, FormatIsFoundByContentNotName) {
  auto flat = [](int, int) { return Bytes{0, 128, 255, 200}; };
  // JPEG bytes under a .png name. The 32-pixel width is the JpegRecipe default seen in the colour
  // space test.
  PictureRef p = Load("photo.png", MakeJpeg(JpegRecipe(), [](int, int) { return Bytes{9, 9, 9}; }));
  ASSERT_TRUE(p);
  EXPECT_EQ(p->width, 32);
  // Alpha survives, so libpng read it, not the bitmap reader.
  p = Load("photo.bmp", MakeShadedPng(2, 2, true, flat));
  ASSERT_TRUE(p);
  EXPECT_EQ(p->channels, 4);
  p = Load("photo.jpg", SmallBitmap());
  ASSERT_TRUE(p);
  EXPECT_EQ(p->width, 8);
}

// A few bytes into the first scan's data, past every table: no row of blocks is whole.
std::string CutInScanData(const std::string& jpeg) {
  // Finds the first start-of-scan marker. Its segment length, two big-endian bytes after the
  // marker, counts itself and the scan header. Keeping the marker, the segment and 8 more bytes
  // leaves a few bytes of entropy data: for a three-component scan of length 12, the cut falls 22
  // bytes after the marker.
  size_t scan = jpeg.find("\xFF\xDA");
  size_t header = size_t(uint8_t(jpeg[scan + 2])) << 8 | uint8_t(jpeg[scan + 3]);
  return jpeg.substr(0, scan + 2 + header + 8);
}

TEST_F(ImagingTest, BrokenOrForeignFilesLeaveNoPicture) {
  std::string jpeg = MakeJpeg(JpegRecipe(), [](int x, int y) {
    return Bytes{uint8_t(x * 8), uint8_t(y * 8), 77};
  });
  JpegRecipe progressive;
  progressive.progressive = true;
  std::string progressiveJpeg = MakeJpeg(progressive, [](int x, int y) {
    return Bytes{uint8_t(x * 8), uint8_t(y * 8), 77};
  });
  std::string png = MakeShadedPng(40, 40, false, [](int x, int y) {
    return Bytes{uint8_t(x * y), uint8_t(x), uint8_t(y)};
  });
  std::string bmp = SmallBitmap();
  const struct {
    const char* name;
    std::string bytes;
    PictureFault fault;
  } cases[] = {
      {"truncated JPEG", CutInScanData(jpeg), PictureFault::NotAPicture},
      {"truncated progressive JPEG", CutInScanData(progressiveJpeg), PictureFault::NotAPicture},
      {"JPEG header cut short", jpeg.substr(0, jpeg.find("\xFF\xC0") + 6),
       PictureFault::NotAPicture},
      {"truncated PNG", png.substr(0, png.size() / 2), PictureFault::NotAPicture},
      {"PNG with a damaged header", std::string(png).replace(20, 1, "\x7F"),
       PictureFault::NotAPicture},
      {"truncated bitmap", bmp.substr(0, bmp.size() / 2), PictureFault::NotAPicture},
      {"text", "Just some words, not a picture.\n", PictureFault::NotAPicture},
      {"empty", "", PictureFault::NotAPicture},
      {"JPEG start alone", "\xFF\xD8", PictureFault::NotAPicture},
      {"PNG signature alone", "\x89PNG\r\n\x1A\n", PictureFault::NotAPicture},
  };
  // Every case is checked three ways: Load gives no picture, the full-size read gives the expected
  // fault, and a read at a reduced scale gives the same fault.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_FALSE(Load("bad.jpg", c.bytes));
    EXPECT_EQ(ReadPicture(dir / "bad.jpg").fault, c.fault);
    EXPECT_EQ(ReadPicture(dir / "bad.jpg", CoverHeight(4)).fault,
              c.fault);  // at a reduced scale alike
  }
  // Nothing after the last row is read (a crafted file makes it gigabytes of inflating), so a
  // PNG that lacks only its end chunk has every row and loads whole.
  PictureRef whole = Load("whole.png", png);
  ASSERT_TRUE(whole);
  // The last 12 bytes of a PNG are the IEND chunk: a length of zero, the type, no data and the
  // CRC. Dropping them leaves every row, so this case loads.
  PictureRef noEnd = Load("noend.png", png.substr(0, png.size() - 12));
  ASSERT_TRUE(noEnd);
  EXPECT_EQ(noEnd->pixels, whole->pixels);
  EXPECT_EQ(ReadPicture(dir / "missing.jpg").fault, PictureFault::NotFound);
  // A folder under a picture's name counts as not found, the same as a missing file.
  MakeFolder(dir / "folder.jpg");
  EXPECT_EQ(ReadPicture(dir / "folder.jpg").fault, PictureFault::NotFound);
}

// Writes the value's most significant byte first, as PNG and JPEG store their numbers, into bytes
// that already exist.
void PutBigEndian(std::string& bytes, size_t at, uint32_t value, int length) {
  for (int i = 0; i < length; ++i) bytes[at + i] = char(value >> (8 * (length - 1 - i)));
}

TEST_F(ImagingTest, AbsurdSizesAreRefusedWithoutAllocating) {
  std::string png = MakeShadedPng(4, 4, false, [](int, int) { return Bytes{1, 2, 3}; });
  // After the 8-byte signature, IHDR's length and type take 8 more bytes, so its width is at 16
  // and its height at 20.
  PutBigEndian(png, 16, 100000, 4);  // IHDR width and height
  PutBigEndian(png, 20, 100000, 4);
  // The CRC covers the chunk type and the 13 data bytes, 17 bytes from offset 12, and sits at 8 +
  // 4 + 4 + 13 = 29. Recomputing it keeps the file failing for its size rather than for a bad
  // checksum.
  PutBigEndian(png, 29, uint32_t(crc32(0, reinterpret_cast<const Bytef*>(&png[12]), 17)), 4);
  std::string tall = MakeShadedPng(4, 4, false, [](int, int) { return Bytes{1, 2, 3}; });
  PutBigEndian(tall, 16, 1, 4);  // within each side's limit, over the pixel limit
  PutBigEndian(tall, 20, uint32_t(MaxPicturePixels) + 1, 4);
  PutBigEndian(tall, 29, uint32_t(crc32(0, reinterpret_cast<const Bytef*>(&tall[12]), 17)), 4);
  std::string jpeg = MakeJpeg(JpegRecipe(), [](int, int) { return Bytes{1, 2, 3}; });
  size_t sof = jpeg.find("\xFF\xC0");
  ASSERT_NE(sof, std::string::npos);
  // After the SOF0 marker come two length bytes and one precision byte, so the height is at 5 and
  // the width at 7.
  PutBigEndian(jpeg, sof + 5, 65500, 2);  // height, then width
  PutBigEndian(jpeg, sof + 7, 65500, 2);
  std::string bmp = SmallBitmap();
  bmp[18] = bmp[22] = 0;  // width and height, little-endian: 0x10000 x 0x10000
  bmp[20] = bmp[24] = 1;
  const std::pair<const char*, std::string> cases[] = {
      {"PNG 100000 x 100000", png},
      {"PNG 1 x 300000001", tall},
      {"JPEG 65500 x 65500", jpeg},
      {"bitmap 65536 x 65536", bmp},
  };
  // Refused before anything is allocated for them: the peak stays where it was.
  long before = ResidentMiB("VmRSS:");
  bool measurable = ResetPeakMemory();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.first);
    WriteBytes(dir / "huge.png", c.second);
    EXPECT_EQ(ReadPicture(dir / "huge.png").fault, PictureFault::TooLarge);
  }
  if (measurable) {
    // VmHWM is the peak resident size since that reset, so a reader that allocated for any of
    // these sizes would raise it by far more than 64 MiB.
    EXPECT_LT(ResidentMiB("VmHWM:") - before, 64);
  }
}

// ---- area averaging ------------------------------------------------------------------------

Picture GreyPicture(int width, int height, const Bytes& values) {
  // Each value becomes one pixel with three equal samples, filled row by row.
  Picture p;
  p.width = width;
  p.height = height;
  for (uint8_t v : values) p.pixels.insert(p.pixels.end(), {v, v, v});
  return p;
}

// Takes the first sample of each pixel by stepping channels bytes at a time. For grey pictures
// this is the whole value.
Bytes FirstChannel(const Picture& p) {
  Bytes out;
  for (size_t i = 0; i < p.pixels.size(); i += size_t(p.channels)) out.push_back(p.pixels[i]);
  return out;
}

TEST(AreaAverage, KnownMeans) {
  struct Case {
    const char* name;
    Picture in;
    int width, height;
    Bytes want;
  };
  // In the 4 by 4 case each output takes a 2 by 2 block: 0, 40, 80 and 120 average 60, and 255,
  // 255, 255 and 253 average 254.5. For 3 to 2 each output covers 1.5 inputs: (0 + 90 * 0.5) / 1.5
  // = 30 and (90 * 0.5 + 180) / 1.5 = 150.
  const Case cases[] = {
      {"4x4 to 2x2 block means",
       GreyPicture(4, 4,
                   {0, 40, 100, 100,  //
                    80, 120, 100, 100, 10, 10, 255, 255, 30, 30, 255, 253}),
       2,
       2,
       {60, 100, 20, 255}},  // 254.5 rounds up
      {"3 to 2 across: 2/3 + 1/3 shares", GreyPicture(3, 1, {0, 90, 180}), 2, 1, {30, 150}},
      {"3 to 2 down", GreyPicture(1, 3, {0, 90, 180}), 1, 2, {30, 150}},
      {"5 to 2 across: 2/5 2/5 1/5 shares",
       GreyPicture(5, 1, {0, 50, 100, 150, 200}),
       2,
       1,
       {40, 160}},
      {"2 to 4 across repeats", GreyPicture(2, 1, {10, 50}), 4, 1, {10, 10, 50, 50}},
      {"2 to 3 across: middle takes half of each", GreyPicture(2, 1, {10, 50}), 3, 1, {10, 30, 50}},
      {"1x1 to 2x3 fills", GreyPicture(1, 1, {77}), 2, 3, {77, 77, 77, 77, 77, 77}},
      {"same size keeps", GreyPicture(2, 1, {3, 250}), 2, 1, {3, 250}},
      {"to one pixel is the mean", GreyPicture(3, 2, {0, 10, 20, 30, 40, 50}), 1, 1, {25}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Picture out = AreaAverage(c.in, c.width, c.height);
    ASSERT_EQ(out.width, c.width);
    ASSERT_EQ(out.height, c.height);
    ASSERT_EQ(out.channels, 3);
    ASSERT_EQ(out.pixels.size(), size_t(c.width) * c.height * 3);
    EXPECT_EQ(FirstChannel(out), c.want);
  }
}

// Colour hidden under a transparent pixel adds nothing; a pixel a quarter visible adds a
// quarter as much as an opaque one.
TEST(AreaAverage, ColourIsWeightedByAlpha) {
  struct Case {
    const char* name;
    PixelBytes in, want;
  };
  // Opaque and a quarter: alphas 255 and 64 give red 200 * 255 / 319, which is 159.9, and green
  // 200 * 64 / 319, which is 40.1. Alpha is the plain mean, 159.5, rounding to 160. Beside a
  // transparent pixel, alpha is 127.5, rounding to 128.
  const Case cases[] = {
      {"beside a transparent pixel", {255, 0, 10, 255, 0, 0, 30, 0}, {255, 0, 10, 128}},
      {"opaque and a quarter", {200, 0, 0, 255, 0, 200, 0, 64}, {160, 40, 0, 160}},
      {"nothing visible", {90, 90, 90, 0, 10, 20, 30, 0}, {0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Picture in;
    in.width = 2;
    in.height = 1;
    in.channels = 4;
    in.pixels = c.in;
    Picture out = AreaAverage(in, 1, 1);
    ASSERT_EQ(out.channels, 4);
    EXPECT_EQ(out.pixels, c.want);
  }
}

// The mean over each output pixel's rectangle, from the two-dimensional overlap directly; with
// alpha, the colour weighted by it.
Bytes ReferenceAverage(const Picture& in, int width, int height) {
  Bytes out;
  bool alpha = in.channels == 4;
  for (int oy = 0; oy < height; ++oy)
    for (int ox = 0; ox < width; ++ox) {
      std::vector<double> sum(size_t(in.channels), 0.0);
      for (int sy = 0; sy < in.height; ++sy)
        for (int sx = 0; sx < in.width; ++sx) {
          double w = std::max(0.0, std::min((ox + 1.0) / width, (sx + 1.0) / in.width) -
                                       std::max(double(ox) / width, double(sx) / in.width));
          double h = std::max(0.0, std::min((oy + 1.0) / height, (sy + 1.0) / in.height) -
                                       std::max(double(oy) / height, double(sy) / in.height));
          const uint8_t* p = &in.pixels[(size_t(sy) * in.width + sx) * in.channels];
          // Colour samples are weighted by area times alpha. Alpha itself is weighted by area
          // only, so sum[3] ends up as the total visible weight.
          double weight = w * h * (alpha ? p[3] : 1);
          for (int ch = 0; ch < in.channels; ++ch)
            sum[size_t(ch)] += ch == 3 ? w * h * p[3] : weight * p[ch];
        }
      for (int ch = 0; ch < in.channels; ++ch) {
        // Each output pixel covers 1 / (width * height) of the unit square, so multiplying by that
        // count turns the area-weighted sum into a mean. With alpha, colour is divided by the
        // visible weight instead, and becomes 0 when nothing shows.
        double mean = sum[size_t(ch)] * width * height;
        if (alpha && ch < 3) mean = sum[3] > 0 ? sum[size_t(ch)] / sum[3] : 0;
        out.push_back(uint8_t(std::lround(mean)));
      }
    }
  return out;
}

// A linear congruential step per sample, keeping bits 16 to 23. The same seed always gives the
// same picture, so a failure can be run again as it was.
Picture RandomPicture(int width, int height, int channels, uint32_t seed) {
  Picture in;
  in.width = width;
  in.height = height;
  in.channels = channels;
  for (int i = 0; i < width * height * channels; ++i) {
    seed = seed * 1103515245 + 12345;
    in.pixels.push_back(uint8_t(seed >> 16));
  }
  return in;
}

// Small odd sizes both ways, and shrinking by large factors, where the rounding of many small
// weights could add up; the worst case for that is neighbours as far apart as can be.
TEST(AreaAverage, MatchesTheOverlapMeanForOddSizes) {
  Picture stripes = RandomPicture(997, 2, 3, 1);
  // Only the size of the random picture is kept: each pixel becomes 0 or 255 by the parity of its
  // index. With 997 pixels a row, the second row starts on the other colour.
  for (size_t i = 0; i < stripes.pixels.size(); ++i) stripes.pixels[i] = (i / 3) % 2 ? 255 : 0;
  struct Case {
    Picture in;
    std::vector<std::pair<int, int>> sizes;
  };
  const Case cases[] = {
      {RandomPicture(23, 17, 4, 12345), {{7, 5}, {10, 3}, {31, 29}, {23, 6}, {1, 17}, {60, 2}}},
      {RandomPicture(321, 239, 3, 99), {{9, 7}, {3, 2}}},
      {stripes, {{13, 1}, {10, 2}, {7, 1}}},
  };
  for (const Case& c : cases)
    for (auto [w, h] : c.sizes) {
      SCOPED_TRACE(std::to_string(c.in.width) + " to " + std::to_string(w) + "x" +
                   std::to_string(h));
      Picture out = AreaAverage(c.in, w, h);
      Bytes want = ReferenceAverage(c.in, w, h);
      ASSERT_EQ(out.pixels.size(), want.size());
      for (size_t i = 0; i < want.size(); ++i)
        ASSERT_TRUE(Near({out.pixels[i]}, {want[i]}, 1)) << "at " << i;
    }
}

TEST_F(ImagingTest, ScalingMakesANewPictureAndLeavesTheOldOneAlone) {
  PictureRef before = Load("a.png", MakeShadedPng(4, 2, false, [](int x, int) {
                             return Bytes{uint8_t(x < 2 ? 0 : 200), 0, 0};
                           }));
  ASSERT_TRUE(before);
  // Its own size, sides below 1 or beyond the pixel limit: the picture itself.
  const std::pair<int, int> unchanged[] = {{4, 2}, {0, 2}, {3, -1}, {20000, 20000}};
  for (auto [w, h] : unchanged) EXPECT_EQ(ScaledPicture(before, w, h), before) << w << "x" << h;
  PictureRef after = ScaledPicture(before, 2, 1);
  ASSERT_NE(after, before);
  EXPECT_EQ(after->width, 2);
  EXPECT_EQ(after->height, 1);
  // Halving the width averages columns 2 and 3, both 200, for the right pixel.
  EXPECT_EQ(PixelAt(after, 1, 0), (Bytes{200, 0, 0}));
  EXPECT_EQ(before->width, 4);  // a view showing the old picture keeps it intact
  EXPECT_EQ(PixelAt(before, 3, 1), (Bytes{200, 0, 0}));

  EXPECT_FALSE(ScaledPicture(nullptr, 10, 10));
  EXPECT_TRUE(AreaAverage(Picture(), 3, 3).pixels.empty());
}

// ---- JPEG saving ---------------------------------------------------------------------------

struct SavedJpeg {
  // progressive starts true and read false, so a file that could not be opened fails both the read
  // check and the not-progressive check.
  bool read = false;
  int width = 0, height = 0;
  bool progressive = true, jfif = false;
  J_COLOR_SPACE space = JCS_UNKNOWN;
  std::vector<std::pair<int, int>> sampling;
  int firstQuant = 0;
  std::vector<Bytes> rows;
};

// Uses libjpeg's standard error manager, whose fatal errors end the process rather than returning.
// The header read fills in the size, sampling factors and quantisation tables before decoding
// starts.
SavedJpeg ReadSavedJpeg(const std::string& path) {
  SavedJpeg s;
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return s;
  jpeg_decompress_struct d;
  jpeg_error_mgr err;
  d.err = jpeg_std_error(&err);
  jpeg_create_decompress(&d);
  jpeg_stdio_src(&d, f);
  jpeg_read_header(&d, TRUE);
  s.width = int(d.image_width);
  s.height = int(d.image_height);
  s.progressive = d.progressive_mode;
  s.jfif = d.saw_JFIF_marker;
  s.space = d.jpeg_color_space;
  for (int i = 0; i < d.num_components; ++i)
    s.sampling.push_back({d.comp_info[i].h_samp_factor, d.comp_info[i].v_samp_factor});
  // Table 0 is the one the first component uses; entry 0 is its DC value, which libjpeg's quality
  // scaling sets predictably.
  s.firstQuant = d.quant_tbl_ptrs[0]->quantval[0];
  jpeg_start_decompress(&d);
  // One buffer holds a scanline; each decoded row is copied into rows before the next one
  // overwrites it.
  Bytes row(size_t(d.output_width) * d.output_components);
  while (d.output_scanline < d.output_height) {
    JSAMPROW line = row.data();
    jpeg_read_scanlines(&d, &line, 1);
    s.rows.push_back(row);
  }
  jpeg_finish_decompress(&d);
  jpeg_destroy_decompress(&d);
  std::fclose(f);
  s.read = true;
  return s;
}

TEST_F(ImagingTest, SavedJpegIsBaselineJfifWithHalvedChroma) {
  PictureRef picture = Load("a.png", MakeShadedPng(48, 40, false, [](int x, int y) {
                              return Bytes{uint8_t(x * 5), uint8_t(y * 6), 90};
                            }));
  ASSERT_TRUE(picture);
  // JPEG data whatever the name
  ASSERT_EQ(WritePictureJpeg(ScaledPicture(picture, 45, 33), dir / "out.png", 9),
            PictureFault::None);
  SavedJpeg s = ReadSavedJpeg(dir / "out.png");
  ASSERT_TRUE(s.read);
  EXPECT_EQ(s.width, 45);
  EXPECT_EQ(s.height, 33);
  EXPECT_FALSE(s.progressive);
  EXPECT_NE(ReadBytes(dir / "out.png").find("\xFF\xC0"), std::string::npos);  // SOF0
  EXPECT_TRUE(s.jfif);
  EXPECT_EQ(s.space, JCS_YCbCr);
  // Luminance sampled 2 by 2 against 1 by 1 for both chroma components halves chroma in each
  // direction.
  EXPECT_EQ(s.sampling, (std::vector<std::pair<int, int>>{{2, 2}, {1, 1}, {1, 1}}));
}

TEST_F(ImagingTest, QualityIsClampedAndScaledByTen) {
  PictureRef picture = Load("a.png", MakeShadedPng(8, 8, false, [](int, int) {
                              return Bytes{1, 2, 3};
                            }));
  ASSERT_TRUE(picture);
  // First entry of the luminance table, 16 at libjpeg quality 50.
  const std::pair<int, int> cases[] = {{9, 3}, {5, 16}, {10, 1}, {15, 1}, {-3, 800}};
  for (auto [quality, quant] : cases) {
    SCOPED_TRACE(quality);
    ASSERT_EQ(WritePictureJpeg(picture, dir / "q.jpg", quality), PictureFault::None);
    EXPECT_EQ(ReadSavedJpeg(dir / "q.jpg").firstQuant, quant);  // 800: baseline not forced
  }
}

TEST_F(ImagingTest, TransparencyIsBlendedOntoWhite) {
  PictureRef picture = Load("a.png", MakeShadedPng(16, 48, true, [](int, int y) {
                              if (y < 16) return Bytes{255, 0, 0, 0};  // invisible red
                              if (y < 32) return Bytes{0, 0, 0, 128};  // half black
                              return Bytes{30, 60, 200, 255};          // opaque blue
                            }));
  ASSERT_TRUE(picture);
  // Blending onto white gives c * a / 255 + 255 * (255 - a) / 255 for each sample, so invisible
  // red comes out white.
  ASSERT_EQ(WritePictureJpeg(picture, dir / "out.jpg", 10), PictureFault::None);
  SavedJpeg s = ReadSavedJpeg(dir / "out.jpg");
  ASSERT_TRUE(s.read);
  auto at = [&](int x, int y) { return Bytes(&s.rows[y][x * 3], &s.rows[y][x * 3] + 3); };
  EXPECT_TRUE(Near(at(8, 4), {255, 255, 255}, 3));
  EXPECT_TRUE(Near(at(8, 24), {127, 127, 127}, 3));  // (65025 - 255 * 128) / 255
  EXPECT_TRUE(Near(at(8, 44), {30, 60, 200}, 3));
}

TEST_F(ImagingTest, FailedSavesWriteNothing) {
  EXPECT_EQ(WritePictureJpeg(nullptr, dir / "empty.jpg", 9), PictureFault::NotWritten);
  EXPECT_FALSE(FileExists(dir / "empty.jpg"));

  PictureRef small = Load("a.png", MakeShadedPng(4, 4, false, [](int, int) {
                            return Bytes{1, 2, 3};
                          }));
  ASSERT_TRUE(small);
  EXPECT_EQ(WritePictureJpeg(small, dir / "no/such/folder/out.jpg", 9), PictureFault::NotWritten);
  MakeFolder(dir / "folder.jpg");
  EXPECT_EQ(WritePictureJpeg(small, dir / "folder.jpg", 9), PictureFault::NotWritten);

  // Wider than JPEG allows: the encoder fails once the file is already being written.
  PictureRef wide = Load("wide.png", MakeShadedPng(70000, 1, false, [](int, int) {
                           return Bytes{1, 2, 3};
                         }));
  ASSERT_TRUE(wide);
  WriteBytes(dir / "old.jpg", "previous contents");
  // The folder's names are taken before the failing save, so a leftover temporary file would show
  // as an extra name.
  auto namesBefore = FolderNames(dir.path());
  EXPECT_EQ(WritePictureJpeg(wide, dir / "old.jpg", 9), PictureFault::NotWritten);
  EXPECT_EQ(ReadBytes(dir / "old.jpg"), "previous contents");
  EXPECT_EQ(FolderNames(dir.path()), namesBefore);  // no temporary left behind

  // A file its owner made read-only is kept. Root may write anything, so it tries as nobody,
  // in a folder anyone may write.
  WriteBytes(dir / "kept.jpg", "the user's own");
  ASSERT_EQ(chmod((dir / "kept.jpg").c_str(), 0444), 0);
  // The folder is opened to everyone so that the write as nobody fails only because of the file's
  // own mode, not the folder's.
  ASSERT_EQ(chmod(dir.path().c_str(), 0777), 0);
  bool root = geteuid() == 0;
  if (root && seteuid(65534) != 0) GTEST_SKIP() << "running as root and unable to act as nobody";
  PictureFault fault = WritePictureJpeg(small, dir / "kept.jpg", 9);
  // Root is taken back before any assertion, so a failed check cannot leave the rest of the run as
  // nobody.
  if (root) {
    ASSERT_EQ(seteuid(0), 0);
  }
  EXPECT_EQ(fault, PictureFault::NotWritten);
  EXPECT_EQ(ReadBytes(dir / "kept.jpg"), "the user's own");
}

TEST_F(ImagingTest, SaveReplacesAnExistingFileOnlyWhenAllowedTo) {
  // 100000 bytes of x, far longer than the new JPEG, so a write that did not replace the file
  // wholly would leave a tail the read below would trip on.
  WriteBytes(dir / "out.jpg", std::string(100000, 'x'));
  PictureRef picture = Load("a.png", MakeShadedPng(4, 4, false, [](int, int) {
                              return Bytes{1, 2, 3};
                            }));
  ASSERT_TRUE(picture);
  ASSERT_EQ(WritePictureJpeg(picture, dir / "out.jpg", 9), PictureFault::None);
  PictureRef saved = ReadPicture(dir / "out.jpg").picture;
  ASSERT_TRUE(saved);
  EXPECT_EQ(saved->width, 4);
  // Only the two names are left: the replacing save leaves no temporary file beside out.jpg.
  EXPECT_EQ(FolderNames(dir.path()), (std::vector<std::string>{"a.png", "out.jpg"}));

  // Kept: a file already there stays as it was, and a new name is written.
  WriteBytes(dir / "kept.jpg", "the user's own");
  EXPECT_EQ(WritePictureJpeg(picture, dir / "kept.jpg", 9, ExistingFile::Keep),
            PictureFault::NotWritten);
  EXPECT_EQ(ReadBytes(dir / "kept.jpg"), "the user's own");
  ASSERT_EQ(WritePictureJpeg(picture, dir / "new.jpg", 9, ExistingFile::Keep), PictureFault::None);
  EXPECT_EQ(ReadPicture(dir / "new.jpg").fault, PictureFault::None);
  EXPECT_EQ(FolderNames(dir.path()),
            (std::vector<std::string>{"a.png", "kept.jpg", "new.jpg", "out.jpg"}));
}

}  // namespace
