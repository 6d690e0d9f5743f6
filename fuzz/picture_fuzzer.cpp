// Loads the input as a picture, found by content like any file of the album (JPEG, PNG or
// BMP), and scales it to the thumbnail height as Process does.
#include <cstdint>
#include <cstdlib>

#include "fuzz/fuzz_support.h"
#include "imaging/picture.h"
#include "process/process.h"
#include "workspace/workspace.h"

#ifdef QUOREL_FUZZING
namespace {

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
bool ThumbnailIsLarge(const std::string& path) {
  PictureRef picture = ReadPicture(path, ThumbnailHeight);  // decoded small: only its size counts
  if (!picture) return false;
  PictureSize thumbnail = ScaledSize(picture->fullWidth, picture->fullHeight, ThumbnailHeight);
  return int64_t(thumbnail.width) * thumbnail.height > 250'000;
}

}  // namespace
#endif

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
#ifdef QUOREL_FUZZING  // replayed in make test, every input is read whole
  if (DeclaredPixels(data, size) > 250'000) return 0;
#endif
  Workspace.albumFolder = ScratchFolder();
  std::string path = WriteInput("picture.jpg", data, size);
#ifdef QUOREL_FUZZING
  if (ThumbnailIsLarge(path)) return 0;
#endif
  if (PictureRef thumbnail =
          PictureAtHeight(Workspace.albumFolder, "picture.jpg", ThumbnailHeight)) {
    if (thumbnail->height < 1 || thumbnail->width < 1) abort();
  }
  return 0;
}
