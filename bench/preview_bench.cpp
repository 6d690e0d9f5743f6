// bench/preview_bench.cpp - the interactive moments of make bench: a click on a picture until
// its preview is made, against the least decoding any viewer must do, in the same run.
//
// For each kind of picture: the preview as the whole picture read and averaged down (how
// previews were once made), the preview as made now, and a neighbour read ahead before the
// click; the floor is a JPEG decoded at the smallest DCT scale that still covers the view, a
// PNG decoded whole by libpng, a bitmap's rows read from the file and summed.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include <jpeglib.h>

#include "imaging/codecs.h"
#include "imaging/picture.h"
#include "samples/picture_files.h"
#include "workspace/previews.h"

namespace {

constexpr int ViewWidth = 200, ViewHeight = 150;

// Texture and noise that cost a decoder what a photograph does.
Picture MakeTexture(int width, int height) {
  Picture p;
  SizePicture(p, width, height, 3);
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

}  // namespace

int main(int argc, char** argv) {
  std::string folder = argc > 1 ? argv[1] : "bench-previews";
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
      PictureRef p = ScaledPicture(ReadPicture(path, 0).picture, ViewWidth, ViewHeight);
      return p && p->width == ViewWidth;
    });
    double preview = MedianMs(runs, [&] {
      PictureRef p = ReadPreview(path, ViewWidth, ViewHeight).picture;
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
  return allMet ? 0 : 2;
}
