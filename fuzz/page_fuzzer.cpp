// Reads the input as an album page, as start-up reads a page chosen by the user, without a
// window: what the page holds is data. Whatever the page says, every picture it gives the
// album must be a bare file name, so that nothing outside the album folder is ever touched.
#include <stdlib.h>

#include <cstdint>

#include "fuzz/fuzz_support.h"
#include "page/reader.h"
#include "system/files.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  PageContent page = ReadAlbumPage(WriteInput("album.html", data, size));
  for (const PictureEntry& entry : page.entries)
    if (!IsBareFileName(entry.fileName)) abort();
  if (page.background && page.background->pictureName && !page.background->pictureName->empty() &&
      !IsBareFileName(*page.background->pictureName))
    abort();
  return 0;
}
