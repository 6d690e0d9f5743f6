// imaging/gif.cpp - GIF reading through giflib: the first frame as it shows on the canvas, and
// whether more frames follow (an animation, which is never rewritten).
#include <gif_lib.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>
#include <vector>

#include "imaging/codecs.h"

namespace {

int ReadFromFile(GifFileType* gif, GifByteType* bytes, int size) {
  return int(std::fread(bytes, 1, size_t(size), static_cast<FILE*>(gif->UserData)));
}

// A giflib decoder on the open file, closed with the object.
struct GifReader {
  GifFileType* gif = nullptr;
  explicit GifReader(FILE* file) {
    int error = 0;
    gif = DGifOpen(file, ReadFromFile, &error);
  }
  GifReader(const GifReader&) = delete;
  GifReader& operator=(const GifReader&) = delete;
  ~GifReader() {
    int error = 0;
    if (gif) DGifCloseFile(gif, &error);
  }
};

// The transparent colour index a graphic control extension sets; -1 for none.
int TransparentIndex(GifByteType* block) {
  if (block && block[0] >= 4 && (block[1] & 1)) return block[4];
  return -1;
}

// Reads an extension to its end; the transparent index when it is a graphic control one.
bool SkipExtension(GifFileType* gif, int& transparent) {
  int code = 0;
  GifByteType* block = nullptr;
  if (DGifGetExtension(gif, &code, &block) == GIF_ERROR) return false;
  if (code == GRAPHICS_EXT_FUNC_CODE) transparent = TransparentIndex(block);
  while (block)
    if (DGifGetExtensionNext(gif, &block) == GIF_ERROR) return false;
  return true;
}

bool SkipImageData(GifFileType* gif) {
  int codeSize = 0;
  GifByteType* block = nullptr;
  if (DGifGetCode(gif, &codeSize, &block) == GIF_ERROR) return false;
  while (block)
    if (DGifGetCodeNext(gif, &block) == GIF_ERROR) return false;
  return true;
}

// The stored rows of a frame in the order the file holds them: interlaced frames in four
// passes.
std::vector<int> RowOrder(int height, bool interlaced) {
  std::vector<int> rows;
  rows.reserve(size_t(height));
  if (!interlaced) {
    for (int y = 0; y < height; ++y) rows.push_back(y);
    return rows;
  }
  const int start[] = {0, 4, 2, 1}, step[] = {8, 8, 4, 2};
  for (int pass = 0; pass < 4; ++pass)
    for (int y = start[pass]; y < height; y += step[pass]) rows.push_back(y);
  return rows;
}

// The frame's rows put on the canvas where its position says, clipped to it; Damaged when
// the data ends or breaks before the last row.
PictureFault PlaceFrame(GifFileType* gif, int transparent, Picture& out) {
  const GifImageDesc& d = gif->Image;
  const ColorMapObject* map = d.ColorMap ? d.ColorMap : gif->SColorMap;
  if (!map || !map->Colors) return PictureFault::NotAPicture;
  std::vector<GifPixelType> line(size_t(d.Width));
  for (int y : RowOrder(d.Height, d.Interlace)) {
    if (DGifGetLine(gif, line.data(), d.Width) == GIF_ERROR) return PictureFault::Damaged;
    int row = d.Top + y;
    if (row < 0 || row >= out.height) continue;
    uint8_t* at = out.pixels.data() + size_t(row) * out.width * out.channels;
    for (int x = 0; x < d.Width; ++x) {
      int column = d.Left + x;
      if (column < 0 || column >= out.width || line[x] == transparent) continue;
      uint8_t* pixel = at + size_t(column) * out.channels;
      if (line[x] < map->ColorCount) {
        const GifColorType& c = map->Colors[line[x]];
        pixel[0] = c.Red, pixel[1] = c.Green, pixel[2] = c.Blue;
      } else {
        pixel[0] = pixel[1] = pixel[2] = 0;
      }
      if (out.channels == 4) pixel[3] = 255;
    }
  }
  return PictureFault::None;
}

// The canvas for the first frame: transparent where the frame leaves it uncovered or shows
// its transparent colour, as browsers show it; a canvas of no size takes the frame's.
PictureFault SizeCanvas(GifFileType* gif, int transparent, Picture& out) {
  GifImageDesc& d = gif->Image;
  int width = gif->SWidth, height = gif->SHeight;
  if (width < 1 || height < 1) {
    width = d.Width, height = d.Height;
    d.Left = d.Top = 0;
  }
  if (width < 1 || height < 1 || d.Width < 1 || d.Height < 1) return PictureFault::NotAPicture;
  if (int64_t(width) * height > MaxPicturePixels || int64_t(width) * height * 4 > MaxPictureBytes ||
      int64_t(d.Width) * d.Height > MaxPicturePixels)
    return PictureFault::TooLarge;
  bool covered = d.Left <= 0 && d.Top <= 0 && int64_t(d.Left) + d.Width >= width &&
                 int64_t(d.Top) + d.Height >= height;
  int channels = covered && transparent < 0 ? 3 : 4;
  if (!SizePicture(out, width, height, channels)) return PictureFault::OutOfMemory;
  std::memset(out.pixels.data(), 0, out.pixels.size());
  return PictureFault::None;
}

// Walks the records up to the first frame, or past `frames` frames; the transparent index of
// the last graphic control extension before the frame it stops at.
bool FindFrame(GifFileType* gif, int frames, int& transparent, bool& found) {
  found = false;
  for (int seen = 0;;) {
    GifRecordType type = UNDEFINED_RECORD_TYPE;
    if (DGifGetRecordType(gif, &type) == GIF_ERROR) return false;
    if (type == TERMINATE_RECORD_TYPE) return true;
    if (type == EXTENSION_RECORD_TYPE) {
      if (!SkipExtension(gif, transparent)) return false;
    } else if (type == IMAGE_DESC_RECORD_TYPE) {
      if (DGifGetImageDesc(gif) == GIF_ERROR) return false;
      if (seen++ == frames) {
        found = true;
        return true;
      }
      if (!SkipImageData(gif)) return false;
      transparent = -1;
    }
  }
}

PictureFault ReadFirstFrame(FILE* file, Picture& out) {
  GifReader reader(file);
  if (!reader.gif) return PictureFault::NotAPicture;
  int transparent = -1;
  bool found = false;
  if (!FindFrame(reader.gif, 0, transparent, found) || !found) return PictureFault::NotAPicture;
  PictureFault fault = SizeCanvas(reader.gif, transparent, out);
  if (fault != PictureFault::None) return fault;
  fault = PlaceFrame(reader.gif, transparent, out);
  if (fault == PictureFault::Damaged) out.damaged = true;
  return fault;
}

}  // namespace

PictureFault DecodeGifFile(const std::string& path, Picture& out) {
  return DecodeRegularFile(path, out, [&out](FILE* file) { return ReadFirstFrame(file, out); });
}

bool GifIsAnimated(const std::string& path) {
  FILE* file = OpenRegularFile(path);
  if (!file) return false;
  bool found = false;
  {
    GifReader reader(file);
    int transparent = -1;
    if (reader.gif && !FindFrame(reader.gif, 1, transparent, found)) found = false;
  }
  std::fclose(file);
  return found;
}
