// imaging/scale.cpp - area-averaging scaler.
//
// Each output pixel is the mean of the source area under it, every source pixel weighted by
// the share of it that the output pixel covers. For each output row the source rows under it
// are summed down first, whole rows at a time with integer weights, a loop the compiler turns
// into vector instructions; the sums are then averaged across once per output row. When
// shrinking, every source byte costs one multiply-add, and only one row of sums is held.
//
// Colour under transparency counts by its alpha (premultiplied): a pixel nobody sees adds
// nothing to its neighbours, so a transparent edge averaged and then blended onto white is
// what blending first and averaging after would give. Alpha itself is averaged plainly, and
// the colour is given back straight, divided by the averaged alpha.
//
// A picture decoded at a reduced scale is averaged as the full picture it stands for: each of
// its pixels covers a block, except that the blocks along the edge where the full picture ends
// within a block cover only what is left of it. Taking those as whole blocks would stretch the
// picture by up to a block less one pixel.
#include <algorithm>
#include <new>
#include <vector>

#include "imaging/codecs.h"

namespace {
// Weights are integers adding up to WeightOne for every output pixel along each axis.
constexpr int WeightBits = 14;
constexpr int64_t WeightOne = int64_t(1) << WeightBits;

// One axis of the source: `pixels` pixels, each covering `block` pixels of a line `full`
// pixels long, the first of them short by `cut`; the last one ends with the line.
struct Line {
  int pixels, full, block, cut;
};

// One axis of a picture as the scaler reads it; a picture decoded whole stands for itself.
Line LineOf(const Picture& p, int pixels, int full, int cut) {
  if (p.block == 1) return {pixels, pixels, 1, 0};
  return {pixels, full, p.block, cut};
}

// Every source pixel covers some of the line, and together they cover all of it.
bool Fits(const Line& l) {
  if (l.block < 1 || l.full < 1 || l.cut < 0 || l.cut >= l.block) return false;
  int64_t end = int64_t(l.pixels) * l.block - l.cut;
  return end >= l.full && end - l.block < l.full;
}

// Source pixel s spans [(s * block - cut) * outputs, ((s + 1) * block - cut) * outputs), cut to
// the line, and output i spans [i * full, (i + 1) * full) on a common integer grid. Each weight
// is the difference of two rounded running shares, so the weights of an output add up to
// WeightOne exactly and each is within one unit of its true share.
Coverage MeasureCoverage(const Line& source, int outputs) {
  Coverage c;
  int64_t full = source.full, block = source.block, cut = source.cut;
  c.first.resize(size_t(outputs));
  c.begin.resize(size_t(outputs) + 1);
  c.weight.reserve(size_t(source.pixels) + size_t(outputs));
  auto share = [&](int64_t covered) { return (covered * WeightOne + full / 2) / full; };
  auto end = [&](int64_t s) { return ((s + 1) * block - cut) * outputs; };
  for (int i = 0; i < outputs; ++i) {
    int64_t start = int64_t(i) * full, stop = start + full;
    int64_t s = (start + cut * outputs) / (block * outputs);
    c.first[size_t(i)] = int(s);
    c.begin[size_t(i)] = int(c.weight.size());
    int64_t given = 0;
    for (; s < source.pixels && end(s - 1) < stop; ++s) {
      int64_t upTo = std::min(stop, end(s)) - start;
      c.weight.push_back(uint32_t(share(upTo) - given));
      given = share(upTo);
    }
  }
  c.begin[size_t(outputs)] = int(c.weight.size());
  return c;
}

void AddWeightedRow(const uint8_t* source, uint32_t weight, uint32_t* sums, size_t length) {
  for (size_t i = 0; i < length; ++i) sums[i] += weight * source[i];
}

// The colour of each pixel times its alpha. The weights down an output row add up to WeightOne,
// so a sum stays below WeightOne x 255 x 255, well within 32 bits.
void AddWeightedPremultipliedRow(const uint8_t* source, uint32_t weight, uint32_t* sums,
                                 size_t length) {
  for (size_t i = 0; i + 4 <= length; i += 4) {
    uint32_t alpha = source[i + 3], weighted = weight * alpha;
    sums[i] += weighted * source[i];
    sums[i + 1] += weighted * source[i + 1];
    sums[i + 2] += weighted * source[i + 2];
    sums[i + 3] += weighted;
  }
}

void AddRowToSums(const uint8_t* source, uint32_t weight, uint32_t* sums, size_t length,
                  int channels) {
  if (channels == 4)
    AddWeightedPremultipliedRow(source, weight, sums, length);
  else
    AddWeightedRow(source, weight, sums, length);
}

// An averaged pixel of premultiplied colour and plain alpha, given back with straight colour.
// Where nothing was visible the colour is black, which no blending shows.
void StraightenColour(const int64_t* total, uint8_t* out) {
  constexpr int64_t Half = (WeightOne * WeightOne) / 2;
  int64_t alpha = total[3];
  for (int ch = 0; ch < 3; ++ch)
    out[ch] = alpha > 0 ? uint8_t(std::min<int64_t>(255, (total[ch] + alpha / 2) / alpha)) : 0;
  out[3] = uint8_t((alpha + Half) >> (2 * WeightBits));
}

template <int Channels>
void AverageAcross(const uint32_t* sums, const Coverage& c, uint8_t* out) {
  constexpr int64_t Half = (WeightOne * WeightOne) / 2;
  int outputs = int(c.first.size());
  for (int i = 0; i < outputs; ++i, out += Channels) {
    const uint32_t* p = sums + size_t(c.first[size_t(i)]) * Channels;
    int64_t total[Channels] = {};
    for (int k = c.begin[size_t(i)]; k < c.begin[size_t(i) + 1]; ++k, p += Channels) {
      int64_t w = c.weight[size_t(k)];
      for (int ch = 0; ch < Channels; ++ch) total[ch] += w * p[ch];
    }
    if constexpr (Channels == 4) {
      StraightenColour(total, out);
    } else {
      for (int ch = 0; ch < Channels; ++ch)
        out[ch] = uint8_t((total[ch] + Half) >> (2 * WeightBits));
    }
  }
}

// A picture whose buffer holds exactly its rows, which the scaler walks without checks.
bool IsConsistent(const Picture& p) {
  return p.width >= 1 && p.height >= 1 && (p.channels == 3 || p.channels == 4) &&
         p.pixels.size() == size_t(p.width) * size_t(p.height) * size_t(p.channels);
}

}  // namespace

Picture AreaAverage(const Picture& in, int width, int height) {
  Picture out;
  if (!IsConsistent(in) || width < 1 || height < 1) return out;
  size_t sourceRow = size_t(in.width) * in.channels;
  // The row of sums is as wide as the source: only a made-up picture of millions of pixels
  // a row comes near the bound.
  if (int64_t(width) * height * in.channels > MaxPictureBytes ||
      int64_t(sourceRow * sizeof(uint32_t)) > MaxPictureBytes / 4)
    return out;
  Line alongRows = LineOf(in, in.width, in.fullWidth, in.firstColumnCut);
  Line alongColumns = LineOf(in, in.height, in.fullHeight, in.firstRowCut);
  if (!Fits(alongRows) || !Fits(alongColumns)) return out;
  out.damaged = in.damaged;
  out.width = out.fullWidth = width;
  out.height = out.fullHeight = height;
  out.channels = in.channels;
  size_t rowLength = size_t(width) * in.channels;
  out.pixels.resize(rowLength * height);
  Coverage across = MeasureCoverage(alongRows, width);
  Coverage down = MeasureCoverage(alongColumns, height);
  std::vector<uint32_t> sums(sourceRow);
  for (int y = 0; y < height; ++y) {
    std::fill(sums.begin(), sums.end(), 0u);
    int sy = down.first[size_t(y)];
    for (int k = down.begin[size_t(y)]; k < down.begin[size_t(y) + 1]; ++k, ++sy)
      AddRowToSums(&in.pixels[size_t(sy) * sourceRow], down.weight[size_t(k)], sums.data(),
                   sourceRow, in.channels);
    uint8_t* row = &out.pixels[size_t(y) * rowLength];
    if (in.channels == 4)
      AverageAcross<4>(sums.data(), across, row);
    else
      AverageAcross<3>(sums.data(), across, row);
  }
  return out;
}

// Summed down and then averaged across, as AreaAverage does, so the pixels are identical; the
// rows summed down are as wide as the source, where the loop runs in vector instructions.
// Neighbouring output rows share at most the one source row that straddles them, and that row
// ends the upper one before it starts the lower: one row of sums is all that is held.
bool StartRowAverage(RowAverage& a, int width, int height, int channels, int outWidth,
                     int outHeight) {
  if (width < 1 || height < 1 || outWidth < 1 || outHeight < 1) return false;
  if (channels != 3 && channels != 4) return false;
  int64_t outputs = int64_t(outWidth) * outHeight * channels;
  int64_t sourceRow = int64_t(width) * channels;
  if (outputs > MaxPictureBytes || sourceRow * int64_t(sizeof(uint32_t)) > MaxPictureBytes / 4)
    return false;
  try {
    a = RowAverage();
    a.sourceWidth = width;
    a.sourceHeight = height;
    a.channels = channels;
    a.across = MeasureCoverage({width, width, 1, 0}, outWidth);
    a.down = MeasureCoverage({height, height, 1, 0}, outHeight);
    a.sums.assign(size_t(sourceRow), 0);
    a.out.width = a.out.fullWidth = outWidth;
    a.out.height = a.out.fullHeight = outHeight;
    a.out.channels = channels;
    a.out.pixels.resize(size_t(outputs));
  } catch (const std::bad_alloc&) {
    a = RowAverage();
    return false;
  }
  return true;
}

void AddAverageRow(RowAverage& a, const uint8_t* row) noexcept {
  if (a.rowsIn >= a.sourceHeight || a.out.pixels.empty()) return;
  int y = a.rowsIn++;
  size_t sourceRow = size_t(a.sourceWidth) * a.channels;
  size_t rowLength = size_t(a.out.width) * a.channels;
  for (int i = a.lowest; i < a.out.height && a.down.first[size_t(i)] <= y; ++i) {
    int begin = a.down.begin[size_t(i)], taken = a.down.begin[size_t(i) + 1] - begin;
    int last = a.down.first[size_t(i)] + taken - 1;
    uint32_t* sums = a.sums.data();
    if (y == a.down.first[size_t(i)]) std::fill(sums, sums + sourceRow, 0u);
    AddRowToSums(row, a.down.weight[size_t(begin + y - a.down.first[size_t(i)])], sums, sourceRow,
                 a.channels);
    if (y < last) continue;
    uint8_t* out = &a.out.pixels[size_t(i) * rowLength];
    if (a.channels == 4)
      AverageAcross<4>(sums, a.across, out);
    else
      AverageAcross<3>(sums, a.across, out);
    a.lowest = i + 1;
  }
}
