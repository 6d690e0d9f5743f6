// album_bench - Quorel's Process against the programs a user might use instead, on the same
// folder of photographs, in one run, each program on a fresh copy of the folder and each in
// a child process of its own, so that its wall time, CPU time and peak memory are its own.
//
//   album_bench [PHOTOS [WORK]]   the benchmark: PHOTOS is the folder of photographs, made
//                                 when missing (default bench-photos), WORK holds the copies
//                                 and the programs' output (default bench-work)
//   album_bench --conversion WORK  Process's CPU time per picture on 500 and on 6,000 small
//                                 TIFF pictures (bench/conversion.h)
//   album_bench --again PHOTOS WORK  Process run again on a grown album (bench/again.h)
//   album_bench --video WORK      a 60 s 4K video's thumbnail by Quorel and by the ffmpeg
//                                 command (bench/video.h)
//   BENCH_RUNS=n                  runs of every measure, the median kept (default 3)
//   BENCH_PHOTOS=n                only the first n photographs (default all), in a folder of
//                                 their own beside PHOTOS
//
// The jobs, at Process's fixed thumbnail height of 160 and quality 90:
//   thumbnails   Quorel at the start-up options; vipsthumbnail; ImageMagick and
//                GraphicsMagick mogrify with their JPEG size hints; the decode floor
//   album        Quorel reducing to 480 rows ("Reduce to 640 x 480"), making thumbnails of the
//                reduced pictures and saving the page; the same two steps by each program;
//                llgal and igal2 making their albums with slides 480 high
//
// The benchmark re-runs its own binary for the parts that are its own:
//   album_bench --quorel-thumbnails FOLDER | --quorel-album FOLDER
//   album_bench --decode-floor FOLDER NAME...
//   album_bench --video-thumbnail CLIP THUMBNAIL
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "bench/again.h"
#include "bench/conversion.h"
#include "bench/decodefloor.h"
#include "bench/measure.h"
#include "bench/photofolder.h"
#include "bench/quality.h"
#include "bench/quorelrun.h"
#include "bench/report.h"
#include "bench/video.h"
#include "process/process.h"

namespace fs = std::filesystem;

namespace {

const std::string Thumbnails = "thumbnails, 160 high";
const std::string Album = "reduce to 480, thumbnails";

using Names = std::vector<std::string>;
using Job = std::function<Cost(const std::string& folder, const std::string& log)>;

// One program doing one job; `run` does it in the given folder and returns what it cost.
struct Measure {
  std::string key, job, program;
  bool quorel = false;
  Names needs;  // programs that must be installed
  Job run;
  // Where it writes its thumbnails, to see that it wrote one per picture: a folder under the
  // copy and the names' beginning. No folder: it writes none.
  std::string thumbnails, prefix;
  std::vector<Cost> runs;
  std::string problem;  // why the rest of its runs were left out
};

Measure MakeMeasure(const std::string& key, const std::string& job, const std::string& program,
                    const Names& needs, const Names& thumbnails, Job run) {
  Measure m;
  m.key = key;
  m.job = job;
  m.program = program;
  m.quorel = program.compare(0, 6, "Quorel") == 0;
  m.needs = needs;
  if (thumbnails.size() == 2) {
    m.thumbnails = thumbnails[0];
    m.prefix = thumbnails[1];
  }
  m.run = std::move(run);
  return m;
}

std::string OwnBinary() {
  char path[PATH_MAX];
  ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
  return n > 0 ? std::string(path, size_t(n)) : "album_bench";
}

Names Concat(Names a, const Names& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// Files in a folder whose names start with `prefix`, in name order: the second step's input.
Names FilesStartingWith(const std::string& folder, const std::string& prefix) {
  Names names;
  std::error_code error;
  for (const auto& e : fs::directory_iterator(folder, error)) {
    std::string name = e.path().filename().string();
    if (e.is_regular_file() && name.compare(0, prefix.size(), prefix) == 0) names.push_back(name);
  }
  std::sort(names.begin(), names.end());
  return names;
}

Cost One(const Names& command, const std::string& folder, const std::string& log) {
  return RunMeasured(command, folder, log);
}

// A job in two steps: the second step's command is made once the first has written its files.
Cost Two(const Names& first, const std::string& firstFolder, const std::function<Names()>& second,
         const std::string& secondFolder, const std::string& log) {
  Cost total;
  total.ok = true;
  AddStep(total, RunMeasured(first, firstFolder, log));
  AddStep(total, RunMeasured(second(), secondFolder, log));
  return total;
}

std::vector<Measure> ListMeasures(const Names& names) {
  const std::string self = OwnBinary();
  const Names vips = {"vipsthumbnail", "--size"}, q90 = {"-quality", "90"};
  auto magick = [=](const Names& tool, const std::string& out, const Names& hint,
                    const Names& resize, const Names& inputs) {
    return Concat(Concat(Concat(Concat(tool, {out, "-format", "jpg"}), hint), Concat(resize, q90)),
                  inputs);
  };
  auto im = [=](const std::string& out, const std::string& size, const Names& resize,
                const Names& in) {
    return magick({"mogrify", "-path"}, out, {"-define", "jpeg:size=" + size}, resize, in);
  };
  auto gm = [=](const std::string& out, const std::string& size, const Names& resize,
                const Names& in) {
    return magick({"gm", "mogrify", "-output-directory"}, out, {"-size", size}, resize, in);
  };
  auto made = [](const std::string& folder) {
    fs::create_directories(folder);
    return folder;
  };
  // The llgal default commands, at quality 90.
  const std::string convert = "\"convert -scale <MAXW>x<MAXH> -quality 90 <IN> <OUT>\"";
  std::vector<Measure> m;
  m.push_back(MakeMeasure("quorel thumbnails", Thumbnails, "Quorel Process", {}, {".", "1"},
                          [=](const std::string& f, const std::string& log) {
                            return One({self, "--quorel-thumbnails", f}, f, log);
                          }));
  m.push_back(MakeMeasure(
      "vips thumbnails", Thumbnails, "vipsthumbnail", {"vipsthumbnail"}, {".", "tn_"},
      [=](const std::string& f, const std::string& log) {
        return One(Concat(Concat(vips, {"x160", "-o", "tn_%s.jpg[Q=90]"}), names), f, log);
      }));
  m.push_back(MakeMeasure("im thumbnails", Thumbnails, "ImageMagick mogrify -thumbnail",
                          {"mogrify"}, {"tn", ""},
                          [=](const std::string& f, const std::string& log) {
                            made(f + "/tn");
                            return One(im("tn", "320x320", {"-thumbnail", "x160"}, names), f, log);
                          }));
  m.push_back(MakeMeasure("gm thumbnails", Thumbnails, "GraphicsMagick mogrify -thumbnail", {"gm"},
                          {"tn", ""}, [=](const std::string& f, const std::string& log) {
                            made(f + "/tn");
                            return One(gm("tn", "320x320", {"-thumbnail", "x160"}, names), f, log);
                          }));
  m.push_back(MakeMeasure("decode floor", Thumbnails, "decode floor (DCT-scaled decode)", {}, {},
                          [=](const std::string& f, const std::string& log) {
                            return One(Concat({self, "--decode-floor", f}, names), f, log);
                          }));
  m.push_back(MakeMeasure("quorel album", Album, "Quorel Process, then Save", {}, {".", "1"},
                          [=](const std::string& f, const std::string& log) {
                            return One({self, "--quorel-album", f}, f, log);
                          }));
  m.push_back(MakeMeasure("vips album", Album, "vipsthumbnail, two steps", {"vipsthumbnail"},
                          {".", "tn_"}, [=](const std::string& f, const std::string& log) {
                            auto second = [=] {
                              return Concat(Concat(vips, {"x160", "-o", "tn_%s.jpg[Q=90]"}),
                                            FilesStartingWith(f, "r_"));
                            };
                            return Two(
                                Concat(Concat(vips, {"x480", "-o", "r_%s.jpg[Q=90]"}), names), f,
                                second, f, log);
                          }));
  m.push_back(MakeMeasure(
      "im album", Album, "ImageMagick mogrify, two steps", {"mogrify"}, {"reduced/tn", ""},
      [=](const std::string& f, const std::string& log) {
        std::string reduced = made(f + "/reduced");
        made(reduced + "/tn");
        auto second = [=] {
          return im("tn", "320x320", {"-thumbnail", "x160"}, FilesStartingWith(reduced, ""));
        };
        return Two(im("reduced", "960x960", {"-resize", "x480"}, names), f, second, reduced, log);
      }));
  m.push_back(MakeMeasure(
      "gm album", Album, "GraphicsMagick mogrify, two steps", {"gm"}, {"reduced/tn", ""},
      [=](const std::string& f, const std::string& log) {
        std::string reduced = made(f + "/reduced");
        made(reduced + "/tn");
        auto second = [=] {
          return gm("tn", "320x320", {"-thumbnail", "x160"}, FilesStartingWith(reduced, ""));
        };
        return Two(gm("reduced", "960x960", {"-resize", "x480"}, names), f, second, reduced, log);
      }));
  m.push_back(MakeMeasure("llgal album", Album, "llgal, album with 480-high slides", {"llgal"},
                          {".llgal", "thumb_"}, [=](const std::string& f, const std::string& log) {
                            return One({"llgal", "--tx", "0", "--ty", "160", "--sy", "480",
                                        "--option", "thumbnail_create_command = " + convert,
                                        "--option", "scaled_create_command = " + convert},
                                       f, log);
                          }));
  m.push_back(MakeMeasure(
      "igal2 album", Album, "igal2, album with 480-high slides", {"igal2"}, {".", ".thumb_"},
      [=](const std::string& f, const std::string& log) {
        return One({"igal2", "-y", "160", "--bigy", "480", "--con", "-quality 90"}, f, log);
      }));
  return m;
}

int EnvNumber(const char* name, int fallback) {
  const char* v = std::getenv(name);
  return v && *v ? std::max(0, std::atoi(v)) : fallback;
}

std::string Heading(const std::string& photoDescription, int runs) {
  char date[32];
  std::time_t now = std::time(nullptr);
  std::strftime(date, sizeof date, "%Y-%m-%d", std::localtime(&now));
  char text[600];
  std::snprintf(text, sizeof text,
                "Album benchmark, %s, %u cores: %s.\nMedian of %d runs; each program on a "
                "fresh copy of the folder, in a process of its own.",
                date, std::thread::hardware_concurrency(), photoDescription.c_str(), runs);
  return text;
}

std::vector<Row> MakeRows(const std::vector<Measure>& measures) {
  std::vector<Row> rows;
  for (const Measure& m : measures) {
    Row r{m.key, m.job, m.program, m.quorel, "", MedianCost(m.runs)};
    for (const std::string& program : m.needs)
      if (!FindProgram(program)) r.missing = "not installed (" + program + ")";
    if (r.missing.empty()) r.missing = m.problem;
    rows.push_back(r);
  }
  return rows;
}

bool IsInstalled(const Measure& m) {
  return std::all_of(m.needs.begin(), m.needs.end(), FindProgram);
}

std::string Slug(const std::string& key) {
  std::string slug = key;
  std::replace(slug.begin(), slug.end(), ' ', '-');
  return slug;
}

// The folder of photographs, made unless it is there already, and the names in it.
bool PreparePhotos(const std::string& folder, const std::vector<Photo>& photos, Names& names) {
  std::fprintf(stderr, "photographs in %s\n", folder.c_str());
  auto start = std::chrono::steady_clock::now();
  if (!PreparePhotoFolder(folder, photos)) {
    std::fprintf(stderr, "album_bench: cannot make the photographs in %s\n", folder.c_str());
    return false;
  }
  std::fprintf(stderr, "ready in %.0f s\n",
               std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  for (const Photo& p : photos) names.push_back(p.name);
  return true;
}

// One run of a measure on a fresh copy of the photographs. A run that fails, or leaves a
// picture without a thumbnail, ends the measure's runs: the table says why.
bool RunOnce(Measure& m, const std::string& photos, const std::vector<Photo>& list,
             const Names& names, const std::string& work, int run, ThumbnailQuality& quality) {
  std::string folder = fs::absolute(work + "/" + Slug(m.key)).string();
  std::string log = fs::absolute(work + "/logs/" + Slug(m.key) + ".log").string();
  if (!CopyPhotos(photos, folder, list)) return false;
  sync();  // the copy's writing-back is not charged to the program, whether it syncs or not
  Cost cost = m.run(folder, log);
  size_t wrote = m.thumbnails.empty()
                     ? names.size()
                     : FilesStartingWith(folder + "/" + m.thumbnails, m.prefix).size();
  if (!cost.ok)
    m.problem = "failed: see " + log;
  else if (wrote != names.size())
    m.problem = "wrote " + std::to_string(wrote) + " thumbnails for " +
                std::to_string(names.size()) + " pictures: see " + log;
  else
    m.runs.push_back(cost);
  if (run == 0 && m.key == "quorel thumbnails") {
    std::fprintf(stderr, "measuring the thumbnails' quality\n");
    quality = MeasureThumbnails(photos, folder, names, work + "/reference.jpg");
  }
  std::error_code error;
  fs::remove_all(folder, error);
  return true;
}

int RunBenchmark(const std::string& photosFolder, const std::string& work) {
  StartLauncher();  // while the benchmark is small: see bench/measure.h
  int runs = std::max(1, EnvNumber("BENCH_RUNS", 3));
  size_t count = size_t(EnvNumber("BENCH_PHOTOS", 0));
  std::vector<Photo> photos = ListPhotos(count);
  std::string folder = photosFolder;
  if (count && count < ListPhotos(0).size()) folder += "-" + std::to_string(count);
  Names names;
  if (!PreparePhotos(folder, photos, names)) return 1;
  std::vector<Measure> measures = ListMeasures(names);
  std::error_code error;
  fs::create_directories(work + "/logs", error);
  for (const Measure& m : measures) fs::remove(work + "/logs/" + Slug(m.key) + ".log", error);
  ThumbnailQuality quality;
  // Round after round, so that whatever else the machine does falls on every program alike.
  for (int run = 0; run < runs; ++run)
    for (Measure& m : measures) {
      if (!m.problem.empty() || !IsInstalled(m)) continue;
      std::fprintf(stderr, "run %d of %d: %s\n", run + 1, runs, m.program.c_str());
      if (!RunOnce(m, folder, photos, names, work, run, quality)) return 1;
    }
  StopLauncher();
  PrintReport(stdout, Heading(DescribePhotos(folder, photos), runs), MakeRows(measures), quality);
  // The scaling's closeness, which the interactive table holds previews to as well.
  fs::remove(work + "/scaling-alone-psnr", error);
  if (quality.measured > 0 && quality.missing == 0 && quality.wrongSize == 0)
    if (FILE* f = std::fopen((work + "/scaling-alone-psnr").c_str(), "w")) {
      std::fprintf(f, "%.3f\n", quality.coded.minDb);
      std::fclose(f);
    }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::string mode = argc > 1 ? argv[1] : "";
  if (mode == "--quorel-thumbnails" && argc == 3) return RunQuorelProcess(argv[2], false);
  if (mode == "--quorel-album" && argc == 3) return RunQuorelProcess(argv[2], true);
  if (mode == "--again" && argc == 4) {
    StartLauncher();
    MeasureAgain(argv[2], argv[3], std::max(1, EnvNumber("BENCH_RUNS", 3)), OwnBinary());
    StopLauncher();
    return 0;
  }
  if (mode == "--conversion" && argc == 3) {
    StartLauncher();
    MeasureConversion(argv[2], std::max(1, EnvNumber("BENCH_RUNS", 3)), OwnBinary());
    StopLauncher();
    return 0;
  }
  if (mode == "--video" && argc == 3) {
    StartLauncher();
    MeasureVideoThumbnail(argv[2], std::max(1, EnvNumber("BENCH_RUNS", 3)), OwnBinary());
    StopLauncher();
    return 0;
  }
  if (mode == "--video-thumbnail" && argc == 4) return WriteVideoThumbnail(argv[2], argv[3]);
  if (mode == "--decode-floor" && argc >= 3) {
    Names names(argv + 3, argv + argc);
    return DecodeAtFloor(argv[2], names, ThumbnailHeight) == int(names.size()) ? 0 : 1;
  }
  if (argc > 3 || mode.compare(0, 1, "-") == 0) {
    std::fprintf(stderr, "usage: album_bench [PHOTOS [WORK]]\n");
    return 2;
  }
  return RunBenchmark(argc > 1 ? argv[1] : "bench-photos", argc > 2 ? argv[2] : "bench-work");
}
