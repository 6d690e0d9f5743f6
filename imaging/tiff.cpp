// imaging/tiff.cpp - TIFF reading through libtiff: the first page, any sample layout brought to
// 8-bit RGB, its Orientation tag and its colour profile.
#include <tiffio.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "imaging/codecs.h"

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

void ReadTiffProfile(TIFF* tiff, Picture& out) {
  uint32_t size = 0;
  void* profile = nullptr;
  if (!TIFFGetField(tiff, TIFFTAG_ICCPROFILE, &size, &profile) || !profile) return;
  KeepColourProfile(out, static_cast<const uint8_t*>(profile), size);
}

// The rows come as stored, top to bottom; the Orientation tag, numbered as EXIF numbers it,
// says how to turn them.
PictureFault ReadTiffPixels(TIFF* tiff, Picture& out, bool& damaged) {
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

PictureFault ReadTiffFile(FILE* file, const std::string& path, Picture& out) {
  bool damaged = false;
  TIFF* tiff = OpenTiff(file, path, damaged);
  if (!tiff) return PictureFault::NotAPicture;
  // Errors before the pixels (the header, the first directory) make it no picture.
  PictureFault fault = damaged ? PictureFault::NotAPicture : ReadTiffPixels(tiff, out, damaged);
  if (fault == PictureFault::None) {
    ReadTiffProfile(tiff, out);
    out.damaged = damaged;
    if (!TurnUpright(out)) fault = PictureFault::OutOfMemory;
  }
  TIFFClose(tiff);
  return fault == PictureFault::None && out.damaged ? PictureFault::Damaged : fault;
}

}  // namespace

// Turned upright here by the file's Orientation tag.
PictureFault DecodeTiffFile(const std::string& path, Picture& out) {
  return DecodeRegularFile(path, out, [&](FILE* file) { return ReadTiffFile(file, path, out); });
}
