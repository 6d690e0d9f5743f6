// imaging/webp.cpp - WebP reading through libwebp: still pictures, the first frame of an
// animated one, the EXIF orientation and the colour profile.
#include <sys/stat.h>
#include <webp/decode.h>
#include <webp/demux.h>

#include <cstdio>
#include <cstring>
#include <new>
#include <vector>

#include "imaging/codecs.h"
#include "imaging/exif.h"
#include "system/files.h"

namespace {

// libwebp decodes from memory: the whole file, which the caller has checked for size.
bool ReadWholeFile(FILE* file, int64_t size, std::vector<uint8_t>& bytes) {
  try {
    bytes.resize(size_t(size));
  } catch (const std::bad_alloc&) {
    return false;
  }
  return size > 0 && std::fread(bytes.data(), 1, bytes.size(), file) == bytes.size();
}

// The EXIF chunk holds the block from its TIFF header on; some writers put the "Exif" mark of
// a JPEG's APP1 marker in front of it.
int WebpOrientation(const WebPChunkIterator& chunk) {
  const uint8_t* data = chunk.chunk.bytes;
  size_t size = chunk.chunk.size;
  if (size >= 6 && std::memcmp(data, "Exif\0\0", 6) == 0) {
    data += 6;
    size -= 6;
  }
  return ExifOrientation(data, size);
}

void ReadWebpMetadata(const WebPDemuxer* demux, Picture& out) {
  WebPChunkIterator chunk;
  if (WebPDemuxGetChunk(demux, "EXIF", 1, &chunk)) out.orientation = WebpOrientation(chunk);
  WebPDemuxReleaseChunkIterator(&chunk);
  if (WebPDemuxGetChunk(demux, "ICCP", 1, &chunk)) {
    try {
      out.colourProfile.assign(chunk.chunk.bytes, chunk.chunk.bytes + chunk.chunk.size);
    } catch (const std::bad_alloc&) {
      out.colourProfile.clear();  // the colours are kept as stored: better than no picture
    }
  }
  WebPDemuxReleaseChunkIterator(&chunk);
}

bool DecodeStill(const WebPData& data, Picture& out) {
  uint8_t* pixels = out.pixels.data();
  size_t size = out.pixels.size();
  int stride = out.width * out.channels;
  uint8_t* decoded = out.channels == 4
                         ? WebPDecodeRGBAInto(data.bytes, data.size, pixels, size, stride)
                         : WebPDecodeRGBInto(data.bytes, data.size, pixels, size, stride);
  return decoded != nullptr;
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

bool ReadWebp(const WebPData& data, Picture& out) {
  WebPBitstreamFeatures features;
  if (WebPGetFeatures(data.bytes, data.size, &features) != VP8_STATUS_OK) return false;
  int64_t pixels = int64_t(features.width) * features.height;
  bool animated = features.has_animation != 0;
  int channels = animated || features.has_alpha ? 4 : 3;
  // The file in memory, the picture, and for an animation the decoder's two canvases.
  int64_t bytes = int64_t(data.size) + pixels * channels + (animated ? 2 * pixels * 4 : 0);
  if (features.width < 1 || features.height < 1 || pixels > MaxPicturePixels ||
      bytes > MaxPictureBytes || !SizePicture(out, features.width, features.height, channels))
    return false;
  if (!(animated ? DecodeFirstFrame(data, out) : DecodeStill(data, out))) return false;
  WebPDemuxer* demux = WebPDemux(&data);
  if (demux) ReadWebpMetadata(demux, out);
  WebPDemuxDelete(demux);
  return true;
}

}  // namespace

bool DecodeWebpFile(const std::string& path, Picture& out) {
  out = Picture();
  FILE* file = OpenRegularFile(path);
  if (!file) return false;
  struct stat st {};
  std::vector<uint8_t> bytes;
  bool read = fstat(fileno(file), &st) == 0 && st.st_size <= MaxPictureBytes &&
              ReadWholeFile(file, st.st_size, bytes);
  std::fclose(file);
  WebPData data = {bytes.data(), bytes.size()};
  bool loaded = read && ReadWebp(data, out);
  if (!loaded) out = Picture();
  return loaded;
}
