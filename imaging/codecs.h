// imaging/codecs.h - the coders and the scaler on explicit pictures: used by the working
// picture, and by the tests and benchmarks that drive them without it. Not for other modules.
//
// Operations:
//   DecodeJpegFile(path, out), DecodePngFile(path, out), DecodeBitmapFile(path, out)
//                                              the picture upright as its EXIF orientation says;
//                                              None or Damaged when `out` holds it, else empty
//   DecodeJpegFile(path, out, coverHeight)     at the smallest scale of 1/8, 1/4 and 1/2 that
//                                              leaves the upright picture 3 x coverHeight high
//   EncodeJpegFile(in, path, libjpegQuality)   replaces the file whole
//   AreaAverage(in, width, height)             every output pixel the mean of the area under it,
//                                              of the full picture when `in` is reduced
//   TurnUpright(picture)                       turned in place as its orientation says; false
//                                              without memory
//   TurnSizes(picture, orientation)            sizes and blocks turned, the pixels left alone
//   PlaceStoredRows(upright, orientation, rows, first, count)
//                                              rows as stored put where the upright picture has
//                                              them
//   PlaceStoredPixels(upright, orientation, pixels, x, step, y, count)
//                                              pixels x, x + step, ... of stored row y, the same
//   DecodeHeifFile(path, out)                  HEIC and AVIF, turned by the file's own rotation;
//   DecodeWebpFile(path, out), DecodeTiffFile(path, out)  with their orientation read, not
//                                              yet applied (TurnUpright does); true when `out`
//                                              holds the picture, damaged or not
//   EncodeNewJpegFile(in, path, libjpegQuality)  a new file; never replaces one
//   SizePicture(out, width, height, channels)  pixels for a decoder to fill; false without memory
#pragma once
#include <new>
#include <string>

#include "imaging/picture.h"

PictureFault DecodeJpegFile(const std::string& path, Picture& out, int coverHeight = 0);
PictureFault DecodePngFile(const std::string& path, Picture& out);
PictureFault DecodeBitmapFile(const std::string& path, Picture& out);
bool DecodeHeifFile(const std::string& path, Picture& out);
bool DecodeWebpFile(const std::string& path, Picture& out);
bool DecodeTiffFile(const std::string& path, Picture& out);
bool EncodeJpegFile(const Picture& in, const std::string& path, int libjpegQuality);
bool EncodeNewJpegFile(const Picture& in, const std::string& path, int libjpegQuality);
Picture AreaAverage(const Picture& in, int width, int height);
bool TurnUpright(Picture& picture) noexcept;
void TurnSizes(Picture& picture, int orientation) noexcept;
void PlaceStoredRows(Picture& upright, int orientation, const uint8_t* const* rows, int first,
                     int count) noexcept;
void PlaceStoredPixels(Picture& upright, int orientation, const uint8_t* pixels, int x, int step,
                       int y, int count) noexcept;

// Whether a picture of this orientation is stored on its side: its rows are the upright
// picture's columns.
inline bool StoredSideways(int orientation) { return orientation >= 5 && orientation <= 8; }

inline bool SizePicture(Picture& out, int width, int height, int channels) noexcept {
  try {
    out.width = width;
    out.height = height;
    out.channels = channels;
    out.fullWidth = width;
    out.fullHeight = height;
    out.block = 1;
    out.firstColumnCut = out.firstRowCut = 0;
    out.damaged = false;
    out.pixels.resize(size_t(width) * height * channels);  // not zeroed: see PixelBytes
    return true;
  } catch (const std::bad_alloc&) {
    return false;
  }
}
