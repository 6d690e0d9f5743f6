// imaging/exif.cpp - the orientation tag of IFD0, read from the bytes given and nothing else.
#include "imaging/exif.h"

namespace {

constexpr uint16_t OrientationTag = 0x0112;
constexpr uint16_t ShortType = 3;

// The block's own byte order, every read checked against its size.
struct TiffBytes {
  const uint8_t* data;
  size_t size;
  bool littleEndian;

  bool Fits(size_t at, size_t length) const { return at <= size && length <= size - at; }
  uint16_t Short(size_t at) const {
    return littleEndian ? uint16_t(data[at] | data[at + 1] << 8)
                        : uint16_t(data[at] << 8 | data[at + 1]);
  }
  uint32_t Long(size_t at) const {
    return littleEndian ? uint32_t(Short(at)) | uint32_t(Short(at + 2)) << 16
                        : uint32_t(Short(at)) << 16 | uint32_t(Short(at + 2));
  }
};

}  // namespace

int ExifOrientation(const uint8_t* data, size_t size) {
  if (!data || size < 8) return 1;
  TiffBytes tiff{data, size, data[0] == 'I'};
  if (!((data[0] == 'I' && data[1] == 'I') || (data[0] == 'M' && data[1] == 'M'))) return 1;
  if (tiff.Short(2) != 42) return 1;
  size_t directory = tiff.Long(4);
  if (directory < 8 || !tiff.Fits(directory, 2)) return 1;
  size_t entries = tiff.Short(directory);
  // A directory claiming more entries than the block holds is damaged as a whole.
  if (!tiff.Fits(directory + 2, entries * 12)) return 1;
  for (size_t i = 0; i < entries; i++) {
    size_t entry = directory + 2 + i * 12;
    if (tiff.Short(entry) != OrientationTag) continue;
    if (tiff.Short(entry + 2) != ShortType || tiff.Long(entry + 4) != 1) return 1;
    int orientation = tiff.Short(entry + 8);
    return orientation >= 1 && orientation <= 8 ? orientation : 1;
  }
  return 1;
}
