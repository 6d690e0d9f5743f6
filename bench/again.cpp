// bench/again.cpp - Process's first, second and third run on one album of 1,000 photographs.
#include "bench/again.h"

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/measure.h"
#include "bench/photofolder.h"

namespace fs = std::filesystem;

namespace {

constexpr int AlbumPictures = 1000;
constexpr int NewPictures = AlbumPictures / 100;
constexpr double SecondRunAtMost = 0.03;

// The n-th picture of the grown album: one of the benchmark's photographs under a camera name
// of its own, with that photograph's ending.
std::string AlbumName(const std::vector<Photo>& photos, int number) {
  const std::string& photo = photos[size_t(number) % photos.size()].name;
  size_t dot = photo.rfind('.');
  char name[48];
  std::snprintf(name, sizeof name, "PXL_20240613_0915%04d_MP", number);
  return name + (dot == std::string::npos ? std::string() : photo.substr(dot));
}

// Pictures first to first + count - 1 as second names (hard links) of the photographs, so that
// a thousand of them cost the disk nothing; Process replaces a picture by renaming a new file
// over its name, never writing through the link.
bool PrepareFolder(const std::string& photosFolder, const std::vector<Photo>& photos,
                   const std::string& folder, int first, int count) {
  std::error_code error;
  if (fs::exists(folder + "/" + AlbumName(photos, first + count - 1), error)) return true;
  fs::remove_all(folder, error);
  fs::create_directories(folder, error);
  for (int i = first; i < first + count; i++) {
    std::string from = photosFolder + "/" + photos[size_t(i) % photos.size()].name;
    std::string to = folder + "/" + AlbumName(photos, i);
    error.clear();
    fs::create_hard_link(from, to, error);
    if (error && !fs::copy_file(from, to, error)) return false;
  }
  return true;
}

// Every file of `from` into `to` as a second name, or a copy where links cannot be made.
bool CopyInto(const std::string& from, const std::string& to) {
  std::error_code error;
  fs::create_directories(to, error);
  for (const auto& e : fs::directory_iterator(from, error)) {
    fs::path target = fs::path(to) / e.path().filename();
    std::error_code linked;
    fs::create_hard_link(e.path(), target, linked);
    if (linked && !fs::copy_file(e.path(), target, error)) return false;
  }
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

void MeasureAgain(const std::string& photosFolder, const std::string& work, int runs,
                  const std::string& self) {
  std::string base = fs::absolute(work + "/again").string();
  std::string album = base + "/album", fresh = base + "/new", copy = base + "/run";
  std::string log = fs::absolute(work + "/logs/process-again.log").string();
  std::printf(
      "\nProcess again: %d of the photographs above, \"Reduce to 640 x 480\" and "
      "thumbnails, the page saved\n",
      AlbumPictures);
  const std::vector<Photo> photos = ListPhotos(0);
  if (!PreparePhotoFolder(photosFolder, photos) ||
      !PrepareFolder(photosFolder, photos, album, 1, AlbumPictures) ||
      !PrepareFolder(photosFolder, photos, fresh, AlbumPictures + 1, NewPictures)) {
    std::printf("  cannot make the album in %s\n", base.c_str());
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
