// bench/decodefloor.cpp - the decode floor through libjpeg and libpng directly, so that it
// stays the same whatever the tool's own decoders become.
#include "bench/decodefloor.h"

#include <jpeglib.h>
#include <png.h>

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <vector>

#include "imaging/exif.h"

namespace {

struct JpegErrors {
  jpeg_error_mgr manager;  // first: libjpeg's pointer to it is a pointer to the whole
  jmp_buf jump;
};

// Replaces libjpeg's default error_exit, which ends the process, with a jump back to the setjmp in
// DecodeJpegAtFloor, so a damaged file only makes that picture count as not decoded.
void LeaveJpeg(j_common_ptr c) { longjmp(reinterpret_cast<JpegErrors*>(c->err)->jump, 1); }
// Swallows libjpeg's warnings and messages so damaged files print nothing to stderr while being
// timed.
void QuietJpeg(j_common_ptr) {}

// Walks the APP1 markers kept by jpeg_save_markers for one that starts with the six-byte Exif
// header, and hands the rest to ExifOrientation; 1, the stored way up, when none is found.
int ReadOrientation(const jpeg_decompress_struct& d) {
  for (jpeg_saved_marker_ptr m = d.marker_list; m; m = m->next)
    if (m->marker == JPEG_APP0 + 1 && m->data_length > 6 &&
        std::equal(m->data, m->data + 6, reinterpret_cast<const JOCTET*>("Exif\0")))
      return ExifOrientation(m->data + 6, m->data_length - 6);
  return 1;
}

// Decodes one already opened JPEG at the scale FloorScale picks, reading every scanline into a
// reused strip and discarding it; false when libjpeg reports an error.
bool DecodeJpegAtFloor(FILE* f, int rows) {
  jpeg_decompress_struct d;
  JpegErrors errors;
  d.err = jpeg_std_error(&errors.manager);
  errors.manager.error_exit = LeaveJpeg;
  errors.manager.output_message = QuietJpeg;
  jpeg_create_decompress(&d);
  // setjmp returns nonzero when LeaveJpeg jumps back here; the decompressor is destroyed, and the
  // caller still closes the file.
  if (setjmp(errors.jump)) {
    jpeg_destroy_decompress(&d);
    return false;
  }
  jpeg_stdio_src(&d, f);
  // Markers must be asked for before jpeg_read_header, or ReadOrientation finds an empty list.
  jpeg_save_markers(&d, JPEG_APP0 + 1, 0xffff);
  jpeg_read_header(&d, TRUE);
  // Orientations 5 to 8 are quarter turns, so the stored width becomes the upright height: a 4032
  // x 3024 picture with orientation 6 has 4032 upright rows.
  int upright = ReadOrientation(d) >= 5 ? int(d.image_width) : int(d.image_height);
  d.out_color_space = JCS_RGB;
  d.scale_num = 1;
  d.scale_denom = unsigned(FloorScale(upright, rows));
  jpeg_start_decompress(&d);
  // rec_outbuf_height is how many rows libjpeg may return in one call at this scale, so a strip of
  // that many rows lets each call return the most it can.
  int band = d.rec_outbuf_height;
  size_t stride = size_t(d.output_width) * d.output_components;
  std::vector<JSAMPLE> strip(stride * band);
  std::vector<JSAMPROW> lines;
  for (int i = 0; i < band; ++i) lines.push_back(&strip[stride * i]);
  while (d.output_scanline < d.output_height)
    jpeg_read_scanlines(&d, lines.data(), JDIMENSION(band));
  jpeg_finish_decompress(&d);
  jpeg_destroy_decompress(&d);
  return true;
}

// Reopens the picture by path through libpng's simplified API and decodes it whole as RGB; the
// FILE the caller opened is not used for it.
bool DecodePngWhole(const std::string& path) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return false;
  image.format = PNG_FORMAT_RGB;
  std::vector<png_byte> pixels(PNG_IMAGE_SIZE(image));
  bool ok = png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr);
  png_image_free(&image);
  return ok;
}

}  // namespace

// Takes the largest of 8, 4 and 2 whose rounded-up output still has `rows` rows: 3024 upright rows
// for 160 gives 378 at 8, so 8; 200 rows for 160 gives 25, 50 and 100, so 1.
int FloorScale(int uprightRows, int rows) {
  for (int denominator = 8; denominator > 1; denominator /= 2)
    if ((uprightRows + denominator - 1) / denominator >= rows) return denominator;
  return 1;
}

// Tells JPEG from PNG by the first bytes, not the name; a file that cannot be opened or has
// neither signature is skipped and not counted.
int DecodeAtFloor(const std::string& folder, const std::vector<std::string>& names, int rows) {
  int decoded = 0;
  for (const std::string& name : names) {
    std::string path = folder + "/" + name;
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) continue;
    unsigned char head[8] = {};
    size_t got = std::fread(head, 1, sizeof head, f);
    // The JPEG source reads from the current position, so the eight sniffed bytes are given back
    // first.
    std::rewind(f);
    bool ok = false;
    if (got >= 2 && head[0] == 0xFF && head[1] == 0xD8)
      ok = DecodeJpegAtFloor(f, rows);
    else if (got == 8 && png_sig_cmp(head, 0, 8) == 0)
      ok = DecodePngWhole(path);
    std::fclose(f);
    decoded += ok;
  }
  return decoded;
}
