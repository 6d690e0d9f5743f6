// bench/again.cpp - Process's first, second and third run on one album of 1,000 photographs.
#include "bench/again.h"

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "bench/measure.h"
#include "imaging/picture.h"

namespace fs = std::filesystem;

namespace {

constexpr int AlbumPictures = 1000;
constexpr int NewPictures = AlbumPictures / 100;
constexpr double SecondRunAtMost = 0.03;

// A photograph-sized JPEG above the reduce target, its content made from its number so that
// no two are alike: 1600 x 1200, smooth gradients and a fine pattern.
bool WritePhotograph(const std::string& path, int number) {
  auto picture = std::make_shared<Picture>();
  if (!SizePicture(*picture, 1600, 1200, 3)) return false;
  for (int y = 0; y < picture->height; y++)
    for (int x = 0; x < picture->width; x++) {
      uint8_t* p = &picture->pixels[(size_t(y) * picture->width + x) * 3];
      p[0] = uint8_t(x / 7 + number);
      p[1] = uint8_t(y / 5 + number * 3);
      p[2] = uint8_t(((x ^ y) & 31) * 4 + number);
    }
  return WritePictureJpeg(picture, path, 9) == PictureFault::None;
}

std::string PhotoName(int number) {
  char name[48];
  std::snprintf(name, sizeof name, "PXL_20240613_0915%04d_MP.jpg", number);
  return name;
}

// The album and the new pictures, made unless they are there whole already.
bool PrepareFolder(const std::string& folder, int first, int count) {
  std::error_code error;
  if (fs::exists(folder + "/" + PhotoName(first + count - 1), error)) return true;
  fs::remove_all(folder, error);
  fs::create_directories(folder, error);
  for (int i = first; i < first + count; i++)
    if (!WritePhotograph(folder + "/" + PhotoName(i), i)) return false;
  return true;
}

bool CopyInto(const std::string& from, const std::string& to) {
  std::error_code error;
  fs::create_directories(to, error);
  fs::copy(from, to, fs::copy_options::recursive | fs::copy_options::skip_existing, error);
  return !error;
}

struct Runs {
  std::vector<Cost> first, second, third, alone;
};

// One round: the album's three runs on a fresh copy, then the new pictures alone.
bool RunRound(const std::string& album, const std::string& fresh, const std::string& copy,
              const std::string& self, const std::string& log, Runs& runs) {
  std::error_code error;
  fs::remove_all(copy, error);
  if (!CopyInto(album, copy)) return false;
  const std::vector<std::string> command = {self, "--quorel-album", copy};
  Cost first = RunMeasured(command, copy, log);
  Cost second = RunMeasured(command, copy, log);
  if (!CopyInto(fresh, copy)) return false;
  Cost third = RunMeasured(command, copy, log);
  fs::remove_all(copy, error);
  if (!CopyInto(fresh, copy)) return false;
  Cost alone = RunMeasured(command, copy, log);
  fs::remove_all(copy, error);
  if (!first.ok || !second.ok || !third.ok || !alone.ok) return false;
  runs.first.push_back(first);
  runs.second.push_back(second);
  runs.third.push_back(third);
  runs.alone.push_back(alone);
  return true;
}

void PrintRow(const char* what, double seconds, double first) {
  std::printf("  %-44s %8.3f s   %6.3fx\n", what, seconds, seconds / first);
}

}  // namespace

void MeasureAgain(const std::string& work, int runs, const std::string& self) {
  std::string base = fs::absolute(work + "/again").string();
  std::string album = base + "/album", fresh = base + "/new", copy = base + "/run";
  std::string log = fs::absolute(work + "/logs/process-again.log").string();
  std::printf(
      "\nProcess again: %d photographs of 1600 x 1200, \"Reduce to 640 x 480\" and "
      "thumbnails, the page saved\n",
      AlbumPictures);
  if (!PrepareFolder(album, 1, AlbumPictures) ||
      !PrepareFolder(fresh, AlbumPictures + 1, NewPictures)) {
    std::printf("  cannot make the photographs in %s\n", base.c_str());
    return;
  }
  Runs measured;
  for (int round = 0; round < runs; round++) {
    std::fprintf(stderr, "round %d of %d: Process again\n", round + 1, runs);
    if (!RunRound(album, fresh, copy, self, log, measured)) {
      std::printf("  a run failed: see %s\n", log.c_str());
      return;
    }
  }
  double first = MedianCost(measured.first).wall, second = MedianCost(measured.second).wall;
  double third = MedianCost(measured.third).wall, alone = MedianCost(measured.alone).wall;
  std::printf("  median of %d; wall time, and against the first run\n", runs);
  PrintRow("first run", first, first);
  PrintRow("second run, nothing changed", second, first);
  PrintRow("third run, 1% new pictures", third, first);
  PrintRow("the new pictures alone, in a folder of their own", alone, first);
  std::printf("  second run %.3fx of the first (target <= %.2fx) %s\n", second / first,
              SecondRunAtMost, second <= SecondRunAtMost * first ? "met" : "MISSED");
  std::printf("  third run %.3f s against the new pictures alone plus the second run, %.3f s %s\n",
              third, alone + second, third <= alone + second ? "met" : "MISSED");
}
