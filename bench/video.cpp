// bench/video.cpp - a phone's 4K video thumbnailed by Quorel and by the ffmpeg command.
#include "bench/video.h"

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/measure.h"
#include "imaging/picture.h"
#include "process/process.h"

namespace fs = std::filesystem;

namespace {

// The CPU-time goal in seconds, checked against the first measure, Quorel's thumbnail alone.
constexpr double MostCpuSeconds = 0.5;

// The clip, made unless it is there already; false when ffmpeg cannot make it.
bool PrepareClip(const std::string& clip, const std::string& log) {
  std::error_code error;
  // Any existing file at `clip` is reused unchecked; only its presence counts.
  if (fs::exists(clip, error)) return true;
  std::fprintf(stderr, "making a 60 s 4K clip (once): %s\n", clip.c_str());
  // Writing to a partial name and renaming only on success keeps an interrupted run from leaving a
  // clip that later runs would take as complete.
  std::string partial = clip + ".part.mp4";
  Cost made = RunMeasured({"ffmpeg",
                           "-nostdin",
                           "-v",
                           "error",
                           "-y",
                           "-f",
                           "lavfi",
                           "-i",
                           "testsrc2=s=3840x2160:r=30:d=60",
                           "-f",
                           "lavfi",
                           "-i",
                           "sine=frequency=440:duration=60",
                           "-c:v",
                           "libx264",
                           "-preset",
                           "superfast",
                           "-crf",
                           "20",
                           "-g",
                           "30",
                           "-pix_fmt",
                           "yuv420p",
                           "-c:a",
                           "aac",
                           "-shortest",
                           partial},
                          fs::path(clip).parent_path().string(), log);
  if (!made.ok) return false;
  fs::rename(partial, clip, error);
  return !error;
}

struct VideoMeasure {
  std::string what;
  std::vector<std::string> command;
  std::string output;  // the thumbnail it writes, removed before each run
  std::vector<Cost> costs;
};

void PrintRow(const VideoMeasure& m) {
  if (m.costs.empty()) {
    std::printf("  %-44s  failed\n", m.what.c_str());
    return;
  }
  Cost c = MedianCost(m.costs);
  std::printf("  %-44s  %7.3f s  %7.3f s  %7.1f MiB\n", m.what.c_str(), c.wall, c.cpu, c.peakMiB);
}

}  // namespace

// Reads the clip as a picture at the thumbnail height and writes it as JPEG. It returns 0 on
// success and 1 on any failure, in the form of an exit status.
int WriteVideoThumbnail(const std::string& clip, const std::string& thumbnail) {
  fs::path path(clip);
  // The folder is passed with a trailing "/" and the file name separately.
  std::string folder = path.parent_path().string() + "/";
  PictureRead read = PictureAtHeight(folder, path.filename().string(), ThumbnailHeight);
  if (!read.picture) return 1;
  return WritePictureJpeg(read.picture, thumbnail, ProcessJpegQuality) == PictureFault::None ? 0
                                                                                             : 1;
}

void MeasureVideoThumbnail(const std::string& work, int runs, const std::string& self) {
  std::string folder = fs::absolute(work + "/video").string();
  std::string log = fs::absolute(work + "/logs/video.log").string();
  std::error_code error;
  fs::create_directories(folder + "/album", error);
  fs::create_directories(work + "/logs", error);
  std::string clip = folder + "/album/VID_4K_60s.mp4";
  std::printf(
      "\nThe thumbnail of a phone's video (60 s, 3840 x 2160, 30 frames a second, H.264):\n");
  // When ffmpeg is absent, the short-circuit skips PrepareClip.
  if (!FindProgram("ffmpeg") || !PrepareClip(clip, log)) {
    std::printf("  no clip: ffmpeg is missing or failed (see %s)\n", log.c_str());
    return;
  }
  std::string alone = folder + "/alone.jpg", theirs = folder + "/ffmpeg.jpg";
  // Order matters: the target reads measures[0] and the ratios read measures[2]. Each entry names
  // the file its run must leave behind to count.
  std::vector<VideoMeasure> measures = {
      {"Quorel, the thumbnail alone", {self, "--video-thumbnail", clip, alone}, alone, {}},
      {"Quorel, Process on the clip's folder",
       {self, "--quorel-thumbnails", folder + "/album"},
       folder + "/album/1VID_4K_60s.mp4",
       {}},
      {"ffmpeg -ss 1 -frames:v 1 -vf scale=-2:160",
       {"ffmpeg", "-nostdin", "-v", "error", "-y", "-ss", "1", "-i", clip, "-frames:v", "1", "-vf",
        "scale=-2:160", "-q:v", "2", theirs},
       theirs,
       {}},
  };
  for (int run = 0; run < runs; ++run)
    for (VideoMeasure& m : measures) {
      // Removing the output first means the existence check after the run shows this run wrote it,
      // not an earlier one.
      fs::remove(m.output, error);
      std::fprintf(stderr, "run %d of %d: %s\n", run + 1, runs, m.what.c_str());
      Cost cost = RunMeasured(m.command, folder, log);
      // Only runs that succeed and leave their output enter the median; a measure with none prints
      // "failed".
      if (cost.ok && fs::exists(m.output, error)) m.costs.push_back(cost);
    }
  std::printf("  %-44s  %9s  %9s  %11s\n", "", "wall", "CPU", "peak memory");
  for (const VideoMeasure& m : measures) PrintRow(m);
  // The target and ratios need Quorel's own runs, so nothing more prints without them.
  if (measures[0].costs.empty()) return;
  double cpu = MedianCost(measures[0].costs).cpu;
  std::printf("  Quorel's thumbnail: %.3f s CPU time (target <= %.1f s) %s\n", cpu, MostCpuSeconds,
              cpu <= MostCpuSeconds ? "met" : "MISSED");
  // The ratios also need ffmpeg's runs; otherwise they are left out.
  if (!measures[2].costs.empty())
    std::printf("  Quorel / ffmpeg: %.2fx wall time, %.2fx CPU time\n",
                MedianCost(measures[0].costs).wall / MedianCost(measures[2].costs).wall,
                cpu / MedianCost(measures[2].costs).cpu);
}
