// imaging/preview.cpp - pictures read for a view: only as much of the file as the view shows.
#include "imaging/codecs.h"
#include "imaging/picture.h"

PictureRead ReadPreview(const std::string& path, int width, int height) {
  if (width < 1 || height < 1) return ReadPicture(path, 0);
  try {
    PictureRead read = ReadPictureForView(path, {width, height});
    if (!read.picture) return read;
    PictureRef shown = ScaledPicture(read.picture, width, height);
    if (shown->width != width || shown->height != height) return {nullptr, PictureFault::TooLarge};
    return {shown, read.fault};
  } catch (const std::bad_alloc&) {
    return {nullptr, PictureFault::OutOfMemory};
  }
}
