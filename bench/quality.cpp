// bench/quality.cpp - thumbnail PSNR against the exact area average.
#include "bench/quality.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "imaging/codecs.h"
#include "imaging/picture.h"
#include "process/process.h"
#include "tests/support/pictures.h"
#include "workspace/scan.h"

namespace {

// The picture's thumbnail as it should be: the mean of the area under each pixel of the
// whole picture, decoded at full size and turned upright.
bool MakeReference(const std::string& path, Picture& reference) {
  PictureRef whole = ReadPicture(path).picture;
  if (!whole) return false;
  PictureSize size = ScaledSize(whole->width, whole->height, ThumbnailHeight);
  reference = AreaAverage(*whole, size.width, size.height);
  return reference.width == size.width && reference.height == size.height;
}

// Identical pictures score 99 dB rather than infinity, to keep the table's columns.
double Psnr(const Picture& a, const Picture& b) {
  return std::min(99.0, testpictures::PeakSignalToNoise(a, b));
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
    if (DecodeJpegFile(thumbnails + "/" + ThumbnailName(name), thumbnail) != PictureFault::None ||
        thumbnail.channels != reference.channels) {
      q.missing++;
      continue;
    }
    if (thumbnail.width != reference.width || thumbnail.height != reference.height) {
      q.wrongSize++;
      continue;
    }
    if (!EncodeJpegFile(reference, scratch, 10 * ProcessJpegQuality) ||
        DecodeJpegFile(scratch, coded) != PictureFault::None)
      continue;
    AddScore(q.exact, Psnr(thumbnail, reference), name, q.measured);
    AddScore(q.coded, Psnr(thumbnail, coded), name, q.measured);
    q.measured++;
  }
  std::remove(scratch.c_str());
  return q;
}
