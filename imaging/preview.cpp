// imaging/preview.cpp - pictures read for a view: only as much of the file as the view shows.
#include <cstdio>
#include <string>

#include "imaging/codecs.h"
#include "imaging/picture.h"
#include "system/files.h"

namespace {

bool StartsWith(const std::string& head, const char* magic, size_t length) {
  return head.size() >= length && head.compare(0, length, magic, length) == 0;
}

// The smallest picture from which the view's pixels are still made as faithfully as from
// the whole one: a JPEG decoded at a reduced scale (a progressive one at 1/8 from its DC
// coefficients alone, when it is whole), a PNG or bitmap averaged as it is read, a
// still WebP scaled down by libwebp to three times the view.
// Other pictures are read whole.
PictureFault DecodeForView(const std::string& path, Picture& out, int width, int height) {
  std::string head(12, '\0');
  FILE* f = OpenRegularFile(path);
  if (!f) return PictureFault::NotFound;
  head.resize(std::fread(&head[0], 1, head.size(), f));
  std::fclose(f);
  if (StartsWith(head, "BM", 2)) return DecodeBitmapFile(path, out, {width, height});
  if (head.size() > 2 && StartsWith(head, "\xFF\xD8", 2)) {
    if (DecodeJpegMeans(path, out, height, width)) return PictureFault::None;
    return DecodeJpegFile(path, out, height, width);
  }
  if (StartsWith(head, "\x89PNG\r\n\x1A\n", 8)) return DecodePngFile(path, out, {width, height});
  if (head.size() >= 12 && StartsWith(head, "RIFF", 4) && head.compare(8, 4, "WEBP") == 0) {
    if (!DecodeWebpFile(path, out, {width, height})) return PictureFault::NotAPicture;
    return TurnUpright(out) ? PictureFault::None : PictureFault::OutOfMemory;
  }
  PictureRead whole = ReadPicture(path, 0);
  if (whole.picture) out = *whole.picture;
  return whole.fault;
}

}  // namespace

PictureRead ReadPreview(const std::string& path, int width, int height) {
  if (width < 1 || height < 1) return ReadPicture(path, 0);
  try {
    auto picture = std::make_shared<Picture>();
    PictureFault fault = DecodeForView(path, *picture, width, height);
    if (fault != PictureFault::None && fault != PictureFault::Damaged) return {nullptr, fault};
    picture->colourProfile.clear();  // a view shows the pixels as they are
    PictureRef shown = ScaledPicture(picture, width, height);
    if (shown->width != width || shown->height != height) return {nullptr, PictureFault::TooLarge};
    return {shown, fault};
  } catch (const std::bad_alloc&) {
    return {nullptr, PictureFault::OutOfMemory};
  }
}
