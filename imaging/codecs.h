// imaging/codecs.h - the coders and the scaler on explicit pictures: used by the picture reads
// and writes of imaging/picture.h, and by the tests and benchmarks that drive them alone. Not
// for other modules.
//
// Operations:
//   DecodeJpegFile(path, out), DecodePngFile(path, out), DecodeBitmapFile(path, out),
//   DecodeHeifFile(path, out), DecodeWebpFile(path, out), DecodeTiffFile(path, out),
//   DecodeGifFile(path, out), DecodeJxlFile(path, out), DecodeVideoFile(path, out)
//                                              the picture upright as the file says it is shown
//                                              (HEIC and AVIF by their own rotation, TIFF by its
//                                              Orientation tag, JPEG XL by its orientation, a
//                                              video by its display matrix, the others by their
//                                              EXIF orientation); a GIF's first frame on its
//                                              canvas; a video's keyframe at or before 1 s (a
//                                              clip of 1 s or less: its first frame), within a
//                                              time limit; None or Damaged when `out` holds
//                                              it, else why not and `out` empty
//   ParseHeifFile(file, context)               libheif's parse of an open HEIF file into
//                                              context, through the reader every HEIF read
//                                              uses, once its boxes declare no more items than a
//                                              picture has (NotAPicture beyond); the file's
//                                              pictures and metadata blocks are then the
//                                              context's
//   GifIsAnimated(path)                        whether a GIF file holds a second frame
//   VideoSeconds(path)                         a video's running time; below 0 for a file that
//                                              is no video or does not say
//   DecodeJpegFile(path, out, coverHeight, coverWidth)
//                                              at the smallest scale of 1/8, 1/4 and 1/2 that
//                                              leaves the upright picture 3 x coverHeight high
//                                              and 3 x coverWidth wide
//   JpegScaleDenominator(width, height, orientation, coverHeight, coverWidth)
//                                              that scale's denominator (8, 4, 2; 1: whole)
//   DecodeJpegDcScans(path, out, coverHeight, coverWidth)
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
//   DecodeWebpFile(path, out, fit)             with a fit, a still picture without alpha scaled
//                                              down as it is decoded to three times a view of
//                                              fit
//   ReadWebpOrientation(path)                  the EXIF orientation of a still WebP, its image
//                                              data left unread; 1 without one, for an
//                                              animation and for any other file
//   DecodeRegularFile(path, out, read)         read(file) on the regular file at path, `out`
//                                              emptied unless it gives a picture; NotFound
//                                              without such a file, OutOfMemory when read
//                                              throws std::bad_alloc
//   EncodeJpegFile(in, path, libjpegQuality, existing, note)  the file written whole; replacing
//                                              one already there only with ExistingFile::Replace;
//                                              a note, when given, as its comment (COM) segment
//   AreaAverage(in, width, height)             every output pixel the mean of the area under it,
//                                              of the full picture when `in` is reduced; colour
//                                              weighted by alpha, given back straight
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
//   StoredSideways(orientation)                whether its rows are the upright picture's
//                                              columns
//
// The picture type, its faults and its memory are in imaging/pixels.h, below these.
#pragma once
#include <cstdint>
#include <cstdio>
#include <new>
#include <string>
#include <vector>

#include "imaging/pixels.h"
#include "system/files.h"

struct heif_context;

// The size, upright, a reader averages the rows to as they come; 0 x 0 reads the picture whole.
struct Fit {
  int width = 0, height = 0;
};

PictureFault DecodeJpegFile(const std::string& path, Picture& out, int coverHeight = 0,
                            int coverWidth = 0);
int JpegScaleDenominator(int width, int height, int orientation, int coverHeight, int coverWidth);
[[nodiscard]] bool DecodeJpegDcScans(const std::string& path, Picture& out, int coverHeight,
                                     int coverWidth);
PictureFault DecodePngFile(const std::string& path, Picture& out, Fit fit = {});
PictureFault DecodeBitmapFile(const std::string& path, Picture& out, Fit fit = {});
PictureFault DecodeHeifFile(const std::string& path, Picture& out);
PictureFault ParseHeifFile(FILE* file, heif_context* context);
PictureFault DecodeWebpFile(const std::string& path, Picture& out, Fit fit = {});
int ReadWebpOrientation(const std::string& path);
PictureFault DecodeTiffFile(const std::string& path, Picture& out);
PictureFault DecodeGifFile(const std::string& path, Picture& out);
PictureFault DecodeJxlFile(const std::string& path, Picture& out);
PictureFault DecodeVideoFile(const std::string& path, Picture& out);
bool GifIsAnimated(const std::string& path);
double VideoSeconds(const std::string& path);
[[nodiscard]] bool EncodeJpegFile(const Picture& in, const std::string& path, int libjpegQuality,
                                  ExistingFile existing = ExistingFile::Replace,
                                  const std::string& note = "");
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
[[nodiscard]] bool StartRowAverage(RowAverage& a, int width, int height, int channels, int outWidth,
                                   int outHeight);
void AddAverageRow(RowAverage& a, const uint8_t* row) noexcept;
[[nodiscard]] bool TurnUpright(Picture& picture) noexcept;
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

// What every decoder does around its reading: the file opened as every picture is, closed
// after, and no part of a failed picture left in `out`. Memory running out anywhere in a
// reader ends here, the file closed all the same.
template <class Read>
PictureFault DecodeRegularFile(const std::string& path, Picture& out, Read read) {
  out = Picture();
  FILE* file = OpenRegularFile(path);
  if (!file) return PictureFault::NotFound;
  PictureFault fault = PictureFault::OutOfMemory;
  try {
    fault = read(file);
  } catch (const std::bad_alloc&) {
    fault = PictureFault::OutOfMemory;
  }
  std::fclose(file);
  if (fault != PictureFault::None && fault != PictureFault::Damaged) out = Picture();
  return fault;
}

// Whether a picture of this orientation is stored on its side: its rows are the upright
// picture's columns.
inline bool StoredSideways(int orientation) { return orientation >= 5 && orientation <= 8; }
