// Loads the input as a picture, found by content like any file of the album (JPEG, PNG or
// BMP), and scales it to the thumbnail height as Process does.
#include <cstdint>
#include <cstdlib>

#include "fuzz/fuzz_support.h"
#include "imaging/picture.h"
#include "process/process.h"
#include "workspace/workspace.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Workspace.albumFolder = ScratchFolder();
  WriteInput("picture.jpg", data, size);
  if (LoadPictureAtHeight("picture.jpg", ThumbnailHeight)) {
    if (PictureHeight() < 1 || PictureWidth() < 1) abort();
  }
  return 0;
}
