// bench/conversion.cpp - Process's cost per picture on a small and a large folder of TIFFs.
#include "bench/conversion.h"

#include <tiffio.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/measure.h"

namespace fs = std::filesystem;

namespace {

constexpr double MostGrowth = 1.3;

// A small scan as a TIFF, its pixels made from its number so that no two files are alike.
bool WriteSmallTiff(const std::string& path, int number) {
  const int width = 96, height = 72;
  TIFF* tiff = TIFFOpen(path.c_str(), "w");
  if (!tiff) return false;
  TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, uint32_t(width));
  TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, uint32_t(height));
  TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, uint16_t(8));
  TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, uint16_t(3));
  TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
  TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
  TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, uint32_t(height));
  std::vector<uint8_t> row(size_t(width) * 3);
  bool ok = true;
  for (int y = 0; y < height && ok; y++) {
    for (int x = 0; x < width; x++) {
      row[size_t(x) * 3] = uint8_t(x * 2 + number);
      row[size_t(x) * 3 + 1] = uint8_t(y * 3 + number / 7);
      row[size_t(x) * 3 + 2] = uint8_t((x + y) ^ number);
    }
    ok = TIFFWriteScanline(tiff, row.data(), uint32_t(y), 0) == 1;
  }
  TIFFClose(tiff);
  return ok;
}

// Scanner names of the length cameras give, numbered in list order.
std::string ScanName(int number) {
  char name[64];
  std::snprintf(name, sizeof name, "SCAN_20241203_archive_box_%05d.tif", number);
  return name;
}

// The folder of `count` TIFFs, made unless it is there whole already.
bool PrepareTiffFolder(const std::string& folder, int count) {
  std::error_code error;
  if (fs::exists(folder + "/" + ScanName(count), error)) return true;
  fs::remove_all(folder, error);
  fs::create_directories(folder, error);
  for (int i = 1; i <= count; i++)
    if (!WriteSmallTiff(folder + "/" + ScanName(i), i)) return false;
  return true;
}

// The median CPU seconds per picture over the runs, each on a fresh copy; 0 when a run failed.
double CpuPerPicture(const std::string& pristine, const std::string& copy, int count, int runs,
                     const std::string& self, const std::string& log) {
  std::vector<Cost> costs;
  for (int run = 0; run < runs; run++) {
    std::error_code error;
    fs::remove_all(copy, error);
    fs::copy(pristine, copy, fs::copy_options::recursive, error);
    if (error) return 0;
    std::fprintf(stderr, "run %d of %d: Quorel on %d TIFF pictures\n", run + 1, runs, count);
    Cost cost = RunMeasured({self, "--quorel-thumbnails", copy}, copy, log);
    fs::remove_all(copy, error);
    if (!cost.ok) return 0;
    costs.push_back(cost);
  }
  return MedianCost(costs).cpu / count;
}

}  // namespace

void MeasureConversion(const std::string& work, int runs, const std::string& self) {
  const int small = 500, large = 6000;
  std::string folders = fs::absolute(work + "/tiff-albums").string();
  std::string log = fs::absolute(work + "/logs/tiff-conversion.log").string();
  double perPicture[2] = {0, 0};
  int counts[2] = {small, large};
  for (int i = 0; i < 2; i++) {
    std::string pristine = folders + "/" + std::to_string(counts[i]);
    if (!PrepareTiffFolder(pristine, counts[i])) {
      std::printf("\nProcess converting small TIFF pictures: cannot make %s\n", pristine.c_str());
      return;
    }
    perPicture[i] = CpuPerPicture(pristine, pristine + "-run", counts[i], runs, self, log);
  }
  std::printf("\nProcess converting small TIFF pictures (96 x 72) to JPEG, thumbnails included:\n");
  if (perPicture[0] <= 0 || perPicture[1] <= 0) {
    std::printf("  a run failed: see %s\n", log.c_str());
    return;
  }
  double ratio = perPicture[1] / perPicture[0];
  std::printf("  %5d pictures: %.2f ms CPU time per picture\n", small, perPicture[0] * 1000);
  std::printf("  %5d pictures: %.2f ms CPU time per picture\n", large, perPicture[1] * 1000);
  std::printf("  %d against %d: %.2fx per picture (target <= %.1fx) %s\n", large, small, ratio,
              MostGrowth, ratio <= MostGrowth ? "met" : "MISSED");
}
