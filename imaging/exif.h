// imaging/exif.h - the one EXIF tag the tool uses: how a picture is to be turned to be upright.
//
// Operations:
//   ExifOrientation(data, size)   the orientation (1 to 8) of an EXIF block that begins with its
//                                 TIFF header ("II" or "MM"); 1 when the block has no such tag,
//                                 or is damaged, cut short or names a value outside 1 to 8
//
// Only the bytes given are read, each offset checked against the size, so that a block written
// by anyone cannot make the reader look outside it.
#pragma once
#include <cstddef>
#include <cstdint>

int ExifOrientation(const uint8_t* data, size_t size);
