// imaging/webp.cpp - WebP reading through libwebp: still pictures, the first frame of an
// animated one, the EXIF orientation and the colour profile.
#include <sys/stat.h>
#include <webp/decode.h>
#include <webp/demux.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "imaging/codecs.h"
#include "imaging/exif.h"
#include "system/files.h"

namespace {

// libwebp decodes from memory: the whole file, which the caller has checked for size. Without
// memory for it, std::bad_alloc.
bool ReadWholeFile(FILE* file, int64_t size, std::vector<uint8_t>& bytes) {
  bytes.resize(size_t(size));
  return size > 0 && std::fread(bytes.data(), 1, bytes.size(), file) == bytes.size();
}

// The EXIF chunk holds the block from its TIFF header on; some writers put the "Exif" mark of
// a JPEG's APP1 marker in front of it.
int ExifChunkOrientation(const uint8_t* data, size_t size) {
  if (size >= 6 && std::memcmp(data, "Exif\0\0", 6) == 0) {
    data += 6;
    size -= 6;
  }
  return ExifOrientation(data, size);
}

int WebpOrientation(const WebPChunkIterator& chunk) {
  return ExifChunkOrientation(chunk.chunk.bytes, chunk.chunk.size);
}

uint32_t LittleEndian32(const uint8_t* b) {
  return uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
}

// Chunk after chunk, the image data skipped: the EXIF chunk usually follows it. An animation's
// frames are shown as stored, so its orientation counts for nothing.
int ReadChunksOrientation(FILE* file) {
  constexpr int ChunksMost = 64;
  constexpr uint32_t ExifMost = 1 << 20;
  constexpr uint8_t AnimationFlag = 0x02;
  uint8_t head[12];
  if (std::fread(head, 1, 12, file) != 12 || std::memcmp(head, "RIFF", 4) != 0 ||
      std::memcmp(head + 8, "WEBP", 4) != 0)
    return 1;
  for (int n = 0; n < ChunksMost && std::fread(head, 1, 8, file) == 8; ++n) {
    uint32_t size = LittleEndian32(head + 4);
    long padded = long(size) + long(size & 1);
    if (std::memcmp(head, "VP8X", 4) == 0) {
      int flags = std::fgetc(file);
      if (flags == EOF || (flags & AnimationFlag)) return 1;
      padded -= 1;
    } else if (std::memcmp(head, "EXIF", 4) == 0) {
      if (size > ExifMost) return 1;
      std::vector<uint8_t> exif(size);
      if (std::fread(exif.data(), 1, size, file) != size) return 1;
      return ExifChunkOrientation(exif.data(), exif.size());
    }
    if (std::fseek(file, padded, SEEK_CUR) != 0) return 1;
  }
  return 1;
}

void ReadWebpMetadata(const WebPDemuxer* demux, Picture& out) {
  WebPChunkIterator chunk;
  if (WebPDemuxGetChunk(demux, "EXIF", 1, &chunk)) out.orientation = WebpOrientation(chunk);
  WebPDemuxReleaseChunkIterator(&chunk);
  if (WebPDemuxGetChunk(demux, "ICCP", 1, &chunk))
    KeepColourProfile(out, chunk.chunk.bytes, chunk.chunk.size);
  WebPDemuxReleaseChunkIterator(&chunk);
}

// Decoded at the picture's size, or when `out` is smaller, scaled down by libwebp as the rows
// come, the whole picture never held.
bool DecodeStill(const WebPData& data, Picture& out, bool scaled) {
  WebPDecoderConfig config;
  if (!WebPInitDecoderConfig(&config)) return false;
  config.options.use_scaling = scaled ? 1 : 0;
  config.options.scaled_width = out.width;
  config.options.scaled_height = out.height;
  config.output.colorspace = out.channels == 4 ? MODE_RGBA : MODE_RGB;
  config.output.is_external_memory = 1;
  config.output.u.RGBA.rgba = out.pixels.data();
  config.output.u.RGBA.stride = out.width * out.channels;
  config.output.u.RGBA.size = out.pixels.size();
  bool decoded = WebPDecode(data.bytes, data.size, &config) == VP8_STATUS_OK;
  WebPFreeDecBuffer(&config.output);
  return decoded;
}

// The first frame, as shown on the canvas; the animation decoder keeps a canvas of its own.
bool DecodeFirstFrame(const WebPData& data, Picture& out) {
  WebPAnimDecoderOptions options;
  if (!WebPAnimDecoderOptionsInit(&options)) return false;
  options.color_mode = MODE_RGBA;
  options.use_threads = 0;
  WebPAnimDecoder* decoder = WebPAnimDecoderNew(&data, &options);
  if (!decoder) return false;
  WebPAnimInfo info;
  uint8_t* canvas = nullptr;
  int timestamp = 0;
  bool decoded = WebPAnimDecoderGetInfo(decoder, &info) && int(info.canvas_width) == out.width &&
                 int(info.canvas_height) == out.height &&
                 WebPAnimDecoderGetNext(decoder, &canvas, &timestamp) && canvas;
  if (decoded) std::memcpy(out.pixels.data(), canvas, out.pixels.size());
  WebPAnimDecoderDelete(decoder);
  return decoded;
}

// The size a still picture is decoded at for a view of `fit` (in upright pixels): three times
// the view along each side, as a JPEG decoded at a reduced scale keeps, so that the area
// average to the view stays as close to the whole picture's; the full size when that is no
// smaller.
void SizeForView(int width, int height, int orientation, Fit fit, int& outWidth, int& outHeight) {
  outWidth = width;
  outHeight = height;
  if (fit.width < 1 || fit.height < 1) return;
  bool sideways = StoredSideways(orientation);
  int64_t w = CoverTimes * int64_t(sideways ? fit.height : fit.width);
  int64_t h = CoverTimes * int64_t(sideways ? fit.width : fit.height);
  // The smaller of the two shares that still covers both sides, rounded up.
  if (w * height >= h * width) {
    if (w >= width) return;
    outWidth = int(w);
    outHeight = int(std::min<int64_t>(height, (w * height + width - 1) / width));
  } else {
    if (h >= height) return;
    outHeight = int(h);
    outWidth = int(std::min<int64_t>(width, (h * width + height - 1) / height));
  }
}

PictureFault ReadWebp(const WebPData& data, Picture& out, Fit fit) {
  WebPBitstreamFeatures features;
  if (WebPGetFeatures(data.bytes, data.size, &features) != VP8_STATUS_OK)
    return PictureFault::NotAPicture;
  int64_t pixels = int64_t(features.width) * features.height;
  bool animated = features.has_animation != 0;
  int channels = animated || features.has_alpha ? 4 : 3;
  if (features.width < 1 || features.height < 1) return PictureFault::NotAPicture;
  if (pixels > MaxPicturePixels) return PictureFault::TooLarge;
  Picture metadata;
  WebPDemuxer* demux = WebPDemux(&data);
  if (demux) ReadWebpMetadata(demux, metadata);
  WebPDemuxDelete(demux);
  int width = features.width, height = features.height;
  // libwebp's scaler averages colour apart from alpha, so the colour under transparent pixels
  // would bleed into the edges: a picture with alpha is decoded whole and averaged by weight.
  if (!animated && channels == 3)
    SizeForView(width, height, metadata.orientation, fit, width, height);
  bool scaled = width != features.width || height != features.height;
  // The file in memory, the picture, and for an animation the decoder's two canvases.
  int64_t bytes =
      int64_t(data.size) + int64_t(width) * height * channels + (animated ? 2 * pixels * 4 : 0);
  if (bytes > MaxPictureBytes) return PictureFault::TooLarge;
  if (!SizePicture(out, width, height, channels)) return PictureFault::OutOfMemory;
  if (!(animated ? DecodeFirstFrame(data, out) : DecodeStill(data, out, scaled)))
    return PictureFault::NotAPicture;
  out.orientation = metadata.orientation;
  out.colourProfile = std::move(metadata.colourProfile);
  return TurnUpright(out) ? PictureFault::None : PictureFault::OutOfMemory;
}

// The whole file, which libwebp decodes from memory.
PictureFault ReadWebpFile(FILE* file, Picture& out, Fit fit) {
  struct stat st {};
  if (fstat(fileno(file), &st) != 0) return PictureFault::NotAPicture;
  if (st.st_size > MaxPictureBytes) return PictureFault::TooLarge;
  std::vector<uint8_t> bytes;
  if (!ReadWholeFile(file, st.st_size, bytes)) return PictureFault::NotAPicture;
  return ReadWebp({bytes.data(), bytes.size()}, out, fit);
}

}  // namespace

int ReadWebpOrientation(const std::string& path) {
  FILE* file = OpenRegularFile(path);
  if (!file) return 1;
  int orientation = ReadChunksOrientation(file);
  std::fclose(file);
  return orientation;
}

// Turned upright here by the EXIF orientation read from the file.
PictureFault DecodeWebpFile(const std::string& path, Picture& out, Fit fit) {
  return DecodeRegularFile(path, out, [&](FILE* file) { return ReadWebpFile(file, out, fit); });
}
