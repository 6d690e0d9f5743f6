// make_phone_folder - writes the folder an iPhone leaves: HEIC photographs, one of them a
// portrait stored sideways with the file's own rotation and an EXIF orientation as a phone
// writes both, and a PNG screenshot. For the end-to-end tests and for timing Process by hand.
//
//   make_phone_folder FOLDER [COUNT [WIDTH HEIGHT]]   COUNT photographs (default 6) of
//                                                      WIDTH x HEIGHT (default 1008 x 756)
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "imaging/codecs.h"
#include "samples/picture_files.h"
#include "tests/support/formats.h"
#include "tests/support/pictures.h"

namespace {

// Upright, the portrait is red across its top quarter: a test can see which way it shows.
Picture Portrait(int width, int height) {
  Picture p = testpictures::MakePhoto(width, height, 1);
  for (int y = 0; y < height / 4; ++y)
    for (int x = 0; x < width; ++x) {
      uint8_t* px = &p.pixels[(size_t(y) * width + x) * 3];
      px[0] = 230, px[1] = 30, px[2] = 30;
    }
  return p;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2 && argc != 3 && argc != 5) {
    std::fprintf(stderr, "usage: make_phone_folder FOLDER [COUNT [WIDTH HEIGHT]]\n");
    return 2;
  }
  std::string folder = std::string(argv[1]) + "/";
  int count = argc >= 3 ? std::atoi(argv[2]) : 6;
  int width = argc == 5 ? std::atoi(argv[3]) : 1008, height = argc == 5 ? std::atoi(argv[4]) : 756;
  mkdir(folder.c_str(), 0755);
  // The sensor's landscape picture, to be turned a quarter clockwise to be shown.
  Picture stored = Portrait(height, width);
  stored.orientation = 8;
  bool ok = TurnUpright(stored);
  testformats::Extras portrait;
  portrait.orientation = 6;
  portrait.exifOrientation = 6;
  ok = ok && testformats::WriteHeifFile(stored, folder + "IMG_4501.HEIC", false, portrait, 50);
  for (int i = 1; ok && i < count; ++i)
    ok = testformats::WriteHeifFile(testpictures::MakePhoto(width, height, uint32_t(i + 1)),
                                    folder + "IMG_" + std::to_string(4501 + i) + ".HEIC", false, {},
                                    50);
  ok = ok && WritePngFile(testpictures::MakePhoto(390, 844, 99), folder + "IMG_4600.PNG");
  if (!ok) std::fprintf(stderr, "make_phone_folder: cannot write into %s\n", folder.c_str());
  return ok ? 0 : 1;
}
