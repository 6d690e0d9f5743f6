// tests/support/pictures.h - pictures made from arithmetic for tests and benchmarks, writers
// for the formats the tool reads, and checks on written JPEG files through libjpeg itself.
// Header only, so that the benchmarks can use it without the test support library.
#pragma once
#include <jpeglib.h>

#include <algorithm>
#include <cmath>
#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "imaging/picture.h"
#include "samples/picture_files.h"

namespace testpictures {

inline uint32_t NextRandom(uint32_t& state) {
  state ^= state << 13;
  state ^= state >> 17;
  state ^= state << 5;
  return state;
}

inline double RandomUnit(uint32_t& state) { return (NextRandom(state) >> 8) / double(1 << 24); }

// A photograph stand-in: sky and ground gradients under a wavy horizon, soft-edged discs of
// colour, and sensor-like grain, so that coders and scalers meet edges, slopes and noise.
inline Picture MakePhoto(int width, int height, uint32_t seed) {
  uint32_t rng = seed * 2654435761u + 1;
  Picture p;
  p.width = width;
  p.height = height;
  p.channels = 3;
  p.pixels.resize(size_t(width) * height * 3);
  float sky[2][3], ground[2][3];
  for (auto* c : {sky[0], sky[1], ground[0], ground[1]})
    for (int k = 0; k < 3; ++k) c[k] = float(30 + 200 * RandomUnit(rng));
  std::vector<float> horizon(static_cast<size_t>(width)), shade(static_cast<size_t>(width));
  double phase = 6.28 * RandomUnit(rng), waves = 2 + 6 * RandomUnit(rng);
  for (int x = 0; x < width; ++x) {
    double u = double(x) / width;
    horizon[size_t(x)] = float(height * (0.55 + 0.12 * std::sin(u * waves + phase) +
                                         0.04 * std::sin(u * waves * 5.3 + phase * 2)));
    shade[size_t(x)] = float(25 * std::sin(u * 3.1 + phase));
  }
  struct Disc {
    float x, y, r, colour[3], opacity;
  };
  std::vector<Disc> discs(size_t(5 + NextRandom(rng) % 8));
  for (Disc& d : discs) {
    d.x = float(width * RandomUnit(rng));
    d.y = float(height * RandomUnit(rng));
    d.r = float(std::min(width, height) * (0.04 + 0.2 * RandomUnit(rng)));
    for (float& c : d.colour) c = float(255 * RandomUnit(rng));
    d.opacity = float(0.5 + 0.45 * RandomUnit(rng));
  }
  std::vector<float> row(size_t(width) * 3);
  for (int y = 0; y < height; ++y) {
    float v = float(y) / float(height);
    for (int x = 0; x < width; ++x) {
      bool below = float(y) > horizon[size_t(x)];
      const float(*g)[3] = below ? ground : sky;
      for (int k = 0; k < 3; ++k)
        row[size_t(x) * 3 + k] = g[0][k] + (g[1][k] - g[0][k]) * v + shade[size_t(x)];
    }
    for (const Disc& d : discs) {
      float dy = float(y) - d.y;
      if (std::fabs(dy) >= d.r) continue;
      float half = std::sqrt(d.r * d.r - dy * dy);
      int from = std::max(0, int(d.x - half)), to = std::min(width, int(d.x + half) + 1);
      for (int x = from; x < to; ++x)
        for (int k = 0; k < 3; ++k) {
          float& c = row[size_t(x) * 3 + k];
          c += (d.colour[k] - c) * d.opacity;
        }
    }
    uint8_t* out = &p.pixels[size_t(y) * width * 3];
    for (size_t i = 0; i < row.size(); ++i) {
      float grain = float(int(NextRandom(rng) & 15) - 8);
      out[i] = uint8_t(std::clamp(row[i] + grain, 0.f, 255.f));
    }
  }
  return p;
}

// One colour everywhere; channels 4 adds the given alpha.
inline Picture MakeFlat(int width, int height, int r, int g, int b, int alpha = -1) {
  Picture p;
  p.width = width;
  p.height = height;
  p.channels = alpha < 0 ? 3 : 4;
  for (size_t i = 0, n = size_t(width) * height; i < n; ++i) {
    p.pixels.insert(p.pixels.end(), {uint8_t(r), uint8_t(g), uint8_t(b)});
    if (alpha >= 0) p.pixels.push_back(uint8_t(alpha));
  }
  return p;
}

// A JPEG file's bytes made by libjpeg from samples of any colour space it takes, coded in any
// it writes: `shade` gives each pixel's samples, as many as the given colour space has.
struct JpegRecipe {
  int width = 32, height = 32;
  J_COLOR_SPACE given = JCS_RGB;  // what the samples are
  J_COLOR_SPACE stored = JCS_YCbCr;
  bool adobe = true;  // only consulted for CMYK and YCCK
  bool progressive = false;
  int quality = 95;
};

inline std::string MakeJpeg(const JpegRecipe& r,
                            const std::function<std::vector<uint8_t>(int x, int y)>& shade) {
  jpeg_compress_struct c{};
  jpeg_error_mgr err;
  c.err = jpeg_std_error(&err);
  jpeg_create_compress(&c);
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&c, &buffer, &size);
  c.image_width = JDIMENSION(r.width);
  c.image_height = JDIMENSION(r.height);
  c.in_color_space = r.given;
  c.input_components = r.given == JCS_GRAYSCALE ? 1 : r.given == JCS_CMYK ? 4 : 3;
  jpeg_set_defaults(&c);
  jpeg_set_colorspace(&c, r.stored);
  if (r.stored == JCS_CMYK || r.stored == JCS_YCCK) c.write_Adobe_marker = r.adobe;
  jpeg_set_quality(&c, r.quality, TRUE);
  if (r.progressive) jpeg_simple_progression(&c);
  jpeg_start_compress(&c, TRUE);
  std::vector<uint8_t> row;
  for (int y = 0; y < r.height; ++y) {
    row.clear();
    for (int x = 0; x < r.width; ++x) {
      std::vector<uint8_t> px = shade(x, y);
      row.insert(row.end(), px.begin(), px.end());
    }
    JSAMPROW line = row.data();
    jpeg_write_scanlines(&c, &line, 1);
  }
  jpeg_finish_compress(&c);
  jpeg_destroy_compress(&c);
  std::string bytes(reinterpret_cast<char*>(buffer), size);
  std::free(buffer);
  return bytes;
}

// A JPEG file's bytes as other writers make them: progressive, or with a restart marker
// after every `restartRows` rows of blocks, and with a camera's EXIF block when `exif` is not
// empty. Channels 3 only.
struct JpegStyle {
  int quality = 90;
  bool progressive = false;
  int restartRows = 0;
  std::string exif;         // the APP1 payload after "Exif\0\0"
  bool grey = false;        // one component: the picture's lightness
  bool fullColour = false;  // colour sampled at every pixel, not every second one
};

inline std::string JpegBytes(const Picture& p, const JpegStyle& style) {
  jpeg_compress_struct c{};
  jpeg_error_mgr errors;
  c.err = jpeg_std_error(&errors);
  jpeg_create_compress(&c);
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&c, &buffer, &size);
  c.image_width = JDIMENSION(p.width);
  c.image_height = JDIMENSION(p.height);
  c.input_components = 3;
  c.in_color_space = JCS_RGB;
  jpeg_set_defaults(&c);
  jpeg_set_quality(&c, style.quality, TRUE);
  if (style.grey) jpeg_set_colorspace(&c, JCS_GRAYSCALE);
  if (style.fullColour) c.comp_info[0].h_samp_factor = c.comp_info[0].v_samp_factor = 1;
  if (style.progressive) jpeg_simple_progression(&c);
  c.restart_in_rows = style.restartRows;
  jpeg_start_compress(&c, TRUE);
  if (!style.exif.empty()) {
    std::string block = std::string("Exif\0\0", 6) + style.exif;
    jpeg_write_marker(&c, JPEG_APP0 + 1, reinterpret_cast<const JOCTET*>(block.data()),
                      unsigned(block.size()));
  }
  while (c.next_scanline < c.image_height) {
    JSAMPROW row = const_cast<JSAMPROW>(&p.pixels[size_t(c.next_scanline) * p.width * 3]);
    jpeg_write_scanlines(&c, &row, 1);
  }
  jpeg_finish_compress(&c);
  jpeg_destroy_compress(&c);
  std::string bytes(reinterpret_cast<const char*>(buffer), size);
  std::free(buffer);
  return bytes;
}

// What a JPEG file's header says about how it was written.
struct JpegFacts {
  bool readable = false;
  int width = 0, height = 0;
  bool progressive = false, jfif = false, ycbcr420 = false;
  bool quantMatches = false;  // tables are libjpeg's own for the quality asked about
};

namespace detail {
struct Errors {
  jpeg_error_mgr manager;
  jmp_buf jump;
};
inline void Leave(j_common_ptr c) { longjmp(reinterpret_cast<Errors*>(c->err)->jump, 1); }
inline void Quiet(j_common_ptr) {}
}  // namespace detail

// A JPEG file's bytes with the comment segments of its head taken out: two files written from
// the same pixels are equal so even when their comments name different times. Anything else
// comes back as it is.
inline std::string WithoutJpegComments(const std::string& bytes) {
  auto at = [&bytes](size_t i) { return int(static_cast<unsigned char>(bytes[i])); };
  if (bytes.size() < 4 || at(0) != 0xFF || at(1) != 0xD8) return bytes;
  std::string kept = bytes.substr(0, 2);
  size_t i = 2;
  while (i + 4 <= bytes.size() && at(i) == 0xFF && at(i + 1) != 0xDA) {
    size_t length = size_t(at(i + 2) << 8 | at(i + 3));
    if (at(i + 1) != 0xFE) kept += bytes.substr(i, 2 + length);
    i += 2 + length;
  }
  return kept + bytes.substr(std::min(i, bytes.size()));
}

inline JpegFacts InspectJpeg(const std::string& path, int libjpegQuality) {
  JpegFacts facts;
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return facts;
  jpeg_decompress_struct d{};
  jpeg_compress_struct c{};
  detail::Errors errors;
  d.err = c.err = jpeg_std_error(&errors.manager);
  errors.manager.error_exit = detail::Leave;
  errors.manager.output_message = detail::Quiet;
  if (setjmp(errors.jump)) {
    jpeg_destroy_decompress(&d);
    jpeg_destroy_compress(&c);
    std::fclose(f);
    return JpegFacts();
  }
  jpeg_create_decompress(&d);
  jpeg_create_compress(&c);
  jpeg_stdio_src(&d, f);
  jpeg_read_header(&d, TRUE);
  facts.readable = true;
  facts.width = int(d.image_width);
  facts.height = int(d.image_height);
  facts.progressive = d.progressive_mode;
  facts.jfif = d.saw_JFIF_marker;
  facts.ycbcr420 = d.jpeg_color_space == JCS_YCbCr && d.num_components == 3 &&
                   d.comp_info[0].h_samp_factor == 2 && d.comp_info[0].v_samp_factor == 2 &&
                   d.comp_info[1].h_samp_factor == 1 && d.comp_info[2].v_samp_factor == 1;
  c.in_color_space = JCS_RGB;
  jpeg_set_defaults(&c);
  jpeg_set_quality(&c, libjpegQuality, FALSE);
  facts.quantMatches = true;
  for (int t = 0; t < 2; ++t) {
    if (!d.quant_tbl_ptrs[t] || !c.quant_tbl_ptrs[t]) facts.quantMatches = false;
    for (int i = 0; facts.quantMatches && i < DCTSIZE2; ++i)
      facts.quantMatches = d.quant_tbl_ptrs[t]->quantval[i] == c.quant_tbl_ptrs[t]->quantval[i];
  }
  jpeg_destroy_decompress(&d);
  jpeg_destroy_compress(&c);
  std::fclose(f);
  return facts;
}

// Mean over all samples of |a - b|; a large value when the sizes differ.
inline double MeanAbsoluteDifference(const Picture& a, const Picture& b) {
  if (a.width != b.width || a.height != b.height || a.channels != b.channels || a.pixels.empty())
    return 1e9;
  double sum = 0;
  for (size_t i = 0; i < a.pixels.size(); ++i) sum += std::abs(int(a.pixels[i]) - int(b.pixels[i]));
  return sum / double(a.pixels.size());
}

// Peak signal-to-noise ratio in dB of b against a, over every channel; 0 when they do not
// match in size, infinity when they are equal.
inline double PeakSignalToNoise(const Picture& a, const Picture& b) {
  if (a.width != b.width || a.height != b.height || a.channels != b.channels || a.pixels.empty())
    return 0;
  double sum = 0;
  for (size_t i = 0; i < a.pixels.size(); ++i) {
    double d = double(a.pixels[i]) - double(b.pixels[i]);
    sum += d * d;
  }
  if (sum == 0) return INFINITY;
  return 10 * std::log10(255.0 * 255.0 * double(a.pixels.size()) / sum);
}

}  // namespace testpictures
