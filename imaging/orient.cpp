// imaging/orient.cpp - turning a picture the way its EXIF orientation says it is to be shown:
// rows put upright as a decoder delivers them, or a whole picture turned in place. Neither
// ever holds a second copy of the picture.
#include <algorithm>
#include <cstddef>
#include <cstring>
#include <new>
#include <utility>
#include <vector>

#include "imaging/codecs.h"

namespace {

// How the axes as stored lie in the upright picture. A picture stored sideways has its rows
// as upright columns; a reversed axis of the upright picture runs against the stored one.
struct Axes {
  bool sideways, reverseX, reverseY;
};

Axes AxesOf(int orientation) {
  switch (orientation) {
    case 2:
      return {false, true, false};  // mirrored left to right
    case 3:
      return {false, true, true};  // turned half round
    case 4:
      return {false, false, true};  // mirrored top to bottom
    case 5:
      return {true, false, false};  // mirrored across the top-left diagonal
    case 6:
      return {true, true, false};  // to be turned a quarter clockwise
    case 7:
      return {true, true, true};  // mirrored across the top-right diagonal
    case 8:
      return {true, false, true};  // to be turned a quarter anticlockwise
    default:
      return {false, false, false};
  }
}

// Where stored pixel (x, y) lands in the upright picture, counted in pixels:
// start + x * alongRow + y * acrossRows.
struct Steps {
  ptrdiff_t start, alongRow, acrossRows;
};

Steps MeasureSteps(int orientation, const Picture& upright) {
  Axes a = AxesOf(orientation);
  ptrdiff_t w = upright.width, h = upright.height;
  ptrdiff_t start = (a.reverseX ? w - 1 : 0) + (a.reverseY ? (h - 1) * w : 0);
  ptrdiff_t stepX = a.reverseX ? -1 : 1, stepY = a.reverseY ? -w : w;
  if (a.sideways) return {start, stepY, stepX};
  return {start, stepX, stepY};
}

template <int N>
void PlaceRows(Picture& upright, const Steps& s, const uint8_t* const* rows, int first, int count,
               int storedWidth) {
  uint8_t* pixels = upright.pixels.data();
  if (s.acrossRows == 1 || s.acrossRows == -1) {
    // Stored sideways: the rows land side by side, so each upright row takes one short run
    // from all of them at once rather than one pixel per row.
    for (int x = 0; x < storedWidth; ++x) {
      uint8_t* at = pixels + (s.start + x * s.alongRow + first * s.acrossRows) * N;
      for (int i = 0; i < count; ++i, at += s.acrossRows * N) std::memcpy(at, rows[i] + x * N, N);
    }
    return;
  }
  for (int i = 0; i < count; ++i) {
    uint8_t* at = pixels + (s.start + (first + i) * s.acrossRows) * N;
    if (s.alongRow == 1) {
      std::memcpy(at, rows[i], size_t(storedWidth) * N);
      continue;
    }
    for (int x = 0; x < storedWidth; ++x, at -= N) std::memcpy(at, rows[i] + x * N, N);
  }
}

template <int N>
void PlacePixels(Picture& upright, const Steps& s, const uint8_t* pixels, int x, int step, int y,
                 int count) {
  uint8_t* at = upright.pixels.data() + (s.start + x * s.alongRow + y * s.acrossRows) * N;
  for (int i = 0; i < count; ++i, at += step * s.alongRow * N, pixels += N)
    std::memcpy(at, pixels, N);
}

// Cycle by cycle, so that each pixel moves once; a bit a pixel marks those already moved.
// Slow on a large picture, but it needs no second one.
template <int N>
bool TransposeInPlace(uint8_t* pixels, int64_t rows, int64_t columns) noexcept {
  int64_t n = rows * columns;
  if (rows == 1 || columns == 1) return true;  // one row or column: the same bytes either way
  std::vector<uint64_t> moved;
  try {
    moved.assign(size_t((n + 63) / 64), 0);
  } catch (const std::bad_alloc&) {
    return false;
  }
  // The pixel at i = row * columns + column belongs at column * rows + row, which is
  // i * rows modulo n - 1; the first and the last pixel stay.
  for (int64_t first = 1; first < n - 1; ++first) {
    if (moved[size_t(first / 64)] >> (first % 64) & 1) continue;
    uint8_t carried[N];
    std::memcpy(carried, pixels + first * N, N);
    int64_t i = first;
    do {
      i = i * rows % (n - 1);
      for (int c = 0; c < N; ++c) std::swap(carried[c], pixels[i * N + c]);
      moved[size_t(i / 64)] |= uint64_t(1) << (i % 64);
    } while (i != first);
  }
  return true;
}

void MirrorRows(Picture& p) {
  size_t n = size_t(p.channels), row = size_t(p.width) * n;
  for (int y = 0; y < p.height; ++y) {
    uint8_t* left = &p.pixels[size_t(y) * row];
    uint8_t* right = left + row - n;
    for (; left < right; left += n, right -= n) std::swap_ranges(left, left + n, right);
  }
}

void ReverseRowOrder(Picture& p) {
  size_t row = size_t(p.width) * size_t(p.channels);
  for (int top = 0, bottom = p.height - 1; top < bottom; ++top, --bottom)
    std::swap_ranges(&p.pixels[size_t(top) * row], &p.pixels[size_t(top + 1) * row],
                     &p.pixels[size_t(bottom) * row]);
}

}  // namespace

void TurnSizes(Picture& picture, int orientation) noexcept {
  Axes a = AxesOf(orientation);
  if (a.sideways) {
    std::swap(picture.width, picture.height);
    std::swap(picture.fullWidth, picture.fullHeight);
    std::swap(picture.firstColumnCut, picture.firstRowCut);
  }
  if (picture.block == 1) return;
  // Mirrored, the blocks cut short at one end are cut short at the other.
  if (a.reverseX)
    picture.firstColumnCut =
        picture.width * picture.block - picture.fullWidth - picture.firstColumnCut;
  if (a.reverseY)
    picture.firstRowCut = picture.height * picture.block - picture.fullHeight - picture.firstRowCut;
}

void PlaceStoredRows(Picture& upright, int orientation, const uint8_t* const* rows, int first,
                     int count) noexcept {
  Steps s = MeasureSteps(orientation, upright);
  int storedWidth = StoredSideways(orientation) ? upright.height : upright.width;
  if (upright.channels == 4)
    PlaceRows<4>(upright, s, rows, first, count, storedWidth);
  else
    PlaceRows<3>(upright, s, rows, first, count, storedWidth);
}

void PlaceStoredPixels(Picture& upright, int orientation, const uint8_t* pixels, int x, int step,
                       int y, int count) noexcept {
  Steps s = MeasureSteps(orientation, upright);
  if (upright.channels == 4)
    PlacePixels<4>(upright, s, pixels, x, step, y, count);
  else
    PlacePixels<3>(upright, s, pixels, x, step, y, count);
}

bool TurnUpright(Picture& picture) noexcept {
  int orientation = picture.orientation;
  if (orientation < 2 || orientation > 8) {
    picture.orientation = 1;
    return true;
  }
  Axes a = AxesOf(orientation);
  if (a.sideways) {
    bool turned = picture.channels == 4
                      ? TransposeInPlace<4>(picture.pixels.data(), picture.height, picture.width)
                      : TransposeInPlace<3>(picture.pixels.data(), picture.height, picture.width);
    if (!turned) return false;
  }
  TurnSizes(picture, orientation);
  if (a.reverseX) MirrorRows(picture);
  if (a.reverseY) ReverseRowOrder(picture);
  picture.orientation = 1;
  return true;
}
