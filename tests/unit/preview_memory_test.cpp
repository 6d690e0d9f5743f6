// Process and the previews read ahead for the window share one memory budget: one large picture
// at a time between them. Each run is a child process of its own, whose peak resident memory
// the test reads.
#include <gtest/gtest.h>
#include <malloc.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "imaging/pixels.h"
#include "process/process.h"
#include "tests/support/fixtures.h"
#include "tests/support/formats.h"
#include "tests/support/pictures.h"
#include "workspace/previews.h"
#include "workspace/scan.h"

namespace {

// AddressSanitizer's allocator and shadow memory make resident sizes say nothing about the
// tool's own use.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool MemoryMeasurable = false;
#else
constexpr bool MemoryMeasurable = true;
#endif

const std::vector<std::string> Scans = {"scan1.tif", "scan2.tif"};

// What the window does as it shows the first scan: the neighbours read ahead. Process is
// pressed at once, while the first is being read, or once the reading ahead is done.
bool ProcessWhilePreviewsAreReadAhead(const std::string& album, bool atOnce) {
  StartImageServices();
  std::atomic<bool> reading{false};
  WatchPreviewReads([&reading](const std::string&) { reading = true; });
  std::vector<std::string> paths;
  for (const std::string& name : Scans) paths.push_back(album + name);
  PreparePreviews(paths, 200, 150);
  if (atOnce) {
    while (!reading) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  } else {
    WaitForPreparedPreviews();
  }
  ProcessSettings s;
  s.albumFolder = album;
  s.reduceTarget = 480;
  s.thumbnails = true;
  ProcessReport report = ProcessAlbum(s, EntriesOfNames(ListPictureNames(album)), nullptr);
  for (const StepReport& step : report.steps)
    if (!step.fault.empty()) return false;
  return report.steps.size() == 4;
}

TEST(PreviewMemory, ProcessPressedWhileNeighboursAreReadAheadCostsNoMoreThanLater) {
  if (!MemoryMeasurable) GTEST_SKIP() << "memory is not measurable under AddressSanitizer";
  TempFolder scratch;
  // Scans of 40 megapixels, 114 MiB each decoded: large pictures, which a preview of a TIFF
  // decodes whole before it averages them down.
  const std::string pristine = scratch / "pristine/";
  MakeFolder(pristine);
  for (const std::string& name : Scans)
    ASSERT_TRUE(testformats::WriteTiffFile({testpictures::MakeFlat(8000, 5000, 90, 120, 200)},
                                           pristine + name));
  malloc_trim(0);
  auto albumOf = [&](const std::string& run) {
    std::string album = scratch / run + "/";
    std::filesystem::copy(pristine, album);
    return album;
  };
  const long baseline = RunInChild([] { return true; }).peakMiB;
  const std::string laterAlbum = albumOf("later"), atOnceAlbum = albumOf("at-once");
  ChildRun later = RunInChild([&] { return ProcessWhilePreviewsAreReadAhead(laterAlbum, false); });
  ChildRun atOnce = RunInChild([&] { return ProcessWhilePreviewsAreReadAhead(atOnceAlbum, true); });
  std::printf("peak above a child's own %ld MiB: %ld MiB pressed later, %ld MiB at once\n",
              baseline, later.peakMiB - baseline, atOnce.peakMiB - baseline);
  EXPECT_TRUE(later.succeeded);
  EXPECT_TRUE(atOnce.succeeded);
  EXPECT_LE(double(atOnce.peakMiB - baseline), 1.15 * double(later.peakMiB - baseline));
}

}  // namespace
