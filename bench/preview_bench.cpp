// bench/preview_bench.cpp - the interactive moments of make bench: a click on a picture until
// its preview is made, against the least decoding any viewer must do, in the same run.
//
// For each kind of picture: the preview as the whole picture read and averaged down (how
// previews were once made), the preview as made now, and a neighbour read ahead before the
// click; the floor is a JPEG decoded at the smallest DCT scale that still covers the view, a
// PNG decoded whole by libpng, a bitmap's rows read from the file and summed.
//
// Then the moments of the window, each against a bare toolkit window in the same run: start-up
// on a folder of camera pictures, Set order opened and one entry moved; start-up once more
// against the toolkit alone making the same controls, which shows what of the start-up is the
// window's content rather than Quorel; the peak memory of clicking through large pictures; and
// the thumbnails' closeness album_bench measured.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <unistd.h>

#include <jpeglib.h>
#include <exiv2/exiv2.hpp>

#include "bench/windows.h"
#include "imaging/codecs.h"
#include "imaging/colour.h"
#include "imaging/picture.h"
#include "samples/picture_files.h"
#include "workspace/previews.h"

namespace {

constexpr int ViewWidth = 200, ViewHeight = 150;

// Texture and noise that cost a decoder what a photograph does.
Picture MakeTexture(int width, int height) {
  Picture p;
  if (!SizePicture(p, width, height, 3)) return Picture();
  uint32_t state = 12345;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      state = state * 1664525u + 1013904223u;
      int noise = int(state >> 27) - 16;
      uint8_t* px = &p.pixels[(size_t(y) * width + x) * 3];
      px[0] = uint8_t(std::clamp(128 + int(60 * std::sin(x * 0.013 + y * 0.007)) + noise, 0, 255));
      px[1] = uint8_t(std::clamp(120 + int(50 * std::cos(y * 0.011)) + noise, 0, 255));
      px[2] = uint8_t(std::clamp(100 + (x ^ y) % 64 + noise, 0, 255));
    }
  return p;
}

bool WriteJpeg(const Picture& p, const std::string& path, bool progressive) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  jpeg_compress_struct c{};
  jpeg_error_mgr errors;
  c.err = jpeg_std_error(&errors);
  jpeg_create_compress(&c);
  jpeg_stdio_dest(&c, f);
  c.image_width = JDIMENSION(p.width);
  c.image_height = JDIMENSION(p.height);
  c.input_components = 3;
  c.in_color_space = JCS_RGB;
  jpeg_set_defaults(&c);
  jpeg_set_quality(&c, 92, TRUE);
  if (progressive) jpeg_simple_progression(&c);
  jpeg_start_compress(&c, TRUE);
  while (c.next_scanline < c.image_height) {
    JSAMPROW row = const_cast<JSAMPROW>(&p.pixels[size_t(c.next_scanline) * p.width * 3]);
    jpeg_write_scanlines(&c, &row, 1);
  }
  jpeg_finish_compress(&c);
  jpeg_destroy_compress(&c);
  return std::fclose(f) == 0;
}

// A bitmap's rows read one at a time and summed: reading the file is all it costs.
bool SumBitmapRows(const std::string& path) {
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return false;
  std::vector<unsigned char> row(1 << 16);
  uint64_t sum = 0;
  size_t n;
  while ((n = std::fread(row.data(), 1, row.size(), f)) > 0)
    for (size_t i = 0; i < n; ++i) sum += row[i];
  std::fclose(f);
  return sum > 0;
}

double MedianMs(int runs, const std::function<bool()>& work) {
  std::vector<double> times;
  for (int i = 0; i < runs; ++i) {
    auto start = std::chrono::steady_clock::now();
    if (!work()) return -1;
    times.push_back(
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
            .count());
  }
  std::sort(times.begin(), times.end());
  return times[times.size() / 2];
}

struct Kind {
  const char* label;
  const char* name;
  int width, height;
  char format;    // 'j' baseline JPEG, 'p' progressive JPEG, 'n' PNG, 'b' bitmap
  double target;  // the preview's most time against the floor
};

// The main window's size, which the bare window is given too.
constexpr int MainWidth = 670, MainHeight = 535;

// A folder of `count` names, each a hard link to one of `files` in turn: pictures a viewer
// reads as different files, without writing each one.
bool LinkFolder(const std::string& folder, const std::vector<std::string>& files, int count,
                const char* extensionOf) {
  namespace fs = std::filesystem;
  std::error_code error;
  fs::remove_all(folder, error);
  fs::create_directories(folder, error);
  for (int i = 0; i < count; ++i) {
    const std::string& from = files[size_t(i) % files.size()];
    char name[40];
    std::snprintf(name, sizeof name, "/photo%04d%s", i + 1,
                  extensionOf ? fs::path(from).extension().c_str() : ".jpg");
    fs::create_hard_link(from, folder + name, error);
    if (error) return false;
  }
  return true;
}

// The start-up folder's picture as a camera leaves it, with the metadata a photo manager adds:
// EXIF with the camera's stock description and the usual tags, IPTC and XMP with a caption.
// A copy of `from`, written again on every run.
bool WriteCameraPicture(const std::string& from, const std::string& path) {
  std::error_code error;
  std::filesystem::copy_file(from, path, std::filesystem::copy_options::overwrite_existing, error);
  if (error) return false;
  try {
    Exiv2::Image::AutoPtr image = Exiv2::ImageFactory::open(path);
    Exiv2::ExifData exif;
    exif["Exif.Image.ImageDescription"] = "OLYMPUS DIGITAL CAMERA";
    exif["Exif.Image.Make"] = "OLYMPUS IMAGING CORP.";
    exif["Exif.Image.Model"] = "E-M10MarkII";
    exif["Exif.Image.Software"] = "Version 1.2";
    exif["Exif.Photo.DateTimeOriginal"] = "2024:06:13 09:15:22";
    exif["Exif.Photo.ExposureTime"] = Exiv2::URational(1, 250);
    exif["Exif.Photo.FNumber"] = Exiv2::URational(56, 10);
    exif["Exif.Photo.ISOSpeedRatings"] = uint16_t(200);
    exif["Exif.Photo.FocalLength"] = Exiv2::URational(25, 1);
    exif["Exif.Photo.UserComment"] = "charset=Ascii ";
    Exiv2::IptcData iptc;
    iptc["Iptc.Application2.Caption"] = "Lake at dusk, from the north shore";
    Exiv2::XmpData xmp;
    xmp["Xmp.dc.description"] = "lang=x-default Lake at dusk, from the north shore";
    xmp["Xmp.xmp.Rating"] = "4";
    image->setExifData(exif);
    image->setIptcData(iptc);
    image->setXmpData(xmp);
    image->writeMetadata();
  } catch (const std::exception&) {
    return false;
  }
  return true;
}

// This program, to be run again with the arguments.
std::string ChildCommand(const std::string& arguments) {
  return "/proc/" + std::to_string(getpid()) + "/exe " + arguments;
}

// Runs this program again in one of its window modes; the moment it printed, and when it was
// started.
bool RunChild(const std::string& arguments, WindowMoment& m, long long& started) {
  std::string command = ChildCommand(arguments);
  started = std::chrono::duration_cast<std::chrono::nanoseconds>(
                std::chrono::steady_clock::now().time_since_epoch())
                .count();
  FILE* child = popen(command.c_str(), "r");
  if (!child) return false;
  char line[256];
  bool read = false;
  while (std::fgets(line, sizeof line, child)) read = read || ReadMoment(line, m);
  return pclose(child) == 0 && read;
}

double Median(std::vector<double> v) {
  if (v.empty()) return -1;
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

void PrintMomentRow(const char* what, double quorel, double floor, double most) {
  double ratio = floor > 0 ? quorel / floor : 0;
  std::printf("| %s | %.0f | %.0f | %.2fx | ", what, quorel, floor, ratio);
  if (most > 0)
    std::printf("<= %.1fx %s |\n", most, quorel > 0 && ratio <= most ? "met" : "MISSED");
  else
    std::printf("- |\n");
}

// The window's moments; false when a target is missed.
bool MeasureWindows(const std::string& folder, int runs, int photos) {
  int pictures = photos > 0 ? std::min(1000, std::max(20, photos * 20)) : 1000;
  int clicks = photos > 0 ? std::min(50, std::max(10, photos * 2)) : 50;
  std::string bare = folder + "/bare.jpg";
  if (!WriteJpeg(MakeTexture(200, 150), bare, false) ||
      !WriteCameraPicture(folder + "/b12.jpg", folder + "/c12.jpg") ||
      !LinkFolder(folder + "/start-up", {folder + "/c12.jpg"}, pictures, nullptr) ||
      !LinkFolder(folder + "/browse",
                  {folder + "/b24.jpg", folder + "/b50.jpg", folder + "/p24.jpg",
                   folder + "/n24.png", folder + "/m24.bmp"},
                  clicks, "keep"))
    return false;
  std::string controls = folder + "/controls.json";
  std::string describe = "--describe-window '" + folder + "/start-up' '" + controls + "'";
  if (std::system(ChildCommand(describe).c_str()) != 0) return false;
  std::vector<double> mapped, shown, captioned, order, bareMapped, bareShown, bareOrder,
      controlsMapped;
  for (int i = 0; i < runs; ++i) {
    WindowMoment q, b, c;
    long long qStart = 0, bStart = 0, cStart = 0;
    if (!RunChild("--quorel-window '" + folder + "/start-up' 0", q, qStart) ||
        !RunChild("--bare-window " + std::to_string(MainWidth) + " " + std::to_string(MainHeight) +
                      " '" + bare + "' " + std::to_string(pictures),
                  b, bStart) ||
        !RunChild("--controls-window '" + controls + "'", c, cStart))
      return false;
    controlsMapped.push_back(double(c.mapped - cStart) / 1e6);
    mapped.push_back(double(q.mapped - qStart) / 1e6);
    shown.push_back(double(q.shown - qStart) / 1e6);
    captioned.push_back(double(q.captioned - qStart) / 1e6);
    order.push_back(q.orderMs);
    bareMapped.push_back(double(b.mapped - bStart) / 1e6);
    bareShown.push_back(double(b.shown - bStart) / 1e6);
    bareOrder.push_back(b.orderMs);
  }
  WindowMoment browse;
  long long browseStart = 0;
  if (!RunChild("--quorel-window '" + folder + "/browse' " + std::to_string(clicks), browse,
                browseStart))
    return false;
  std::printf(
      "The window (median of %d, ms), against a bare toolkit window of the same size with a "
      "200 x 150 picture, and a bare list window:\n\n",
      runs);
  std::printf("| moment | Quorel | floor | Quorel / floor | target |\n|---|---|---|---|---|\n");
  char what[120];
  std::snprintf(what, sizeof what, "start-up on %d camera pictures: window mapped", pictures);
  PrintMomentRow(what, Median(mapped), Median(bareMapped), 1.2);
  PrintMomentRow("start-up: first picture shown", Median(shown), Median(bareShown), 0);
  // Read after the window shows, on a thread of their own: against the first picture shown.
  std::printf(
      "| start-up: every picture's own caption read, against the first picture shown | "
      "%.0f | %.0f | %.2fx | - |\n",
      Median(captioned), Median(shown), Median(captioned) / Median(shown));
  std::snprintf(what, sizeof what, "Set order of %d opened, one entry moved", pictures);
  PrintMomentRow(what, Median(order), Median(bareOrder), 0);
  PrintMomentRow("start-up: window mapped, against the toolkit alone making the same controls",
                 Median(mapped), Median(controlsMapped), 0);
  std::printf(
      "\nThe toolkit alone, making the main window's controls and list entries in a window of "
      "the same size, maps it at %.2fx the bare window.\n",
      Median(controlsMapped) / Median(bareMapped));
  double peakMb = browse.peakKb / 1024.0;
  std::printf("\n| measure | Quorel | target |\n|---|---|---|\n");
  std::printf(
      "| peak memory, clicking through %d pictures of 24 to 50 MP, one in five progressive | %.0f "
      "MB | < 100 MB %s |\n",
      clicks, peakMb, peakMb < 100 ? "met" : "MISSED");
  double ratio = Median(mapped) / Median(bareMapped);
  return ratio <= 1.2 && peakMb < 100;
}

// The least PSNR of thumbnails against the exact average after coding, as album_bench
// wrote it; false when it is missing or below the mark.
bool PrintScalingCloseness(const std::string& path) {
  std::ifstream in(path);
  double db = 0;
  bool read = bool(in >> db);
  if (!read) {
    std::printf("| least thumbnail PSNR, the scaling alone | not measured | >= 40 dB |\n");
    return false;
  }
  std::printf("| least thumbnail PSNR, the scaling alone | %.2f dB | >= 40 dB %s |\n", db,
              db >= 40 ? "met" : "MISSED");
  return db >= 40;
}

// A profile Little CMS reads as the given one but that the tool has not met: one reserved
// header byte changed, so that it is kept apart.
std::vector<uint8_t> UnseenCopy(std::vector<uint8_t> profile, int run) {
  if (profile.size() >= 128) profile[127] = uint8_t(run + 1);
  return profile;
}

// What a colour profile costs a preview: the transform made for a profile met for the first
// time, against the same conversion with the transform kept from the picture before.
void PrintColourCost(int runs) {
  const Primaries p3 = {{0.680, 0.320}, {0.265, 0.690}, {0.150, 0.060}, {0.3127, 0.3290}};
  const std::vector<uint8_t> display = MakeRgbProfile(p3, ToneCurve::Srgb);
  Picture view;
  if (!SizePicture(view, ViewWidth, ViewHeight, 3)) return;
  std::vector<uint8_t> inks(size_t(ViewWidth) * ViewHeight * 4, 60);
  std::vector<uint8_t> rgb(size_t(ViewWidth) * ViewHeight * 3);
  std::vector<uint8_t> press;
  if (FILE* f = std::fopen(PressProfilePath, "rb")) {
    for (int c; (c = std::fgetc(f)) != EOF;) press.push_back(uint8_t(c));
    std::fclose(f);
  }
  int made = 0;
  auto convertRgb = [&](const std::vector<uint8_t>& profile) {
    view.colourProfile = profile;
    return ConvertPictureToSrgb(view);
  };
  auto convertInk = [&](const std::vector<uint8_t>& profile) {
    ColourTransform t = CmykToSrgb(profile, 8, false);
    if (t) ApplyColourTransform(t, inks.data(), rgb.data(), size_t(ViewWidth) * ViewHeight);
    return bool(t);
  };
  double p3New = MedianMs(runs, [&] { return convertRgb(UnseenCopy(display, made++)); });
  double p3Kept = MedianMs(runs, [&] { return convertRgb(display); });
  double inkNew = MedianMs(runs, [&] { return convertInk(UnseenCopy(press, made++)); });
  double inkKept = MedianMs(runs, [&] { return convertInk(press); });
  std::printf("\nColour conversion of a %d x %d preview (median of %d, ms)\n\n", ViewWidth,
              ViewHeight, runs);
  std::printf("| profile | transform made for it | transform kept |\n|---|---|---|\n");
  std::printf("| Display P3 (RGB, matrix and curves) | %.2f | %.2f |\n", p3New, p3Kept);
  std::printf("| press CMYK (SWOP, tables) | %.2f | %.2f |\n", inkNew, inkKept);
}

}  // namespace

int main(int argc, char** argv) {
  std::string mode = argc > 1 ? argv[1] : "";
  if (mode == "--quorel-window" && argc == 4) return RunQuorelWindow(argv[2], std::atoi(argv[3]));
  if (mode == "--describe-window" && argc == 4) return DescribeQuorelWindow(argv[2], argv[3]);
  if (mode == "--controls-window" && argc == 3) return RunControlsWindow(argv[2]);
  if (mode == "--bare-window" && argc == 6)
    return RunBareWindow(std::atoi(argv[2]), std::atoi(argv[3]), argv[4], std::atoi(argv[5]));
  if (mode == "--colour") {  // the colour table alone
    PrintColourCost(5);
    return 0;
  }
  std::string folder = argc > 1 ? argv[1] : "bench-previews";
  std::string closeness = argc > 2 ? argv[2] : "bench-work/scaling-alone-psnr";
  int photos = std::getenv("BENCH_PHOTOS") ? std::atoi(std::getenv("BENCH_PHOTOS")) : 0;
  int runs = std::getenv("BENCH_RUNS") ? std::max(1, std::atoi(std::getenv("BENCH_RUNS"))) : 5;
  std::string mkdir = "mkdir -p '" + folder + "'";
  if (std::system(mkdir.c_str()) != 0) return 1;
  StartImageServices();
  const Kind kinds[] = {
      {"12 MP baseline JPEG", "b12.jpg", 4000, 3000, 'j', 1.3},
      {"24 MP baseline JPEG", "b24.jpg", 6000, 4000, 'j', 1.3},
      {"50 MP baseline JPEG", "b50.jpg", 8660, 5774, 'j', 1.3},
      {"24 MP progressive JPEG", "p24.jpg", 6000, 4000, 'p', 1.2},
      {"24 MP PNG", "n24.png", 6000, 4000, 'n', 1.2},
      {"24 MP BMP", "m24.bmp", 6000, 4000, 'b', 1.5},
  };
  std::printf(
      "\nInteractive moments: a click until the %d x %d preview is made (median of %d, ms)\n\n",
      ViewWidth, ViewHeight, runs);
  std::printf(
      "| click on | whole read + average | preview | floor | preview / floor | target | "
      "neighbour read ahead |\n|---|---|---|---|---|---|---|\n");
  bool allMet = true;
  for (const Kind& k : kinds) {
    std::string path = folder + "/" + k.name;
    if (FILE* f = std::fopen(path.c_str(), "rb")) {
      std::fclose(f);
    } else {
      Picture p = MakeTexture(k.width, k.height);
      bool ok = k.format == 'n'   ? WritePngFile(p, path)
                : k.format == 'b' ? WriteBmpFile(p, path)
                                  : WriteJpeg(p, path, k.format == 'p');
      if (!ok) return 1;
    }
    double whole = MedianMs(runs, [&] {
      PictureRef p = ScaledPicture(ReadPicture(path).picture, ViewWidth, ViewHeight);
      return p && p->width == ViewWidth;
    });
    double preview = MedianMs(runs, [&] {
      PictureRef p = ReadPicture(path, PreviewSize(ViewWidth, ViewHeight)).picture;
      return p && p->width == ViewWidth;
    });
    double floor = MedianMs(runs, [&] {
      Picture out;
      if (k.format == 'b') return SumBitmapRows(path);
      if (k.format == 'n') return DecodePngFile(path, out) == PictureFault::None;
      // Three times these sizes is the view's: the smallest scale that covers it.
      return DecodeJpegFile(path, out, (ViewHeight + 2) / 3, (ViewWidth + 2) / 3) ==
             PictureFault::None;
    });
    // Only the click counts, not the reading ahead before it.
    std::vector<double> clicks;
    for (int i = 0; i < runs; ++i) {
      ForgetPreviews();
      PreparePreviews({path}, ViewWidth, ViewHeight);
      WaitForPreparedPreviews();
      auto start = std::chrono::steady_clock::now();
      PictureRef p = PreviewOf(path, ViewWidth, ViewHeight);
      clicks.push_back(
          std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
              .count());
      if (!p) clicks.back() = 1e9;
    }
    std::sort(clicks.begin(), clicks.end());
    double ahead = clicks[clicks.size() / 2];
    double ratio = preview / floor;
    bool met = ratio <= k.target && ahead <= 30;
    allMet = allMet && met;
    std::printf("| %s | %.0f | %.0f | %.0f | %.2fx | <= %.1fx %s | %.2f (<= 30) |\n", k.label,
                whole, preview, floor, ratio, k.target, ratio <= k.target ? "met" : "MISSED",
                ahead);
  }
  std::printf("\n");
  PrintColourCost(runs);
  bool windowsMet = MeasureWindows(folder, runs, photos);
  bool closenessMet = PrintScalingCloseness(closeness);
  std::printf("\n");
  return allMet && windowsMet && closenessMet ? 0 : 2;
}
