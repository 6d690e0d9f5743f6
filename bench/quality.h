// bench/quality.h - how faithful the thumbnails Process wrote are: each one against the exact
// area average of its picture, decoded whole at full size and turned upright, at the size
// Process gives a thumbnail of that picture. PSNR over the red, green and blue samples.
//
// The thumbnail went through JPEG coding at quality 90, the average did not, so the first
// score counts the coding's loss as well as the scaling's. The second score writes the average
// through the same coder first: what is left is the scaling alone, and a thumbnail made from
// the full picture by the exact average scores the most there is (99 stands for identical).
//
// Operations:
//   MeasureThumbnails(pictures, thumbnails, names, scratch)  both scores for every thumbnail
//                                                            "1" + name; `scratch` is a file
//                                                            it may write
#pragma once
#include <string>
#include <vector>

struct PsnrScore {
  double minDb = 0, meanDb = 0;
  std::string worst;  // the picture whose thumbnail scored lowest
};

struct ThumbnailQuality {
  int measured = 0;
  int missing = 0;    // no thumbnail, or not readable as JPEG
  int wrongSize = 0;  // not the size Process gives
  PsnrScore exact;    // against the average itself
  PsnrScore coded;    // against the average written at quality 90
};

ThumbnailQuality MeasureThumbnails(const std::string& pictures, const std::string& thumbnails,
                                   const std::vector<std::string>& names,
                                   const std::string& scratch);
