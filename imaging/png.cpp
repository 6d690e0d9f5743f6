// imaging/png.cpp - PNG reading through libpng.
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <new>

#include <png.h>

#include "imaging/codecs.h"
#include "imaging/exif.h"
#include "system/files.h"

// libpng's own handlers print to stderr.
static void LeavePngOnError(png_structp png, png_const_charp) { png_longjmp(png, 1); }

static void IgnorePngWarning(png_structp, png_const_charp) {}

// Everything arrives as 8-bit RGB, with alpha when the file has any transparency.
static void AskForRgb(png_structp png, png_infop info) {
  int type = png_get_color_type(png, info);
  png_set_strip_16(png);
  if (type == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(png);
  if (type == PNG_COLOR_TYPE_GRAY && png_get_bit_depth(png, info) < 8)
    png_set_expand_gray_1_2_4_to_8(png);
  if (png_get_valid(png, info, PNG_INFO_tRNS)) png_set_tRNS_to_alpha(png);
  if (!(type & PNG_COLOR_MASK_COLOR)) png_set_gray_to_rgb(png);
}

// The colour profile of an iCCP chunk, when present; libpng has checked its framing.
static void ReadPngProfile(png_structp png, png_infop info, Picture& out) {
  png_charp name = nullptr;
  int compression = 0;
  png_bytep profile = nullptr;
  png_uint_32 profileLength = 0;
  if (png_get_iCCP(png, info, &name, &compression, &profile, &profileLength) && profile) {
    try {
      out.colourProfile.assign(profile, profile + profileLength);
    } catch (const std::bad_alloc&) {
      out.colourProfile.clear();  // the colours are kept as stored: better than no picture
    }
  }
}

namespace {
// The file is fed to libpng piece by piece. libpng's own sequential reading inflates all the
// image data after the last row, which a crafted file of one megabyte makes a gigabyte long;
// fed like this, it inflates at most one row more and skips the rest unread, so the chunks
// after the pixels (an eXIf chunk may stand there) are still seen.
struct PngFeed {
  Picture* out = nullptr;
  bool interlaced = false;
  int64_t rowsLeft = -1;  // rows still to come, all passes together; -1 before the header
  bool ended = false;     // the end chunk was read
  int orientation = 1;    // of an eXIf chunk, before or after the pixels
};

// Where the seven passes of an interlaced picture put their pixels.
const int FirstColumn[] = {0, 4, 0, 2, 0, 1, 0}, ColumnStep[] = {8, 8, 4, 4, 2, 2, 1};
const int FirstRow[] = {0, 0, 4, 0, 2, 0, 1}, RowStep[] = {8, 8, 8, 4, 4, 2, 2};
}  // namespace

// Rows of all the passes together; libpng leaves out a pass that holds no pixel.
static int64_t RowsToCome(png_uint_32 width, png_uint_32 height, bool interlaced) {
  if (!interlaced) return height;
  int64_t rows = 0;
  for (int pass = 0; pass < 7; ++pass)
    if (width > png_uint_32(FirstColumn[pass]) && height > png_uint_32(FirstRow[pass]))
      rows += (height - FirstRow[pass] + RowStep[pass] - 1) / RowStep[pass];
  return rows;
}

static void TakePngHeader(png_structp png, png_infop info) {
  auto* feed = static_cast<PngFeed*>(png_get_progressive_ptr(png));
  png_uint_32 width = png_get_image_width(png, info);
  png_uint_32 height = png_get_image_height(png, info);
  if (int64_t(width) * height > MaxPicturePixels) png_error(png, "picture too large");
  AskForRgb(png, info);
  // Interlaced rows come as the passes hold them and are put in place here.
  feed->interlaced = png_get_interlace_type(png, info) != PNG_INTERLACE_NONE;
  png_read_update_info(png, info);
  int channels = png_get_channels(png, info);
  if ((channels != 3 && channels != 4) || png_get_rowbytes(png, info) != size_t(width) * channels)
    png_error(png, "unexpected row layout");
  if (int64_t(width) * height * channels > MaxPictureBytes) png_error(png, "picture too large");
  if (!SizePicture(*feed->out, int(width), int(height), channels)) png_error(png, "out of memory");
  feed->rowsLeft = RowsToCome(width, height, feed->interlaced);
}

static void TakePngRow(png_structp png, png_bytep row, png_uint_32 rowInPass, int pass) {
  auto* feed = static_cast<PngFeed*>(png_get_progressive_ptr(png));
  Picture& out = *feed->out;
  if (!row || feed->rowsLeft <= 0 || pass < 0 || pass > 6) return;
  size_t channels = size_t(out.channels);
  int64_t y = feed->interlaced ? FirstRow[pass] + int64_t(rowInPass) * RowStep[pass] : rowInPass;
  if (y >= out.height) return;
  uint8_t* target = &out.pixels[size_t(y) * size_t(out.width) * channels];
  if (!feed->interlaced) {
    std::memcpy(target, row, size_t(out.width) * channels);
  } else {
    for (int x = FirstColumn[pass]; x < out.width; x += ColumnStep[pass], row += channels)
      std::memcpy(target + size_t(x) * channels, row, channels);
  }
  feed->rowsLeft--;
}

// libpng's reader fed piece by piece does not know eXIf: the chunk comes here as one it
// leaves to the caller, whole and with its CRC checked.
static int TakePngChunk(png_structp png, png_unknown_chunkp chunk) {
  if (std::memcmp(chunk->name, "eXIf", 4) != 0) return 0;
  auto* feed = static_cast<PngFeed*>(png_get_user_chunk_ptr(png));
  feed->orientation = ExifOrientation(chunk->data, chunk->size);
  return 1;
}

static void TakePngEnd(png_structp png, png_infop) {
  static_cast<PngFeed*>(png_get_progressive_ptr(png))->ended = true;
}

static bool ReadPng(FILE* file, Picture& out) {
  png_structp png =
      png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, LeavePngOnError, IgnorePngWarning);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!info) {
    png_destroy_read_struct(&png, nullptr, nullptr);
    return false;
  }
  PngFeed feed;
  feed.out = &out;
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    return false;
  }
  png_set_user_limits(png, png_uint_32(MaxPicturePixels), png_uint_32(MaxPicturePixels));
  static const png_byte exifName[] = "eXIf";
  png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_ALWAYS, exifName, 1);
  png_set_read_user_chunk_fn(png, &feed, TakePngChunk);
  png_set_progressive_read_fn(png, &feed, TakePngHeader, TakePngRow, TakePngEnd);
  png_byte piece[65536];
  size_t n;
  while (!feed.ended && (n = std::fread(piece, 1, sizeof piece, file)) > 0)
    png_process_data(png, info, piece, n);
  bool whole = feed.rowsLeft == 0;  // a file that ends before its last row is cut short
  if (whole) {
    ReadPngProfile(png, info, out);
    out.orientation = feed.orientation;
  }
  png_destroy_read_struct(&png, &info, nullptr);
  return whole;
}

bool DecodePngFile(const std::string& path, Picture& out) {
  out = Picture();
  FILE* file = OpenRegularFile(path);
  if (!file) return false;
  bool loaded = ReadPng(file, out);
  std::fclose(file);
  if (!loaded) out = Picture();
  return loaded;
}
