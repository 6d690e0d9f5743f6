// Loads the input as a picture, found by content like any file of the album (JPEG, PNG or
// BMP), checks that the reason the reader gives agrees with what it gave, and scales the
// picture to the thumbnail height as Process does.
#include <cstdint>
#include <cstdlib>

#include "fuzz/fuzz_support.h"
#include "imaging/picture.h"
#include "process/process.h"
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

#ifdef QUOREL_FUZZING

uint32_t BigEndian(const uint8_t* p, int bytes) {
  uint32_t v = 0;
  for (int i = 0; i < bytes; ++i) v = v << 8 | p[i];
  return v;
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
#ifdef QUOREL_FUZZING  // replayed in make test, every input is read whole
  if (DeclaredPixels(data, size) > 250'000) return 0;
#endif
  Workspace.albumFolder = ScratchFolder();
  std::string path = WriteInput("picture.jpg", data, size);
  PictureRead read = ReadPicture(path, ThumbnailHeight);  // decoded small where it can be
  CheckRead(read);
#ifdef QUOREL_FUZZING
  if (read.picture && ThumbnailIsLarge(*read.picture)) return 0;
#endif
  if (PictureRef thumbnail =
          PictureAtHeight(Workspace.albumFolder, "picture.jpg", ThumbnailHeight)) {
    if (thumbnail->height < 1 || thumbnail->width < 1) abort();
    if (!read.picture || thumbnail->damaged != read.picture->damaged) abort();
  }
  return 0;
}
