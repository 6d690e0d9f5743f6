// Loads the input as a picture, found by content like any file of the album (JPEG, PNG, BMP,
// HEIC, AVIF, WebP, TIFF, GIF, JPEG XL, or a video's still), checks that the reason the reader
// gives agrees with what it gave, and scales the picture to the thumbnail height as Process does.
// Reads its caption from its metadata too, from memory and from the file, as start-up does on a
// folder.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "fuzz/fuzz_support.h"
#include "imaging/captions.h"
#include "imaging/picture.h"
#include "process/process.h"
#include "system/text.h"
#include "workspace/workspace.h"

namespace {

// What a read says agrees with what it gave: a picture exactly when it is whole or damaged,
// marked damaged exactly when it is said to be, and as large as its sizes say.
void CheckRead(const PictureRead& read) {
  bool given = read.fault == PictureFault::None || read.fault == PictureFault::Damaged;
  if (bool(read.picture) != given) abort();
  if (read.fault == PictureFault::NotFound || read.fault == PictureFault::NotWritten) abort();
  if (!read.picture) return;
  const Picture& p = *read.picture;
  if (p.damaged != (read.fault == PictureFault::Damaged)) abort();
  if (p.width < 1 || p.height < 1 || (p.channels != 3 && p.channels != 4)) abort();
  if (p.pixels.size() != size_t(p.width) * size_t(p.height) * size_t(p.channels)) abort();
  if (p.fullWidth < p.width || p.fullHeight < p.height || p.orientation != 1) abort();
}

// A caption is UTF-8 on one line, no longer than its limit, with no control character.
void CheckCaption(const std::string& caption) {
  if (!IsUtf8(caption) || TextWidth(caption) > MaxCaptionCharacters) abort();
  if (caption != TrimBlanks(caption) || caption != OneLine(caption)) abort();
  for (unsigned char c : caption)
    if (c < 0x20 || c == 0x7F) abort();
}

#ifdef QUOREL_FUZZING

uint32_t BigEndian(const uint8_t* p, int bytes) {
  uint32_t v = 0;
  for (int i = 0; i < bytes; ++i) v = v << 8 | p[i];
  return v;
}

uint32_t LittleEndian(const uint8_t* p, int bytes) {
  uint32_t v = 0;
  for (int i = bytes - 1; i >= 0; --i) v = v << 8 | p[i];
  return v;
}

// The largest size any HEIF item declares ('ispe' boxes: width and height after a version
// and flags), and that of a TIFF's first directory.
uint64_t DeclaredHeifPixels(const uint8_t* data, size_t size) {
  uint64_t largest = 0;
  for (size_t i = 0; i + 16 <= size; ++i)
    if (data[i] == 'i' && data[i + 1] == 's' && data[i + 2] == 'p' && data[i + 3] == 'e')
      largest =
          std::max(largest, uint64_t(BigEndian(data + i + 8, 4)) * BigEndian(data + i + 12, 4));
  return largest;
}

uint64_t DeclaredTiffPixels(const uint8_t* data, size_t size) {
  bool little = data[0] == 'I';
  auto read = [&](size_t at, int bytes) {
    return little ? LittleEndian(data + at, bytes) : BigEndian(data + at, bytes);
  };
  size_t directory = read(4, 4);
  if (directory + 2 > size) return 0;
  uint64_t width = 0, height = 0;
  bool widthSeen = false, heightSeen = false;
  // libtiff keeps the first of two entries for one tag and warns of the second.
  for (size_t n = read(directory, 2), e = directory + 2; n > 0 && e + 12 <= size; --n, e += 12) {
    uint32_t tag = read(e, 2), type = read(e + 2, 2);
    uint32_t value = type == 3 ? read(e + 8, 2) : read(e + 8, 4);
    if (tag == 256 && !widthSeen) width = value, widthSeen = true;
    if (tag == 257 && !heightSeen) height = value, heightSeen = true;
  }
  return width * height;
}

// The largest frame a video's sample entries declare (width and height 24 bytes after the
// entry's type), for the codecs phones and the web use; the entries follow the sample
// description box, and the same names stand among the brands before it.
uint64_t DeclaredVideoPixels(const uint8_t* data, size_t size) {
  uint64_t largest = 0;
  size_t from = 0;
  while (from + 4 <= size && std::memcmp(data + from, "stsd", 4) != 0) ++from;
  for (size_t i = from; i + 32 <= size; ++i)
    for (const char* entry : {"avc1", "hvc1", "hev1", "mp4v", "av01", "vp09", "s263"})
      if (std::memcmp(data + i, entry, 4) == 0)
        largest =
            std::max(largest, uint64_t(BigEndian(data + i + 28, 2)) * BigEndian(data + i + 30, 2));
  return largest;
}

// The size the input declares, found as each reader finds it; 0 when none is seen. While
// fuzzing, inputs declaring large pictures are left to the hostile-picture tests: decoding
// megapixels of nothing takes the fuzzer's time without reaching new code.
uint64_t DeclaredPixels(const uint8_t* data, size_t size) {
  if (size >= 24 && data[0] == 0x89 && data[1] == 'P')
    return uint64_t(BigEndian(data + 16, 4)) * BigEndian(data + 20, 4);
  if (size >= 26 && data[0] == 'B' && data[1] == 'M') {
    auto little = [&](size_t at) {
      return uint64_t(
          uint32_t(data[at] | data[at + 1] << 8 | data[at + 2] << 16 | data[at + 3] << 24));
    };
    int64_t w = int32_t(little(18)), h = int32_t(little(22));
    return uint64_t(w < 0 ? -w : w) * uint64_t(h < 0 ? -h : h);
  }
  if (size >= 12 && std::memcmp(data + 4, "ftyp", 4) == 0)
    return std::max(DeclaredHeifPixels(data, size), DeclaredVideoPixels(data, size));
  if (size >= 10 && std::memcmp(data, "GIF8", 4) == 0)  // the canvas
    return uint64_t(LittleEndian(data + 6, 2)) * LittleEndian(data + 8, 2);
  if (size >= 30 && std::memcmp(data, "RIFF", 4) == 0 && std::memcmp(data + 8, "WEBP", 4) == 0) {
    if (std::memcmp(data + 12, "VP8X", 4) == 0)  // the canvas, 24 bits a side less one
      return uint64_t(LittleEndian(data + 24, 3) + 1) * (LittleEndian(data + 27, 3) + 1);
    if (std::memcmp(data + 12, "VP8L", 4) == 0) {
      uint32_t bits = LittleEndian(data + 21, 4);
      return uint64_t((bits & 0x3FFF) + 1) * ((bits >> 14 & 0x3FFF) + 1);
    }
    return uint64_t(LittleEndian(data + 26, 2) & 0x3FFF) * (LittleEndian(data + 28, 2) & 0x3FFF);
  }
  if (size >= 8 && ((data[0] == 'I' && data[1] == 'I') || (data[0] == 'M' && data[1] == 'M')))
    return DeclaredTiffPixels(data, size);
  for (size_t i = 2; i + 9 <= size; ++i)  // any JPEG start-of-frame marker
    if (data[i] == 0xFF && data[i + 1] >= 0xC0 && data[i + 1] <= 0xCF && data[i + 1] != 0xC4 &&
        data[i + 1] != 0xC8 && data[i + 1] != 0xCC)
      return uint64_t(BigEndian(data + i + 5, 2)) * BigEndian(data + i + 7, 2);
  return 0;
}

// While fuzzing, a picture whose thumbnail would be large (a row of pixels enlarged to 160
// rows) is not scaled: area-averaging megapixels reaches no new code either.
bool ThumbnailIsLarge(const Picture& picture) {
  PictureSize thumbnail = ScaledSize(picture.fullWidth, picture.fullHeight, ThumbnailHeight);
  return int64_t(thumbnail.width) * thumbnail.height > 250'000;
}

#endif

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Workspace.albumFolder = ScratchFolder();
  std::string path = WriteInput("picture.jpg", data, size);
  // The metadata is read whatever size the picture declares: no pixel is decoded for it.
  CheckCaption(CaptionOfBytes(data, size));
  CheckCaption(ReadPictureCaption(path));
#ifdef QUOREL_FUZZING  // replayed in make test, every input is read whole
  if (DeclaredPixels(data, size) > 250'000) return 0;
#endif
  // Decoded small where it can be.
  PictureRead read = ReadPicture(path, CoverHeight(ThumbnailHeight));
  CheckRead(read);
  // A view small enough that a progressive JPEG is read from its DC scans alone.
  CheckRead(ReadPicture(path, PreviewSize(8, 6)));
#ifdef QUOREL_FUZZING
  if (read.picture && ThumbnailIsLarge(*read.picture)) return 0;
#endif
  if (PictureRef thumbnail =
          PictureAtHeight(Workspace.albumFolder, "picture.jpg", ThumbnailHeight).picture) {
    if (thumbnail->height < 1 || thumbnail->width < 1) abort();
    if (!read.picture || thumbnail->damaged != read.picture->damaged) abort();
  }
  return 0;
}
