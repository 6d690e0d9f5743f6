// make_captioned_folder - writes a folder of pictures carrying captions in their metadata
// (tests/support/captioned.h): JPEG, PNG, HEIC, TIFF and WebP, a camera's stock text and a
// picture without metadata. Then prints, one line each, the picture's name, a tab and the
// caption the album page is to show for it, in page form (empty for none). For the end-to-end
// tests.
//
//   make_captioned_folder FOLDER
#include <sys/stat.h>

#include <cstdio>
#include <string>

#include "tests/support/captioned.h"
#include "workspace/style.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_captioned_folder FOLDER\n");
    return 2;
  }
  std::string folder = std::string(argv[1]) + "/";
  mkdir(argv[1], 0755);
  if (!testcaptions::WriteCaptionedFolder(folder)) {
    std::fprintf(stderr, "make_captioned_folder: the pictures could not be written\n");
    return 1;
  }
  for (const testcaptions::CaptionedPicture& p : testcaptions::CaptionedFolder())
    std::printf("%s\t%s\n", p.name.c_str(), PlainToPageText(p.caption).c_str());
  return 0;
}
