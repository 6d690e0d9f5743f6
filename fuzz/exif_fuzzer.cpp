// Reads the input as the EXIF block of a picture file (from its TIFF header on), as the JPEG
// and PNG readers hand it over.
#include <cstdint>
#include <cstdlib>

#include "imaging/exif.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  int orientation = ExifOrientation(data, size);
  if (orientation < 1 || orientation > 8) abort();
  return 0;
}
