// imaging/orient.cpp - turning a picture the way its EXIF orientation says it is to be shown.
#include <new>
#include <utility>

#include "imaging/codecs.h"

namespace {

// Where the upright picture's pixel (x, y) lies in the stored one of width w and height h.
struct Source {
  int x, y;
};

Source StoredPixel(int orientation, int x, int y, int w, int h) {
  switch (orientation) {
    case 2:
      return {w - 1 - x, y};  // mirrored left to right
    case 3:
      return {w - 1 - x, h - 1 - y};  // turned half round
    case 4:
      return {x, h - 1 - y};  // mirrored top to bottom
    case 5:
      return {y, x};  // mirrored across the top-left diagonal
    case 6:
      return {y, h - 1 - x};  // to be turned a quarter clockwise
    case 7:
      return {w - 1 - y, h - 1 - x};  // mirrored across the top-right diagonal
    case 8:
      return {w - 1 - y, x};  // to be turned a quarter anticlockwise
    default:
      return {x, y};
  }
}

}  // namespace

bool TurnUpright(Picture& picture) noexcept {
  int orientation = picture.orientation;
  picture.orientation = 1;
  if (orientation < 2 || orientation > 8) return true;
  bool sideways = orientation >= 5;
  int w = picture.width, h = picture.height, n = picture.channels;
  Picture upright;
  if (!SizePicture(upright, sideways ? h : w, sideways ? w : h, n)) return false;
  for (int y = 0; y < upright.height; ++y) {
    uint8_t* out = &upright.pixels[size_t(y) * upright.width * n];
    for (int x = 0; x < upright.width; ++x, out += n) {
      Source s = StoredPixel(orientation, x, y, w, h);
      const uint8_t* in = &picture.pixels[(size_t(s.y) * w + s.x) * n];
      for (int c = 0; c < n; ++c) out[c] = in[c];
    }
  }
  picture.width = upright.width;
  picture.height = upright.height;
  if (sideways) std::swap(picture.fullWidth, picture.fullHeight);
  picture.pixels.swap(upright.pixels);
  return true;
}
