// tests/support/moving.h - videos, GIFs and JPEG XL files for tests, which the tool itself
// only reads: videos made by the ffmpeg command from frames given here, GIFs written with
// giflib, JPEG XL with libjxl's encoder. Header only.
#pragma once
#include <gif_lib.h>
#include <jxl/encode.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "imaging/picture.h"

namespace testmoving {

inline std::string Quoted(const std::string& text) {
  std::string quoted = "'";
  for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

// A video of the frames, `fps` a second, encoded by the ffmpeg command with `options` (codec,
// colours, metadata) into `path`, whose extension picks the container.
inline bool WriteVideoFile(const std::vector<Picture>& frames, int fps, const std::string& path,
                           const std::string& options) {
  if (frames.empty()) return false;
  const std::string raw = path + ".rgb";
  FILE* f = std::fopen(raw.c_str(), "wb");
  if (!f) return false;
  for (const Picture& p : frames) std::fwrite(p.pixels.data(), 1, p.pixels.size(), f);
  std::fclose(f);
  std::string command = "ffmpeg -nostdin -v error -y -f rawvideo -pix_fmt rgb24 -s " +
                        std::to_string(frames[0].width) + "x" + std::to_string(frames[0].height) +
                        " -r " + std::to_string(fps) + " -i " + Quoted(raw) + " " + options + " " +
                        Quoted(path);
  bool made = std::system(command.c_str()) == 0;
  std::remove(raw.c_str());
  return made;
}

// The display matrix of the first track of an ISO media file (MP4, MOV, 3GP) set to the
// quarter turn a phone writes for a video shot upright: turn the stored frames clockwise.
inline bool TurnVideoClockwise(const std::string& path) {
  FILE* f = std::fopen(path.c_str(), "r+b");
  if (!f) return false;
  std::string bytes;
  char buffer[4096];
  for (size_t got; (got = std::fread(buffer, 1, sizeof buffer, f)) > 0;) bytes.append(buffer, got);
  size_t tkhd = bytes.find("tkhd");
  // Version 0: the matrix stands 40 bytes after the box's type.
  bool found = tkhd != std::string::npos && tkhd + 4 + 80 <= bytes.size() && bytes[tkhd + 4] == 0;
  if (found) {
    const uint32_t matrix[9] = {0, 0x10000, 0, 0xFFFF0000, 0, 0, 0, 0, 0x40000000};
    std::string data;
    for (uint32_t v : matrix)
      for (int shift = 24; shift >= 0; shift -= 8) data += char((v >> shift) & 0xFF);
    found = std::fseek(f, long(tkhd + 4 + 40), SEEK_SET) == 0 &&
            std::fwrite(data.data(), 1, data.size(), f) == data.size();
  }
  return std::fclose(f) == 0 && found;
}

// How a GIF is written besides its frames.
struct GifStyle {
  bool interlaced = false;
  long transparent = -1;  // pixels of this colour (0xRRGGBB) are transparent
  int left = 0, top = 0;  // where the frames stand on a canvas this much larger
};

// Every frame with one palette of the colours the frames hold (at most 256).
inline bool WriteGifFile(const std::vector<Picture>& frames, const std::string& path,
                         const GifStyle& style = {}) {
  std::map<uint32_t, int> index;
  std::vector<GifColorType> colours;
  for (const Picture& p : frames)
    for (size_t i = 0; i < p.pixels.size(); i += 3) {
      uint32_t key = uint32_t(p.pixels[i]) << 16 | uint32_t(p.pixels[i + 1]) << 8 | p.pixels[i + 2];
      if (index.count(key)) continue;
      index[key] = int(colours.size());
      colours.push_back({p.pixels[i], p.pixels[i + 1], p.pixels[i + 2]});
    }
  if (colours.size() > 256) return false;
  int size = 2;
  while (size < int(colours.size())) size *= 2;
  colours.resize(size_t(size), GifColorType{0, 0, 0});
  int error = 0;
  GifFileType* gif = EGifOpenFileName(path.c_str(), false, &error);
  if (!gif) return false;
  EGifSetGifVersion(gif, true);
  ColorMapObject* map = GifMakeMapObject(size, colours.data());
  const int width = frames[0].width, height = frames[0].height;
  bool ok = EGifPutScreenDesc(gif, width + style.left, height + style.top, 8, 0, map) != GIF_ERROR;
  int transparent = -1;
  if (style.transparent >= 0) {
    auto found = index.find(uint32_t(style.transparent));
    if (found != index.end()) transparent = found->second;
  }
  for (const Picture& p : frames) {
    GifByteType control[4] = {GifByteType(transparent >= 0 ? 1 : 0), 10, 0,
                              GifByteType(transparent >= 0 ? transparent : 0)};
    ok = ok && EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, 4, control) != GIF_ERROR;
    ok = ok && EGifPutImageDesc(gif, style.left, style.top, width, height, style.interlaced,
                                nullptr) != GIF_ERROR;
    std::vector<int> rows;
    if (style.interlaced) {
      const int start[] = {0, 4, 2, 1}, step[] = {8, 8, 4, 2};
      for (int pass = 0; pass < 4; ++pass)
        for (int y = start[pass]; y < height; y += step[pass]) rows.push_back(y);
    } else {
      for (int y = 0; y < height; ++y) rows.push_back(y);
    }
    std::vector<GifPixelType> line(static_cast<size_t>(width));
    for (int y : rows) {
      for (int x = 0; x < width; ++x) {
        const uint8_t* px = &p.pixels[(size_t(y) * width + x) * 3];
        line[size_t(x)] = GifPixelType(index[uint32_t(px[0]) << 16 | uint32_t(px[1]) << 8 | px[2]]);
      }
      ok = ok && EGifPutLine(gif, line.data(), width) != GIF_ERROR;
    }
  }
  GifFreeMapObject(map);
  return EGifCloseFile(gif, &error) != GIF_ERROR && ok;
}

// A lossless JPEG XL file of the picture (RGB or RGBA), with its orientation and, when given,
// an ICC profile.
inline bool WriteJxlFile(const Picture& in, const std::string& path, int orientation = 1,
                         const std::vector<uint8_t>& profile = {}) {
  JxlEncoder* encoder = JxlEncoderCreate(nullptr);
  if (!encoder) return false;
  JxlBasicInfo info;
  JxlEncoderInitBasicInfo(&info);
  info.xsize = uint32_t(in.width);
  info.ysize = uint32_t(in.height);
  info.bits_per_sample = 8;
  info.num_color_channels = 3;
  info.alpha_bits = in.channels == 4 ? 8 : 0;
  info.num_extra_channels = in.channels == 4 ? 1 : 0;
  info.uses_original_profile = JXL_TRUE;
  info.orientation = JxlOrientation(orientation);
  bool ok = JxlEncoderSetBasicInfo(encoder, &info) == JXL_ENC_SUCCESS;
  if (profile.empty()) {
    JxlColorEncoding srgb;
    JxlColorEncodingSetToSRGB(&srgb, JXL_FALSE);
    ok = ok && JxlEncoderSetColorEncoding(encoder, &srgb) == JXL_ENC_SUCCESS;
  } else {
    ok = ok && JxlEncoderSetICCProfile(encoder, profile.data(), profile.size()) == JXL_ENC_SUCCESS;
  }
  JxlEncoderFrameSettings* settings = JxlEncoderFrameSettingsCreate(encoder, nullptr);
  ok = ok && JxlEncoderSetFrameLossless(settings, JXL_TRUE) == JXL_ENC_SUCCESS;
  JxlPixelFormat format = {uint32_t(in.channels), JXL_TYPE_UINT8, JXL_NATIVE_ENDIAN, 0};
  ok = ok && JxlEncoderAddImageFrame(settings, &format, in.pixels.data(), in.pixels.size()) ==
                 JXL_ENC_SUCCESS;
  JxlEncoderCloseInput(encoder);
  std::vector<uint8_t> out(4096);
  uint8_t* next = out.data();
  size_t left = out.size();
  JxlEncoderStatus status = JXL_ENC_NEED_MORE_OUTPUT;
  while (ok && status == JXL_ENC_NEED_MORE_OUTPUT) {
    status = JxlEncoderProcessOutput(encoder, &next, &left);
    if (status == JXL_ENC_NEED_MORE_OUTPUT) {
      size_t used = size_t(next - out.data());
      out.resize(out.size() * 2);
      next = out.data() + used;
      left = out.size() - used;
    }
  }
  JxlEncoderDestroy(encoder);
  if (!ok || status != JXL_ENC_SUCCESS) return false;
  out.resize(size_t(next - out.data()));
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  bool written = std::fwrite(out.data(), 1, out.size(), f) == out.size();
  return std::fclose(f) == 0 && written;
}

}  // namespace testmoving
