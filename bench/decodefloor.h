// bench/decodefloor.h - the least work any thumbnailer must do: decode every picture, and
// nothing else. A JPEG is decoded at the smallest libjpeg DCT scale (1/8, 1/4, 1/2, 1/1)
// whose output still has the thumbnail's rows once upright; a PNG has no such scale and is
// decoded whole through libpng. Nothing is scaled further, kept or written.
//
// Operations:
//   DecodeAtFloor(folder, names, rows)   decodes each named picture; how many decoded
//   FloorScale(uprightRows, rows)        the DCT scale denominator chosen for a picture
#pragma once
#include <string>
#include <vector>

int DecodeAtFloor(const std::string& folder, const std::vector<std::string>& names, int rows);
int FloorScale(int uprightRows, int rows);
