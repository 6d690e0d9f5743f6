// bench/photofolder.cpp - the benchmark's photographs, rendered and written as cameras,
// phones and editors write them.
#include "bench/photofolder.h"

#include <jpeglib.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "bench/scenes.h"
#include "samples/picture_files.h"

namespace fs = std::filesystem;

namespace {

// Changes whenever the scenes or the list change, so that an older folder is made again.
const char* const FolderVersion = "photographs 1";

// Sets only name, size and quality, the other fields keeping Photo's defaults; Camera, Turned,
// Export and Png each change one field on top of it.
Photo Jpeg(const char* name, int width, int height, int quality) {
  Photo p;
  p.name = name;
  p.width = width;
  p.height = height;
  p.quality = quality;
  return p;
}
// Camera files get 4:2:2 chroma, which WriteCameraJpeg makes by lowering the luma's vertical
// sampling factor to 1.
Photo Camera(const char* name, int width, int height, int quality) {
  Photo p = Jpeg(name, width, height, quality);
  p.chroma422 = true;
  return p;
}
// Orientation 6 makes WritePhoto render the scene upright as height x width and store it turned,
// so the listed width and height are the stored ones.
Photo Turned(Photo p) {
  p.orientation = 6;
  return p;
}
// Progressive, which in WriteCameraJpeg also means optimised Huffman tables, a JFIF header and no
// EXIF block.
Photo Export(const char* name, int width, int height, int quality) {
  Photo p = Jpeg(name, width, height, quality);
  p.progressive = true;
  return p;
}
// Quality 0 is recorded by DescribeList but never used, since WritePhoto sends PNGs to
// WritePngFile.
Photo Png(const char* name, int width, int height) {
  Photo p = Jpeg(name, width, height, 0);
  p.png = true;
  return p;
}

// Built once on first call; ListPhotos takes a prefix of this order, so appending entries leaves
// smaller counts' descriptions, and so their folders, unchanged.
const std::vector<Photo>& AllPhotos() {
  static const std::vector<Photo> photos = {
      Jpeg("IMG_20240612_183015.jpg", 4032, 3024, 92),
      Camera("DSC_0457.JPG", 6000, 4000, 95),
      Export("DSC_0457-edit.jpg", 2048, 1365, 85),
      Turned(Jpeg("IMG_20240612_183342.jpg", 4032, 3024, 92)),
      Png("IMG_4830.png", 2400, 1600),
      Camera("P1040233.JPG", 4592, 3448, 94),
      Camera("IMG_4821.JPG", 2592, 1944, 90),
      Jpeg("IMG_20240613_071144.jpg", 4000, 2250, 90),
      Jpeg("PXL_20240614_101503.jpg", 4080, 3072, 95),
      Camera("DSCF3012.JPG", 4896, 3264, 93),
      Export("IMG_4822-web.jpg", 2400, 1600, 88),
      Camera("DSC_0458.JPG", 3264, 4896, 95),
      Png("pano_20240616.png", 4800, 1200),
      Camera("IMG_4822.JPG", 2592, 1944, 90),
      Jpeg("IMG_20240614_120431.jpg", 2448, 3264, 92),
      Turned(Camera("P1040241.JPG", 4592, 3448, 94)),
      Export("P1040241-2.jpg", 3000, 2000, 86),
      Camera("DSCF3017.JPG", 4896, 3264, 93),
      Jpeg("IMG_20240615_094510.jpg", 1920, 1080, 90),
      Png("edit_0615.png", 2000, 1500),
      Camera("IMG_4825.JPG", 3264, 2448, 88),
      Jpeg("PXL_20240615_141122.jpg", 4080, 3072, 95),
      Export("DSCF3020-web.jpg", 1800, 1200, 87),
      Camera("DSC_0466.JPG", 5472, 3648, 95),
      Jpeg("IMG_20240615_201733.jpg", 4000, 3000, 91),
      Export("IMG_4827-web.jpg", 2560, 1707, 88),
      Camera("IMG_4829.JPG", 2048, 1536, 92),
      Png("scan_0003.png", 2480, 1748),
      Camera("P1040250.JPG", 3448, 4592, 94),
      Jpeg("IMG_20240616_073002.jpg", 3264, 2448, 92),
      Export("DSC_0470-edit.jpg", 3840, 2160, 90),
      Camera("DSCF3025.JPG", 5640, 3172, 93),
      Turned(Jpeg("IMG_20240616_190245.jpg", 4032, 3024, 93)),
      Camera("IMG_4833.JPG", 2592, 1728, 90),
      Export("P1040262-web.jpg", 2400, 3000, 86),
      Jpeg("PXL_20240617_083015.jpg", 4000, 1800, 95),
  };
  return photos;
}

// Names FolderVersion and every field WritePhoto uses, so it changes whenever the list or a
// photograph's settings do; PreparePhotoFolder stores it as .complete.
std::string DescribeList(const std::vector<Photo>& photos) {
  std::ostringstream text;
  text << FolderVersion << "\n";
  for (const Photo& p : photos)
    text << p.name << " " << p.width << "x" << p.height << " q" << p.quality
         << (p.progressive ? " progressive" : "") << (p.chroma422 ? " 422" : "") << " orientation "
         << p.orientation << (p.png ? " png" : "") << "\n";
  return text.str();
}

// A missing file reads as empty, which never matches DescribeList, whose text always begins with
// FolderVersion.
std::string ReadWhole(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// A folder counts as ready only if .complete matches this list exactly and every listed file
// exists and is not empty; .complete is written last, so a folder cut off part way fails here.
bool IsComplete(const std::string& folder, const std::vector<Photo>& photos) {
  if (ReadWhole(folder + "/.complete") != DescribeList(photos)) return false;
  std::error_code error;
  for (const Photo& p : photos)
    if (fs::file_size(folder + "/" + p.name, error) == 0 || error) return false;
  return true;
}

// The EXIF block a camera writes, cut down to the orientation tag.
std::vector<JOCTET> ExifBlock(int orientation) {
  // A little-endian TIFF inside the APP1 payload: one IFD entry for tag 0x0112, type 3 (SHORT),
  // count 1, the value in the first two bytes of its value field; one byte holds orientations 1 to
  // 8.
  const JOCTET block[] = {'E',
                          'x',
                          'i',
                          'f',
                          0,
                          0,
                          'I',
                          'I',
                          42,
                          0,
                          8,
                          0,
                          0,
                          0,  // TIFF header, first IFD at 8
                          1,
                          0,  // one entry
                          0x12,
                          0x01,
                          3,
                          0,
                          1,
                          0,
                          0,
                          0,  // orientation, SHORT, one value
                          JOCTET(orientation),
                          0,
                          0,
                          0,
                          0,
                          0,
                          0,
                          0};  // no next IFD
  return std::vector<JOCTET>(std::begin(block), std::end(block));
}

// Writes as a camera or editor would, row by row from the RGB buffer; jpeg_set_defaults resets
// quality, sampling and progression, so it must come before they are changed.
bool WriteCameraJpeg(const Picture& picture, const Photo& photo, const std::string& path) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  jpeg_compress_struct c;
  jpeg_error_mgr errors;
  c.err = jpeg_std_error(&errors);  // a failure here ends the benchmark, as it should
  jpeg_create_compress(&c);
  jpeg_stdio_dest(&c, f);
  c.image_width = JDIMENSION(picture.width);
  c.image_height = JDIMENSION(picture.height);
  c.input_components = 3;
  c.in_color_space = JCS_RGB;
  jpeg_set_defaults(&c);
  jpeg_set_quality(&c, photo.quality, TRUE);
  // libjpeg's default luma sampling is 2 x 2, that is 4:2:0; a vertical factor of 1 leaves 2 x 1,
  // that is 4:2:2.
  if (photo.chroma422) c.comp_info[0].v_samp_factor = 1;
  if (photo.progressive) jpeg_simple_progression(&c);
  c.optimize_coding = photo.progressive;  // editors optimise; cameras use the standard tables
  c.write_JFIF_header = photo.progressive;
  jpeg_start_compress(&c, TRUE);
  // The EXIF marker must follow jpeg_start_compress and precede the first scanline, where libjpeg
  // accepts markers; exports carry none.
  if (!photo.progressive) {
    std::vector<JOCTET> exif = ExifBlock(photo.orientation);
    jpeg_write_marker(&c, JPEG_APP0 + 1, exif.data(), unsigned(exif.size()));
  }
  while (c.next_scanline < c.image_height) {
    // libjpeg's row type is not const, so the cast is needed; the pixels are only read.
    JSAMPROW row =
        const_cast<JSAMPROW>(&picture.pixels[size_t(c.next_scanline) * picture.width * 3]);
    jpeg_write_scanlines(&c, &row, 1);
  }
  jpeg_finish_compress(&c);
  jpeg_destroy_compress(&c);
  return std::fclose(f) == 0;
}

// A picture stored turned, as a phone held upright stores it: orientation 6 asks for a
// quarter turn clockwise, so the stored pixel (x, y) is the upright one (h - 1 - y, x).
Picture StoreTurned(const Picture& upright) {
  // The same pixel count with width and height swapped.
  Picture stored;
  stored.width = upright.height;
  stored.height = upright.width;
  stored.pixels.resize(upright.pixels.size());
  for (int y = 0; y < stored.height; ++y)
    for (int x = 0; x < stored.width; ++x) {
      // An upright 4 x 3 picture stores as 3 x 4; stored (0, 0) reads upright column 3, row 0, the
      // top-right corner, so a quarter turn clockwise brings the stored picture back upright.
      const uint8_t* from =
          &upright.pixels[(size_t(x) * upright.width + (stored.height - 1 - y)) * 3];
      uint8_t* to = &stored.pixels[(size_t(y) * stored.width + x) * 3];
      to[0] = from[0], to[1] = from[1], to[2] = from[2];
    }
  return stored;
}

// The seed alone fixes the scene, so a rebuilt folder holds the same pictures.
bool WritePhoto(const Photo& photo, uint32_t seed, const std::string& path) {
  bool turned = photo.orientation == 6;
  Picture picture = turned ? StoreTurned(RenderScene(photo.height, photo.width, seed))
                           : RenderScene(photo.width, photo.height, seed);
  return photo.png ? WritePngFile(picture, path) : WriteCameraJpeg(picture, photo, path);
}

}  // namespace

// 0 or a count past the end gives every photograph; otherwise the first `count` in list order.
std::vector<Photo> ListPhotos(size_t count) {
  const std::vector<Photo>& all = AllPhotos();
  if (count == 0 || count > all.size()) return all;
  return std::vector<Photo>(all.begin(), all.begin() + long(count));
}

// Rebuilds from scratch unless IsComplete passes, spreading the photographs over one worker per
// hardware thread, at least one; the atomic `next` hands each index to exactly one worker.
bool PreparePhotoFolder(const std::string& folder, const std::vector<Photo>& photos) {
  if (IsComplete(folder, photos)) return true;
  std::error_code error;
  fs::remove_all(folder, error);
  if (!fs::create_directories(folder, error)) return false;
  std::atomic<size_t> next{0};
  std::atomic<bool> failed{false};
  auto work = [&] {
    for (size_t i; (i = next++) < photos.size();)
      if (!WritePhoto(photos[i], uint32_t(i * 7919 + 1), folder + "/" + photos[i].name))
        failed = true;
  };
  std::vector<std::thread> workers;
  for (unsigned n = std::max(1u, std::thread::hardware_concurrency()); n > 0; --n)
    workers.emplace_back(work);
  for (std::thread& t : workers) t.join();
  // No .complete is written on failure, so the next call starts over.
  if (failed) return false;
  std::ofstream(folder + "/.complete") << DescribeList(photos);
  // Checked again rather than assumed, so a .complete that failed to write reports false.
  return IsComplete(folder, photos);
}

// Replaces `to` with fresh copies of just the listed files; .complete is not copied, so IsComplete
// would reject the copy.
bool CopyPhotos(const std::string& from, const std::string& to, const std::vector<Photo>& photos) {
  std::error_code error;
  fs::remove_all(to, error);
  if (!fs::create_directories(to, error)) return false;
  for (const Photo& p : photos)
    if (!fs::copy_file(from + "/" + p.name, to + "/" + p.name, error)) return false;
  return true;
}

std::string DescribePhotos(const std::string& folder, const std::vector<Photo>& photos) {
  int jpegs = 0, progressive = 0, pngs = 0, turned = 0;
  double pixels = 0, bytes = 0;
  std::error_code error;
  for (const Photo& p : photos) {
    (p.png ? pngs : p.progressive ? progressive : jpegs)++;
    turned += p.orientation != 1;
    pixels += double(p.width) * p.height;
    bytes += double(fs::file_size(folder + "/" + p.name, error));
  }
  char line[200];
  std::snprintf(line, sizeof line,
                "%zu photographs (%d baseline JPEG, %d of them turned by EXIF, %d progressive "
                "JPEG, %d PNG), %.0f megapixels, %.0f MB",
                photos.size(), jpegs, turned, progressive, pngs, pixels / 1e6, bytes / 1e6);
  return line;
}
