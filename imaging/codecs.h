// imaging/codecs.h - the coders and the scaler on explicit pictures: used by the working
// picture, and by the tests and benchmarks that drive them without it. Not for other modules.
//
// Operations:
//   DecodeJpegFile(path, out), DecodePngFile(path, out), DecodeBitmapFile(path, out)
//                                              the picture upright as its EXIF orientation says;
//                                              None or Damaged when `out` holds it, else empty
//   DecodeJpegFile(path, out, coverHeight, coverWidth)
//                                              at the smallest scale of 1/8, 1/4 and 1/2 that
//                                              leaves the upright picture 3 x coverHeight high
//                                              and 3 x coverWidth wide
//   JpegScaleDenominator(width, height, orientation, coverHeight, coverWidth)
//                                              that scale's denominator (8, 4, 2; 1: whole)
//   DecodeJpegMeans(path, out, coverHeight, coverWidth)
//                                              a progressive JPEG that the same cover reads at
//                                              1/8 scale, from its DC coefficients alone: each
//                                              pixel its block's mean as libjpeg gives it, the
//                                              colour that of the whole colour block, without
//                                              holding every coefficient as libjpeg does; false,
//                                              and `out` empty, for any file it leaves to
//                                              DecodeJpegFile (baseline, damaged, cut short,
//                                              another scale, colours other than YCbCr or grey)
//   DecodePngFile(path, out, fit), DecodeBitmapFile(path, out, fit)
//                                              with a fit, rows that come in order are averaged
//                                              as they are read, the whole picture never held:
//                                              `out` is then the upright picture at the fit's
//                                              size, or a small one near it when a late EXIF
//                                              block turns it sideways
//   EncodeJpegFile(in, path, libjpegQuality)   replaces the file whole
//   AreaAverage(in, width, height)             every output pixel the mean of the area under it,
//                                              of the full picture when `in` is reduced
//   StartRowAverage(a, width, height, channels, outWidth, outHeight), AddAverageRow(a, row)
//                                              the same average taken row by row as a decoder
//                                              delivers them; once every row is in, a.out holds
//                                              exactly what AreaAverage makes of the whole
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
//   DecodeWebpFile(path, out, fit)             with a fit, a still picture scaled down as it is
//                                              decoded to three times a view of fit
//   EncodeNewJpegFile(in, path, libjpegQuality)  a new file; never replaces one
//   ReadPictureForView(path, view)             ReadPicture's picture, upright, read only as
//                                              large as it takes to cover a view of that size
//                                              (see DecodeByContent), without colour profile
//   SizePicture(out, width, height, channels)  pixels for a decoder to fill; false without memory
#pragma once
#include <cstdint>
#include <new>
#include <string>
#include <vector>

#include "imaging/picture.h"

// The size, upright, a reader averages the rows to as they come; 0 x 0 reads the picture whole.
struct Fit {
  int width = 0, height = 0;
};

PictureFault DecodeJpegFile(const std::string& path, Picture& out, int coverHeight = 0,
                            int coverWidth = 0);
int JpegScaleDenominator(int width, int height, int orientation, int coverHeight, int coverWidth);
bool DecodeJpegMeans(const std::string& path, Picture& out, int coverHeight, int coverWidth);
PictureFault DecodePngFile(const std::string& path, Picture& out, Fit fit = {});
PictureFault DecodeBitmapFile(const std::string& path, Picture& out, Fit fit = {});
bool DecodeHeifFile(const std::string& path, Picture& out);
bool DecodeWebpFile(const std::string& path, Picture& out, Fit fit = {});
bool DecodeTiffFile(const std::string& path, Picture& out);
bool EncodeJpegFile(const Picture& in, const std::string& path, int libjpegQuality);
bool EncodeNewJpegFile(const Picture& in, const std::string& path, int libjpegQuality);
PictureRead ReadPictureForView(const std::string& path, Fit view);
Picture AreaAverage(const Picture& in, int width, int height);

// Which source pixels make up each output pixel along one axis, and with what weights.
// Output i takes sources first[i], first[i] + 1, ... with weights weight[begin[i]] up to
// weight[begin[i + 1] - 1].
struct Coverage {
  std::vector<int> first;
  std::vector<int> begin;
  std::vector<uint32_t> weight;
};

// An area average taken as the rows of the source arrive, top to bottom.
struct RowAverage {
  Picture out;
  int sourceWidth = 0, sourceHeight = 0, channels = 3;
  int rowsIn = 0;
  int lowest = 0;  // the first output row still taking source rows
  Coverage across, down;
  std::vector<uint32_t> sums;  // the source rows under the output row being made, summed down
};
bool StartRowAverage(RowAverage& a, int width, int height, int channels, int outWidth,
                     int outHeight);
void AddAverageRow(RowAverage& a, const uint8_t* row) noexcept;
bool TurnUpright(Picture& picture) noexcept;
void TurnSizes(Picture& picture, int orientation) noexcept;
void PlaceStoredRows(Picture& upright, int orientation, const uint8_t* const* rows, int first,
                     int count) noexcept;
void PlaceStoredPixels(Picture& upright, int orientation, const uint8_t* pixels, int x, int step,
                       int y, int count) noexcept;

// A picture read smaller for a smaller picture keeps this many times the pixels wanted along
// each side: pixels that straddle two output pixels are then few enough that averaging from
// there is as faithful as from the whole picture.
constexpr int64_t CoverTimes = 3;

// Rows gathered before they are placed in a turned picture: together, a strip of them fills a
// short run of each upright row at once.
constexpr int StripRows = 32;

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
