// imaging/png.cpp - PNG reading through libpng.
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <new>
#include <utility>
#include <vector>

#include <png.h>

#include "imaging/codecs.h"
#include "imaging/exif.h"

namespace {

// libpng's own handlers print to stderr.
void LeavePngOnError(png_structp png, png_const_charp) { png_longjmp(png, 1); }

void IgnorePngWarning(png_structp, png_const_charp) {}

// Everything arrives as 8-bit RGB, with alpha when the file has any transparency.
void AskForRgb(png_structp png, png_infop info) {
  int type = png_get_color_type(png, info);
  png_set_strip_16(png);
  if (type == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(png);
  if (type == PNG_COLOR_TYPE_GRAY && png_get_bit_depth(png, info) < 8)
    png_set_expand_gray_1_2_4_to_8(png);
  if (png_get_valid(png, info, PNG_INFO_tRNS)) png_set_tRNS_to_alpha(png);
  if (!(type & PNG_COLOR_MASK_COLOR)) png_set_gray_to_rgb(png);
}

// The colour profile of an iCCP chunk, when present; libpng has checked its framing.
void ReadPngProfile(png_structp png, png_infop info, Picture& out) {
  png_charp name = nullptr;
  int compression = 0;
  png_bytep profile = nullptr;
  png_uint_32 profileLength = 0;
  if (png_get_iCCP(png, info, &name, &compression, &profile, &profileLength) && profile)
    KeepColourProfile(out, profile, profileLength);
}

// The file is fed to libpng piece by piece. libpng's own sequential reading inflates all the
// image data after the last row, which a crafted file of one megabyte makes a gigabyte long;
// fed like this, it inflates at most one row more and skips the rest unread, so the chunks
// after the pixels (an eXIf chunk may stand there) are still seen.
struct PngFeed {
  Picture* out = nullptr;
  PictureFault fault = PictureFault::NotAPicture;  // why reading stopped, when it did
  bool interlaced = false;
  int64_t rowsLeft = -1;  // rows still to come, all passes together; -1 before the header
  bool ended = false;     // the end chunk was read
  bool exifSeen = false;
  int orientation = 1;  // of the first eXIf chunk, before or after the pixels
  int placedAs = 1;     // the orientation the rows are placed upright by as they come
  std::vector<uint8_t> strip;
  std::vector<const uint8_t*> stripRows;
  int stripFirst = 0, stripCount = 0;
  Fit fit;                 // averaged to this size as the rows come, when they come in order
  bool averaging = false;  // rows go into `average`, the picture is never held whole
  RowAverage average;
};

// Where the seven passes of an interlaced picture put their pixels.
const int FirstColumn[] = {0, 4, 0, 2, 0, 1, 0}, ColumnStep[] = {8, 8, 4, 4, 2, 2, 1};
const int FirstRow[] = {0, 0, 4, 0, 2, 0, 1}, RowStep[] = {8, 8, 8, 4, 4, 2, 2};

PngFeed& FeedOf(png_structp png) { return *static_cast<PngFeed*>(png_get_progressive_ptr(png)); }

[[noreturn]] void FailPng(png_structp png, PictureFault fault) {
  FeedOf(png).fault = fault;
  png_error(png, "refused");
}

// Rows of all the passes together; libpng leaves out a pass that holds no pixel.
int64_t RowsToCome(png_uint_32 width, png_uint_32 height, bool interlaced) {
  if (!interlaced) return height;
  int64_t rows = 0;
  for (int pass = 0; pass < 7; ++pass)
    if (width > png_uint_32(FirstColumn[pass]) && height > png_uint_32(FirstRow[pass]))
      rows += (height - FirstRow[pass] + RowStep[pass] - 1) / RowStep[pass];
  return rows;
}

// Rows are placed upright as they come when an eXIf chunk before the pixels says how; one
// after them turns the whole picture once it is read.
void TakePngHeader(png_structp png, png_infop info) {
  PngFeed& feed = FeedOf(png);
  png_uint_32 width = png_get_image_width(png, info);
  png_uint_32 height = png_get_image_height(png, info);
  if (int64_t(width) * height > MaxPicturePixels) FailPng(png, PictureFault::TooLarge);
  AskForRgb(png, info);
  // Interlaced rows come as the passes hold them and are put in place here.
  feed.interlaced = png_get_interlace_type(png, info) != PNG_INTERLACE_NONE;
  png_read_update_info(png, info);
  int channels = png_get_channels(png, info);
  if ((channels != 3 && channels != 4) || png_get_rowbytes(png, info) != size_t(width) * channels)
    png_error(png, "unexpected row layout");
  if (feed.fit.width > 0 && feed.fit.height > 0 && !feed.interlaced) {
    // Averaged as stored, then turned: the same pixels as turning first. The orientation is
    // known here only from an eXIf chunk before the pixels.
    bool sideways = StoredSideways(feed.orientation);
    int w = sideways ? feed.fit.height : feed.fit.width;
    int h = sideways ? feed.fit.width : feed.fit.height;
    if (!StartRowAverage(feed.average, int(width), int(height), channels, w, h))
      FailPng(png, PictureFault::OutOfMemory);
    feed.averaging = true;
    feed.rowsLeft = height;
    return;
  }
  if (int64_t(width) * height * channels > MaxPictureBytes) FailPng(png, PictureFault::TooLarge);
  if (!SizePicture(*feed.out, int(width), int(height), channels))
    FailPng(png, PictureFault::OutOfMemory);
  feed.placedAs = feed.orientation;
  TurnSizes(*feed.out, feed.placedAs);
  if (feed.placedAs != 1 && !feed.interlaced) {
    bool sized = true;
    try {
      feed.strip.resize(size_t(StripRows) * width * channels);
      feed.stripRows.resize(StripRows);
    } catch (const std::bad_alloc&) {
      sized = false;
    }
    if (!sized) FailPng(png, PictureFault::OutOfMemory);
  }
  feed.rowsLeft = RowsToCome(width, height, feed.interlaced);
}

void PlaceStrip(PngFeed& feed) {
  if (feed.stripCount == 0) return;
  PlaceStoredRows(*feed.out, feed.placedAs, feed.stripRows.data(), feed.stripFirst,
                  feed.stripCount);
  feed.stripCount = 0;
}

void KeepRowInStrip(PngFeed& feed, png_bytep row, int y) {
  size_t rowBytes = feed.strip.size() / StripRows;
  if (feed.stripCount > 0 && y != feed.stripFirst + feed.stripCount) PlaceStrip(feed);
  if (feed.stripCount == 0) feed.stripFirst = y;
  uint8_t* kept = &feed.strip[size_t(feed.stripCount) * rowBytes];
  std::memcpy(kept, row, rowBytes);
  feed.stripRows[size_t(feed.stripCount++)] = kept;
  if (feed.stripCount == StripRows) PlaceStrip(feed);
}

void TakePngRow(png_structp png, png_bytep row, png_uint_32 rowInPass, int pass) {
  PngFeed& feed = FeedOf(png);
  Picture& out = *feed.out;
  if (!row || feed.rowsLeft <= 0 || pass < 0 || pass > 6) return;
  if (feed.averaging) {
    AddAverageRow(feed.average, row);
    --feed.rowsLeft;
    return;
  }
  bool sideways = StoredSideways(feed.placedAs);
  int storedWidth = sideways ? out.height : out.width;
  int storedHeight = sideways ? out.width : out.height;
  int64_t y = feed.interlaced ? FirstRow[pass] + int64_t(rowInPass) * RowStep[pass] : rowInPass;
  if (y >= storedHeight) return;
  if (feed.interlaced) {
    int first = FirstColumn[pass], step = ColumnStep[pass];
    if (storedWidth > first)
      PlaceStoredPixels(out, feed.placedAs, row, first, step, int(y),
                        (storedWidth - first + step - 1) / step);
  } else if (feed.placedAs == 1) {
    std::memcpy(&out.pixels[size_t(y) * size_t(out.width) * size_t(out.channels)], row,
                size_t(out.width) * size_t(out.channels));
  } else {
    KeepRowInStrip(feed, row, int(y));
  }
  if (--feed.rowsLeft == 0) PlaceStrip(feed);
}

// libpng's reader fed piece by piece does not know eXIf: the chunk comes here as one it
// leaves to the caller, whole and with its CRC checked. Only the first counts, as libpng's
// own reader takes it.
int TakePngChunk(png_structp png, png_unknown_chunkp chunk) {
  if (std::memcmp(chunk->name, "eXIf", 4) != 0) return 0;
  auto* feed = static_cast<PngFeed*>(png_get_user_chunk_ptr(png));
  if (!feed->exifSeen) feed->orientation = ExifOrientation(chunk->data, chunk->size);
  feed->exifSeen = true;
  return 1;
}

void TakePngEnd(png_structp png, png_infop) { FeedOf(png).ended = true; }

PictureFault ReadPng(FILE* file, Picture& out, Fit fit) {
  png_structp png =
      png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, LeavePngOnError, IgnorePngWarning);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!info) {
    png_destroy_read_struct(&png, nullptr, nullptr);
    return PictureFault::OutOfMemory;
  }
  PngFeed feed;
  feed.out = &out;
  feed.fit = fit;
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    return feed.fault;
  }
  // Sides are left to the header's check of the pixel count, which tells a picture too large.
  png_set_user_limits(png, PNG_UINT_31_MAX, PNG_UINT_31_MAX);
  static const png_byte exifName[] = "eXIf";
  png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_ALWAYS, exifName, 1);
  png_set_read_user_chunk_fn(png, &feed, TakePngChunk);
  png_set_progressive_read_fn(png, &feed, TakePngHeader, TakePngRow, TakePngEnd);
  png_byte piece[65536];
  size_t n;
  while (!feed.ended && (n = std::fread(piece, 1, sizeof piece, file)) > 0)
    png_process_data(png, info, piece, n);
  // A file that ends before its last row is cut short; one that ends after it lacks only the
  // chunks that follow the pixels.
  PictureFault fault = feed.rowsLeft == 0 ? PictureFault::None : PictureFault::NotAPicture;
  if (fault == PictureFault::None && feed.averaging) {
    out = std::move(feed.average.out);
    out.orientation = feed.orientation;
    if (!TurnUpright(out)) fault = PictureFault::OutOfMemory;
  } else if (fault == PictureFault::None) {
    ReadPngProfile(png, info, out);
    out.orientation = feed.placedAs == 1 ? feed.orientation : 1;
    if (!TurnUpright(out)) fault = PictureFault::OutOfMemory;
  }
  png_destroy_read_struct(&png, &info, nullptr);
  return fault;
}

}  // namespace

PictureFault DecodePngFile(const std::string& path, Picture& out, Fit fit) {
  return DecodeRegularFile(path, out, [&](FILE* file) { return ReadPng(file, out, fit); });
}
