// imaging/codecs.h - the coders and the scaler on explicit pictures: used by the working
// picture, and by the tests and benchmarks that drive them without it. Not for other modules.
//
// Operations:
//   DecodeJpegFile(path, out), DecodePngFile(path, out), DecodeBitmapFile(path, out)
//   DecodeHeifFile(path, out)                  HEIC and AVIF, turned by the file's own rotation
//   DecodeWebpFile(path, out), DecodeTiffFile(path, out)
//   DecodeJpegFile(path, out, coverHeight)     at the smallest scale of 1/8, 1/4 and 1/2 that
//                                              leaves the upright picture 3 x coverHeight high
//   EncodeJpegFile(in, path, libjpegQuality)   replaces the file whole
//   EncodeNewJpegFile(in, path, libjpegQuality)  a new file; never replaces one
//   AreaAverage(in, width, height)             every output pixel the mean of the area under it
//   TurnUpright(picture)                       turned as its orientation says; false without memory
//   SizePicture(out, width, height, channels)  pixels for a decoder to fill; false without memory
#pragma once
#include <new>
#include <string>

#include "imaging/picture.h"

bool DecodeJpegFile(const std::string& path, Picture& out, int coverHeight = 0);
bool DecodePngFile(const std::string& path, Picture& out);
bool DecodeBitmapFile(const std::string& path, Picture& out);
bool DecodeHeifFile(const std::string& path, Picture& out);
bool DecodeWebpFile(const std::string& path, Picture& out);
bool DecodeTiffFile(const std::string& path, Picture& out);
bool EncodeJpegFile(const Picture& in, const std::string& path, int libjpegQuality);
bool EncodeNewJpegFile(const Picture& in, const std::string& path, int libjpegQuality);
Picture AreaAverage(const Picture& in, int width, int height);
bool TurnUpright(Picture& picture) noexcept;

inline bool SizePicture(Picture& out, int width, int height, int channels) noexcept {
  try {
    out.width = width;
    out.height = height;
    out.channels = channels;
    out.fullWidth = width;
    out.fullHeight = height;
    out.damaged = false;
    out.pixels.resize(size_t(width) * height * channels);  // not zeroed: see PixelBytes
    return true;
  } catch (const std::bad_alloc&) {
    return false;
  }
}
