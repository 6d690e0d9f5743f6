// imaging/tiff.cpp - TIFF reading through libtiff: the first page, any sample layout brought to
// 8-bit RGB (CMYK through its colour profile), its Orientation tag and its RGB colour profile.
#include <sys/stat.h>
#include <tiffio.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "imaging/codecs.h"
#include "imaging/colour.h"

namespace {

// libtiff's own handlers print to stderr. An error met while the pixels are read means damaged
// data: the strips that decode are kept, the rest stay black.
int NoteTiffError(TIFF*, void* damaged, const char*, const char*, va_list) {
  *static_cast<bool*>(damaged) = true;
  return 1;
}

int IgnoreTiffWarning(TIFF*, void*, const char*, const char*, va_list) { return 1; }

// libtiff's RGBA reader gives every layout (grey, palette, 16-bit, CMYK, YCbCr) as packed
// RGBA with the alpha multiplied in; the picture holds straight alpha, or none.
void UnpackRaster(Picture& out, bool alpha) {
  uint8_t* target = out.pixels.data();
  const uint8_t* source = out.pixels.data();
  for (size_t i = 0, n = size_t(out.width) * size_t(out.height); i < n; ++i, source += 4) {
    uint32_t packed;
    std::memcpy(&packed, source, 4);
    int a = int(TIFFGetA(packed));
    uint8_t rgb[3] = {uint8_t(TIFFGetR(packed)), uint8_t(TIFFGetG(packed)),
                      uint8_t(TIFFGetB(packed))};
    if (alpha && a > 0 && a < 255)
      for (uint8_t& c : rgb) c = uint8_t(std::min(255, (c * 255 + a / 2) / a));
    *target++ = rgb[0];
    *target++ = rgb[1];
    *target++ = rgb[2];
    if (alpha) *target++ = uint8_t(a);
  }
  out.channels = alpha ? 4 : 3;
  out.pixels.resize(size_t(out.width) * size_t(out.height) * size_t(out.channels));
}

std::vector<uint8_t> ReadProfileBytes(TIFF* tiff) {
  uint32_t size = 0;
  void* profile = nullptr;
  if (!TIFFGetField(tiff, TIFFTAG_ICCPROFILE, &size, &profile) || !profile) return {};
  return {static_cast<uint8_t*>(profile), static_cast<uint8_t*>(profile) + size};
}

// Only a profile for RGB or grey still describes the pixels read: CMYK comes as sRGB.
void ReadTiffProfile(TIFF* tiff, Picture& out) {
  std::vector<uint8_t> profile = ReadProfileBytes(tiff);
  std::string space = ProfileSpace(profile);
  if (space == "RGB " || space == "GRAY") KeepColourProfile(out, profile.data(), profile.size());
}

// How the first page stores its samples, for the pages read sample by sample: CMYK ink, which
// goes through a colour profile, and floating point, which libtiff's RGBA reader refuses.
struct SampleLayout {
  uint32_t width = 0, height = 0;
  uint16_t samples = 0, bits = 0, format = SAMPLEFORMAT_UINT, photometric = 0, planar = 1;
  uint16_t extra = 0;     // samples beyond the colour ones (alpha and the like), not read
  bool ink = false;       // CMYK of 8 or 16 bits
  bool floating = false;  // grey or RGB of 32-bit floating point, 0 to 1
  int colours() const { return samples - extra; }
};

SampleLayout ReadSampleLayout(TIFF* tiff) {
  SampleLayout l;
  uint16_t inkset = INKSET_CMYK, *extras = nullptr;
  TIFFGetField(tiff, TIFFTAG_IMAGEWIDTH, &l.width);
  TIFFGetField(tiff, TIFFTAG_IMAGELENGTH, &l.height);
  TIFFGetFieldDefaulted(tiff, TIFFTAG_SAMPLESPERPIXEL, &l.samples);
  TIFFGetFieldDefaulted(tiff, TIFFTAG_BITSPERSAMPLE, &l.bits);
  TIFFGetFieldDefaulted(tiff, TIFFTAG_SAMPLEFORMAT, &l.format);
  TIFFGetFieldDefaulted(tiff, TIFFTAG_PLANARCONFIG, &l.planar);
  TIFFGetFieldDefaulted(tiff, TIFFTAG_EXTRASAMPLES, &l.extra, &extras);
  TIFFGetFieldDefaulted(tiff, TIFFTAG_INKSET, &inkset);
  if (!TIFFGetField(tiff, TIFFTAG_PHOTOMETRIC, &l.photometric)) return l;
  if (l.extra >= l.samples) return l;
  l.ink = l.photometric == PHOTOMETRIC_SEPARATED && inkset == INKSET_CMYK && l.colours() == 4 &&
          (l.bits == 8 || l.bits == 16) && l.format == SAMPLEFORMAT_UINT;
  l.floating = l.format == SAMPLEFORMAT_IEEEFP && l.bits == 32 &&
               ((l.photometric == PHOTOMETRIC_RGB && l.colours() == 3) ||
                (l.photometric == PHOTOMETRIC_MINISBLACK && l.colours() == 1));
  return l;
}

// One strip or tile's samples put where they belong in `raw`, every sample of a pixel together.
// A separate plane's block holds sample `plane` alone.
void PlaceBlock(const SampleLayout& l, const uint8_t* block, uint32_t blockWidth, uint32_t rows,
                uint32_t x0, uint32_t y0, int plane, uint8_t* raw) {
  size_t sample = l.bits / 8, pixel = sample * l.samples;
  size_t given = l.planar == PLANARCONFIG_SEPARATE ? sample : pixel;
  size_t at = l.planar == PLANARCONFIG_SEPARATE ? size_t(plane) * sample : 0;
  uint32_t columns = std::min(blockWidth, l.width - x0);
  for (uint32_t r = 0; r < rows && y0 + r < l.height; ++r)
    for (uint32_t c = 0; c < columns; ++c)
      std::memcpy(raw + (size_t(y0 + r) * l.width + x0 + c) * pixel + at,
                  block + (size_t(r) * blockWidth + c) * given, given);
}

// What one strip or tile holds decoded.
tmsize_t BlockBytes(TIFF* tiff) {
  return TIFFIsTiled(tiff) ? TIFFTileSize(tiff) : TIFFStripSize(tiff);
}

// Every sample of the page, rows as stored; a strip or tile that does not decode stays zero and
// makes the page damaged.
bool ReadSamples(TIFF* tiff, const SampleLayout& l, uint8_t* raw, bool& damaged) {
  bool tiled = TIFFIsTiled(tiff) != 0;
  uint32_t blockWidth = l.width, blockHeight = l.height;
  if (tiled) {
    TIFFGetField(tiff, TIFFTAG_TILEWIDTH, &blockWidth);
    TIFFGetField(tiff, TIFFTAG_TILELENGTH, &blockHeight);
  } else {
    TIFFGetFieldDefaulted(tiff, TIFFTAG_ROWSPERSTRIP, &blockHeight);
    blockHeight = std::min(blockHeight, l.height);
  }
  tmsize_t size = BlockBytes(tiff);
  size_t sample = l.bits / 8,
         given = l.planar == PLANARCONFIG_SEPARATE ? sample : sample * l.samples;
  if (blockWidth < 1 || blockHeight < 1 || size <= 0 ||
      size_t(size) < size_t(blockWidth) * blockHeight * given)
    return false;
  PixelBytes block(static_cast<size_t>(size));
  int planes = l.planar == PLANARCONFIG_SEPARATE ? l.samples : 1;
  for (int plane = 0; plane < planes; ++plane)
    for (uint32_t y = 0; y < l.height; y += blockHeight)
      for (uint32_t x = 0; x < l.width; x += blockWidth) {
        tmsize_t read = tiled
                            ? TIFFReadTile(tiff, block.data(), x, y, 0, uint16_t(plane))
                            : TIFFReadEncodedStrip(tiff, TIFFComputeStrip(tiff, y, uint16_t(plane)),
                                                   block.data(), size);
        if (read < 0) {
          damaged = true;
          continue;
        }
        PlaceBlock(l, block.data(), blockWidth, std::min(blockHeight, l.height - y), x, y, plane,
                   raw);
      }
  return true;
}

uint8_t FloatToByte(float v) {
  if (!(v > 0)) return 0;  // NaN too
  return v >= 1 ? 255 : uint8_t(std::lround(v * 255));
}

// Each stored pixel's colours to 8-bit RGB: ink through its profile, or the press profile when
// the file has none for CMYK; floating point cut to 0 to 1, grey spread to the three.
void ConvertSamples(const SampleLayout& l, const uint8_t* raw, const std::vector<uint8_t>& profile,
                    Picture& out) {
  size_t sample = l.bits / 8, pixel = sample * l.samples, n = size_t(l.width) * l.height;
  ColourTransform t = l.ink ? CmykToSrgb(profile, l.bits, false) : nullptr;
  std::vector<uint8_t> inks(size_t(l.width) * 4 * sample);
  for (uint32_t y = 0; y < l.height && l.ink; ++y) {
    const uint8_t* row = raw + size_t(y) * l.width * pixel;
    for (uint32_t x = 0; x < l.width; ++x)
      std::memcpy(&inks[size_t(x) * 4 * sample], row + size_t(x) * pixel, 4 * sample);
    uint8_t* target = &out.pixels[size_t(y) * l.width * 3];
    if (t) {
      ApplyColourTransform(t, inks.data(), target, l.width);
      continue;
    }
    for (uint32_t x = 0; x < l.width; ++x) {  // no press profile at hand: the plain ink formula
      int k = inks[size_t(x) * 4 * sample + 3 * sample + sample - 1];
      for (int c = 0; c < 3; ++c)
        target[x * 3 + c] = uint8_t((255 - inks[size_t(x) * 4 * sample + c * sample + sample - 1]) *
                                    (255 - k) / 255);
    }
  }
  for (size_t i = 0; i < n && l.floating; ++i)
    for (int c = 0; c < 3; ++c) {
      float v;
      std::memcpy(&v, raw + i * pixel + (l.colours() == 3 ? c : 0) * sample, sizeof v);
      out.pixels[i * 3 + c] = FloatToByte(v);
    }
}

PictureFault ReadTiffSamples(TIFF* tiff, const SampleLayout& l, Picture& out, bool& damaged) {
  int64_t pixels = int64_t(l.width) * l.height;
  int64_t rawBytes = pixels * l.samples * (l.bits / 8);
  if (l.width < 1 || l.height < 1) return PictureFault::NotAPicture;
  if (pixels > MaxPicturePixels || rawBytes + pixels * 3 + BlockBytes(tiff) > MaxPictureBytes)
    return PictureFault::TooLarge;
  PixelBytes raw(size_t(rawBytes), 0);
  if (!ReadSamples(tiff, l, raw.data(), damaged)) return PictureFault::NotAPicture;
  if (!SizePicture(out, int(l.width), int(l.height), 3)) return PictureFault::OutOfMemory;
  ConvertSamples(l, raw.data(), ReadProfileBytes(tiff), out);
  uint16_t orientation = ORIENTATION_TOPLEFT;
  TIFFGetFieldDefaulted(tiff, TIFFTAG_ORIENTATION, &orientation);
  out.orientation = orientation >= 1 && orientation <= 8 ? orientation : 1;
  return PictureFault::None;
}

// The rows come as stored, top to bottom; the Orientation tag, numbered as EXIF numbers it,
// says how to turn them.
PictureFault ReadTiffRgba(TIFF* tiff, Picture& out, bool& damaged) {
  char message[1024];
  TIFFRGBAImage image;
  if (!TIFFRGBAImageOK(tiff, message) || !TIFFRGBAImageBegin(&image, tiff, 0, message))
    return PictureFault::NotAPicture;
  int64_t width = image.width, height = image.height;
  PictureFault fault = PictureFault::None;
  if (width < 1 || height < 1)
    fault = PictureFault::NotAPicture;
  else if (width * height > MaxPicturePixels || width * height * 4 > MaxPictureBytes)
    fault = PictureFault::TooLarge;
  else if (!SizePicture(out, int(width), int(height), 4))
    fault = PictureFault::OutOfMemory;
  if (fault == PictureFault::None) {
    image.req_orientation = image.orientation;
    // Strips that fail to decode leave their rows as they are: black, not what memory held.
    std::fill(out.pixels.begin(), out.pixels.end(), uint8_t(0));
    auto* raster = reinterpret_cast<uint32_t*>(out.pixels.data());
    if (!TIFFRGBAImageGet(&image, raster, uint32_t(width), uint32_t(height)) && !damaged)
      fault = PictureFault::NotAPicture;
  }
  if (fault == PictureFault::None) {
    out.orientation = image.orientation >= 1 && image.orientation <= 8 ? image.orientation : 1;
    UnpackRaster(out, image.alpha != 0);
  }
  TIFFRGBAImageEnd(&image);
  return fault;
}

// CMYK ink and floating point sample by sample, the rest through libtiff's RGBA reader.
PictureFault ReadTiffPixels(TIFF* tiff, Picture& out, bool& damaged) {
  SampleLayout layout = ReadSampleLayout(tiff);
  if (layout.ink || layout.floating) return ReadTiffSamples(tiff, layout, out, damaged);
  return ReadTiffRgba(tiff, out, damaged);
}

// libtiff on a descriptor of its own, which it closes; errors and warnings come to the handlers
// above, an error noted in `damaged`. Null when libtiff cannot open it.
TIFF* OpenTiff(FILE* file, const std::string& path, bool& damaged) {
  int fd = dup(fileno(file));
  if (fd < 0) return nullptr;
  TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
  if (!options) {
    close(fd);
    return nullptr;
  }
  TIFFOpenOptionsSetMaxSingleMemAlloc(options, tmsize_t(MaxPictureBytes));
  TIFFOpenOptionsSetErrorHandlerExtR(options, NoteTiffError, &damaged);
  TIFFOpenOptionsSetWarningHandlerExtR(options, IgnoreTiffWarning, nullptr);
  // Read, not mapped: a file cut short by someone else while mapped would end the process.
  TIFF* tiff = TIFFFdOpenExt(fd, path.c_str(), "rm", options);
  TIFFOpenOptionsFree(options);
  if (!tiff) close(fd);
  return tiff;
}

// The most any coding makes of one byte, with room to spare: deflate gives at most about a
// thousand, LZW and Zstandard some thousands of a uniform picture, and fax coding a blank row
// of up to 65,535 pixels from a single bit.
constexpr uint64_t MostDecodedPerCodedByte = uint64_t(1) << 17;

// Whether the strips or tiles within the file can hold the page they declare. A few hundred
// bytes declaring a quarter of a gigapixel would otherwise cost seconds: the page made whole
// of nothing, then averaged.
bool CodedDataFillsPage(TIFF* tiff, FILE* file) {
  struct stat st {};
  if (fstat(fileno(file), &st) != 0) return false;
  uint64_t fileSize = uint64_t(st.st_size), coded = 0;
  bool tiled = TIFFIsTiled(tiff) != 0;
  uint32_t blocks = tiled ? TIFFNumberOfTiles(tiff) : TIFFNumberOfStrips(tiff);
  for (uint32_t i = 0; i < blocks; ++i) {
    uint64_t at = TIFFGetStrileOffset(tiff, i), count = TIFFGetStrileByteCount(tiff, i);
    if (at < fileSize) coded += std::min(count, fileSize - at);
  }
  // In long double: a crafted page's strip size times their number may pass 64 bits.
  long double decoded =
      static_cast<long double>(tiled ? TIFFTileSize64(tiff) : TIFFStripSize64(tiff)) * blocks;
  return coded > 0 && decoded / MostDecodedPerCodedByte <= static_cast<long double>(coded);
}

// A page its data cannot fill is no picture; one beyond the pixel bound is too large either way.
PictureFault UnfilledPageFault(TIFF* tiff) {
  uint32_t width = 0, height = 0;
  TIFFGetField(tiff, TIFFTAG_IMAGEWIDTH, &width);
  TIFFGetField(tiff, TIFFTAG_IMAGELENGTH, &height);
  return int64_t(width) * height > MaxPicturePixels ? PictureFault::TooLarge
                                                    : PictureFault::NotAPicture;
}

// Closes libtiff's handle however the reading ends, an exception from the reading too.
struct TiffCloser {
  void operator()(TIFF* tiff) const { TIFFClose(tiff); }
};
using TiffHandle = std::unique_ptr<TIFF, TiffCloser>;

PictureFault ReadTiffFile(FILE* file, const std::string& path, Picture& out) {
  bool damaged = false;
  TiffHandle handle(OpenTiff(file, path, damaged));
  TIFF* tiff = handle.get();
  if (!tiff) return PictureFault::NotAPicture;
  // Errors before the pixels (the header, the first directory) make it no picture, and so does
  // a page its data cannot fill.
  PictureFault fault = damaged                           ? PictureFault::NotAPicture
                       : !CodedDataFillsPage(tiff, file) ? UnfilledPageFault(tiff)
                                                         : ReadTiffPixels(tiff, out, damaged);
  if (fault == PictureFault::None) {
    ReadTiffProfile(tiff, out);
    out.damaged = damaged;
    if (!TurnUpright(out)) fault = PictureFault::OutOfMemory;
  }
  return fault == PictureFault::None && out.damaged ? PictureFault::Damaged : fault;
}

}  // namespace

// Turned upright here by the file's Orientation tag.
PictureFault DecodeTiffFile(const std::string& path, Picture& out) {
  return DecodeRegularFile(path, out, [&](FILE* file) { return ReadTiffFile(file, path, out); });
}
