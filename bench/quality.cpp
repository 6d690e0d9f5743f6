// bench/quality.cpp - thumbnail PSNR against the exact area average.
#include "bench/quality.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "imaging/codecs.h"
#include "process/process.h"
#include "workspace/scan.h"

namespace {

bool IsPngFile(const std::string& path) {
  unsigned char head[8] = {};
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return false;
  size_t got = std::fread(head, 1, sizeof head, f);
  std::fclose(f);
  static const unsigned char signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  return got == 8 && std::equal(head, head + 8, signature);
}

// The picture's thumbnail as it should be: the mean of the area under each pixel.
bool MakeReference(const std::string& path, Picture& reference) {
  Picture whole;
  if (!(IsPngFile(path) ? DecodePngFile(path, whole) : DecodeJpegFile(path, whole))) return false;
  if (!TurnUpright(whole)) return false;
  PictureSize size = ScaledSize(whole.width, whole.height, ThumbnailHeight);
  reference = AreaAverage(whole, size.width, size.height);
  return reference.width == size.width && reference.height == size.height;
}

double Psnr(const Picture& a, const Picture& b) {
  double sum = 0;
  for (size_t i = 0; i < a.pixels.size(); ++i) {
    double d = double(a.pixels[i]) - double(b.pixels[i]);
    sum += d * d;
  }
  double mse = sum / double(a.pixels.size());
  return mse == 0 ? 99 : 10 * std::log10(255.0 * 255.0 / mse);
}

void AddScore(PsnrScore& score, double db, const std::string& name, int before) {
  if (before == 0 || db < score.minDb) {
    score.minDb = db;
    score.worst = name;
  }
  score.meanDb = (score.meanDb * before + db) / (before + 1);
}

}  // namespace

ThumbnailQuality MeasureThumbnails(const std::string& pictures, const std::string& thumbnails,
                                   const std::vector<std::string>& names,
                                   const std::string& scratch) {
  ThumbnailQuality q;
  for (const std::string& name : names) {
    Picture reference, coded, thumbnail;
    if (!MakeReference(pictures + "/" + name, reference)) continue;  // not a picture to judge
    if (!DecodeJpegFile(thumbnails + "/" + ThumbnailName(name), thumbnail) ||
        thumbnail.channels != reference.channels) {
      q.missing++;
      continue;
    }
    if (thumbnail.width != reference.width || thumbnail.height != reference.height) {
      q.wrongSize++;
      continue;
    }
    if (!EncodeJpegFile(reference, scratch, 10 * ProcessJpegQuality) ||
        !DecodeJpegFile(scratch, coded))
      continue;
    AddScore(q.exact, Psnr(thumbnail, reference), name, q.measured);
    AddScore(q.coded, Psnr(thumbnail, coded), name, q.measured);
    q.measured++;
  }
  std::remove(scratch.c_str());
  return q;
}
