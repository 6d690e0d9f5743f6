// Decoding, shrinking and encoding a 12-megapixel photograph, the Process command's daily work.
// libjpeg's own DCT-scaled decode runs in the same binary as a yardstick for the ratios.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <jpeglib.h>

#include "imaging/codecs.h"

namespace {

// Sky-to-ground gradients, a few discs and blocks with soft edges, and sensor-like noise.
Picture MakePhoto(int width, int height) {
  // The seed starts at the same value on each call, so every run builds and encodes the same
  // picture.
  Picture p;
  p.width = width;
  p.height = height;
  p.pixels.resize(size_t(width) * height * 3);
  uint32_t seed = 2024;
  uint8_t* px = p.pixels.data();
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x, px += 3) {
      double fy = double(y) / height, fx = double(x) / width;
      double r = 90 + 120 * fy, g = 140 + 60 * std::sin(fx * 6.0), b = 230 - 150 * fy;
      double dx = fx - 0.3, dy = fy - 0.4;
      // A disc of squared radius 0.02 centred at (0.3, 0.4) of the frame; its green falls from 200
      // at the centre to 200 - 400 x 0.02 x 10 = 120 at the rim.
      if (dx * dx + dy * dy < 0.02) r = 240, g = 200 - 400 * (dx * dx + dy * dy) * 10, b = 40;
      if (fx > 0.6 && fx < 0.85 && fy > 0.5 && fy < 0.9) r *= 0.4, g *= 0.5, b *= 0.3;
      double stripes = 12 * std::sin(x * 0.05 + y * 0.02);
      // One linear congruential step; the top five bits, 0 to 31, minus 16 give noise from -16 to
      // 15.
      seed = seed * 1664525 + 1013904223;
      double noise = int(seed >> 27) - 16;
      double v[3] = {r + stripes + noise, g + stripes + noise, b + noise};
      // Stripes and noise can push a channel past either end, so each is clamped to 0..255 before
      // narrowing.
      for (int c = 0; c < 3; ++c) px[c] = uint8_t(std::fmin(255.0, std::fmax(0.0, v[c])));
    }
  return p;
}

// Built once for all benchmarks: a 4000 x 3000 photograph encoded at quality 90 into a fresh
// temporary folder, decoded back, and a 640 x 480 copy shrunk from that decode; any failure
// aborts, since every benchmark needs them.
struct Inputs {
  std::string folder, photo;
  Picture decoded, small;
  Inputs() {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/quorel-bench-XXXXXX";
    // mkdtemp fills in the X's in place; when it fails the files go in the working folder instead.
    folder = mkdtemp(&pattern[0]) ? pattern + "/" : "./";
    photo = folder + "photo.jpg";
    if (!EncodeJpegFile(MakePhoto(4000, 3000), photo, 90) ||
        DecodeJpegFile(photo, decoded) != PictureFault::None)
      std::abort();
    small = AreaAverage(decoded, 640, 480);
  }
  // Removes only the two files the benchmarks write, so the folder is empty for rmdir.
  ~Inputs() {
    std::remove(photo.c_str());
    std::remove((folder + "out.jpg").c_str());
    rmdir(folder.c_str());
  }
};

// A function-local static, so the 12-megapixel inputs are built on the first benchmark's first
// call rather than at start-up, and only once.
const Inputs& Shared() {
  static Inputs inputs;
  return inputs;
}

// Times the tool's own full-size decode of the shared photograph; the label gives the size it
// produced.
void DecodeJpeg(benchmark::State& state) {
  const Inputs& in = Shared();
  Picture out;
  for (auto _ : state) {
    if (DecodeJpegFile(in.photo, out) != PictureFault::None) state.SkipWithError("decode failed");
    benchmark::DoNotOptimize(out.pixels.data());
  }
  state.SetLabel(std::to_string(out.width) + "x" + std::to_string(out.height));
}
BENCHMARK(DecodeJpeg)->Unit(benchmark::kMillisecond);

// The yardstick: plain libjpeg at 1/8 scale, one scanline per call into a reused row, the file
// opened and closed inside every iteration so that cost is timed too.
void LibjpegEighthScaleDecode(benchmark::State& state) {
  const Inputs& in = Shared();
  std::vector<uint8_t> row;
  for (auto _ : state) {
    FILE* f = std::fopen(in.photo.c_str(), "rb");
    jpeg_decompress_struct d;
    jpeg_error_mgr err;
    d.err = jpeg_std_error(&err);
    jpeg_create_decompress(&d);
    jpeg_stdio_src(&d, f);
    jpeg_read_header(&d, TRUE);
    d.scale_num = 1;
    d.scale_denom = 8;
    jpeg_start_decompress(&d);
    row.resize(size_t(d.output_width) * d.output_components);
    while (d.output_scanline < d.output_height) {
      JSAMPROW line = row.data();
      jpeg_read_scanlines(&d, &line, 1);
    }
    jpeg_finish_decompress(&d);
    jpeg_destroy_decompress(&d);
    std::fclose(f);
    benchmark::DoNotOptimize(row.data());
  }
}
BENCHMARK(LibjpegEighthScaleDecode)->Unit(benchmark::kMillisecond);

void ShrinkByAreaAverage(benchmark::State& state) {
  const Inputs& in = Shared();
  for (auto _ : state) {
    // range(0) and range(1) are the target width and height, 640 x 480 and 213 x 160, each shrunk
    // from the full decode.
    Picture out = AreaAverage(in.decoded, int(state.range(0)), int(state.range(1)));
    benchmark::DoNotOptimize(out.pixels.data());
  }
}
BENCHMARK(ShrinkByAreaAverage)->Args({640, 480})->Args({213, 160})->Unit(benchmark::kMillisecond);

void EncodeJpegQuality90(benchmark::State& state) {
  const Inputs& in = Shared();
  // Argument 0 encodes the 640 x 480 copy and 1 the full 4000 x 3000 decode; each iteration
  // overwrites out.jpg in the temporary folder.
  const Picture& picture = state.range(0) ? in.decoded : in.small;
  for (auto _ : state)
    if (!EncodeJpegFile(picture, in.folder + "out.jpg", 90)) state.SkipWithError("encode failed");
  state.SetLabel(std::to_string(picture.width) + "x" + std::to_string(picture.height));
}
BENCHMARK(EncodeJpegQuality90)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
