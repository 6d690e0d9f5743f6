// imaging/jpeg.cpp - JPEG reading and writing through libjpeg.
#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <jpeglib.h>

#include <jerror.h>  // after jpeglib.h: its messages depend on the library version

#include "imaging/codecs.h"
#include "imaging/colour.h"
#include "imaging/exif.h"
#include "system/files.h"

namespace {

struct JpegErrors {
  jpeg_error_mgr manager;  // first, so libjpeg's pointer to it is also a pointer to us
  jmp_buf jump;
  PictureFault fault = PictureFault::NotAPicture;  // why decoding stopped, when it did
  bool corrupt = false;                            // a warning said some pixels are wrong
  bool endedEarly = false;                         // the file ended where more was to come
};

JpegErrors& ErrorsOf(j_common_ptr cinfo) { return *reinterpret_cast<JpegErrors*>(cinfo->err); }

[[noreturn]] void FailJpeg(j_common_ptr cinfo, PictureFault fault) {
  ErrorsOf(cinfo).fault = fault;
  longjmp(ErrorsOf(cinfo).jump, 1);
}

// libjpeg's own handler ends the process.
[[noreturn]] void LeaveJpegOnError(j_common_ptr cinfo) {
  switch (cinfo->err->msg_code) {
    case JERR_OUT_OF_MEMORY:
      FailJpeg(cinfo, PictureFault::OutOfMemory);
    // Sides beyond what libjpeg takes, or coefficients beyond the memory left to it.
    case JERR_IMAGE_TOO_BIG:
    case JERR_WIDTH_OVERFLOW:
    case JERR_NO_BACKING_STORE:
      FailJpeg(cinfo, PictureFault::TooLarge);
    default:
      FailJpeg(cinfo, PictureFault::NotAPicture);
  }
}

void SilenceJpegMessage(j_common_ptr) {}

// Warnings after which some pixels are wrong or missing: the decoder goes on, filling what it
// could not read with grey.
bool IsDamageWarning(const jpeg_error_mgr& err) {
  switch (err.msg_code) {
    case JWRN_HIT_MARKER:  // the scan's data ended before its last block
    case JWRN_HUFF_BAD_CODE:
    case JWRN_ARITH_BAD_CODE:
    case JWRN_MUST_RESYNC:  // a restart marker missing or out of place
    case JWRN_NOT_SEQUENTIAL:
    case JWRN_BOGUS_PROGRESSION:
      return true;
    case JWRN_EXTRANEOUS_DATA:
      // Bytes left over before a restart marker: the interval did not decode as it was
      // written. Before any other marker they are padding, which some cameras write before
      // the end marker.
      return err.msg_parm.i[1] >= JPEG_RST0 && err.msg_parm.i[1] <= JPEG_RST0 + 7;
    default:
      return false;
  }
}

// Still in the first row of blocks of the first scan: nothing of the picture is there yet.
bool NothingDecodedYet(j_common_ptr cinfo) {
  if (!cinfo->is_decompressor) return false;
  auto* decoder = reinterpret_cast<j_decompress_ptr>(cinfo);
  return decoder->input_scan_number <= 1 && decoder->input_iMCU_row == 0;
}

// A file that ends early is reported here first, and its data then ends as if the end marker
// stood there. After the last scan that is harmless: only the end marker is missing. Within a
// scan the Huffman decoder then runs out of data and says so. A file whose data runs out
// before a single row of blocks is no picture: decoding it would make up all of it.
void NoteJpegWarning(j_common_ptr cinfo, int level) {
  if (level >= 0) return;  // trace messages
  JpegErrors& errors = ErrorsOf(cinfo);
  int code = cinfo->err->msg_code;
  if (code == JWRN_JPEG_EOF) errors.endedEarly = true;
  if (code == JWRN_HIT_MARKER && NothingDecodedYet(cinfo))
    FailJpeg(cinfo, PictureFault::NotAPicture);
  if (IsDamageWarning(*cinfo->err)) errors.corrupt = true;
}

jpeg_error_mgr* UseJpegErrors(JpegErrors& errors) {
  jpeg_std_error(&errors.manager);
  errors.manager.error_exit = LeaveJpegOnError;
  errors.manager.output_message = SilenceJpegMessage;
  errors.manager.emit_message = NoteJpegWarning;
  return &errors.manager;
}

// Whether every scan the picture needs arrived, so that a file ending before its end marker
// still holds all of it. A scan cut short is reported by the Huffman decoder; missing here are
// scans that never came: a component in none, or a coefficient never sent to its last bit.
// Arithmetic-coded data runs out without a warning, so such a file cannot be told whole.
bool EveryScanArrived(const jpeg_decompress_struct& cinfo) {
  if (cinfo.arith_code) return false;
  for (int c = 0; c < cinfo.num_components; ++c)
    if (!cinfo.comp_info[c].quant_table) return false;  // latched by the component's first scan
  if (!cinfo.progressive_mode) return true;
  for (int c = 0; c < cinfo.num_components; ++c)
    for (int k = 0; k < DCTSIZE2; ++k)
      if (cinfo.coef_bits[c][k] != 0) return false;
  return true;
}

// A crafted progressive file can hold thousands of tiny scans, each of which walks the whole
// picture: the work is bounded, not only the number of scans. A camera's progressive file
// has about ten scans, so this leaves room for 200 scans of a 20-megapixel picture.
constexpr int64_t MaxScanPixels = 4'000'000'000;

void LimitJpegScans(j_common_ptr cinfo) {
  auto* decoder = reinterpret_cast<j_decompress_ptr>(cinfo);
  int64_t pixels = int64_t(decoder->image_width) * decoder->image_height;
  if (decoder->input_scan_number > 500 || decoder->input_scan_number * pixels > MaxScanPixels)
    FailJpeg(cinfo, PictureFault::TooLarge);
}

// What decoding holds besides the output rows: a file of several scans keeps every DCT
// coefficient (64 of two bytes a block) until its last scan.
int64_t CoefficientBytes(const jpeg_decompress_struct& cinfo) {
  if (!cinfo.progressive_mode && cinfo.comps_in_scan >= cinfo.num_components) return 0;
  int64_t bytes = 0;
  for (int i = 0; i < cinfo.num_components; ++i)
    bytes += int64_t(cinfo.comp_info[i].width_in_blocks) * cinfo.comp_info[i].height_in_blocks *
             DCTSIZE2 * int64_t(sizeof(JCOEF));
  return bytes;
}

// Refuses a picture that would cost more than MaxPictureBytes, before anything is allocated,
// and holds libjpeg's own allocations to what is left.
void BoundJpegMemory(jpeg_decompress_struct& cinfo) {
  j_common_ptr common = reinterpret_cast<j_common_ptr>(&cinfo);
  int64_t pixels = int64_t(cinfo.image_width) * cinfo.image_height;
  if (pixels > MaxPicturePixels) FailJpeg(common, PictureFault::TooLarge);
  int64_t left = MaxPictureBytes - pixels * 3 - CoefficientBytes(cinfo);
  if (left <= 0) FailJpeg(common, PictureFault::TooLarge);
  cinfo.mem->max_memory_to_use = long(left);
}

void ExpandGreyRow(const JSAMPLE* grey, uint8_t* rgb, int width) {
  for (int x = 0; x < width; ++x, rgb += 3) rgb[0] = rgb[1] = rgb[2] = grey[x];
}

// Adobe's writers store CMYK inverted (255 means no ink); other writers store ink amounts.
// The plain ink formula, for when no press profile can be read.
void ConvertCmykRow(const JSAMPLE* cmyk, uint8_t* rgb, int width, bool inverted) {
  for (int x = 0; x < width; ++x, cmyk += 4, rgb += 3) {
    int k = inverted ? cmyk[3] : 255 - cmyk[3];
    for (int c = 0; c < 3; ++c) {
      int v = inverted ? cmyk[c] : 255 - cmyk[c];
      rgb[c] = uint8_t((v * k + 127) / 255);
    }
  }
}

J_COLOR_SPACE ChooseOutputSpace(J_COLOR_SPACE stored) {
  if (stored == JCS_GRAYSCALE) return JCS_GRAYSCALE;
  if (stored == JCS_CMYK || stored == JCS_YCCK) return JCS_CMYK;
  return JCS_RGB;
}

// The colour profile (which may span several APP2 markers) into `out`, and the orientation
// from the first EXIF block among the APP1 markers; neither is required, and a damaged one
// is left out.
int ReadJpegMetadata(jpeg_decompress_struct& cinfo, Picture& out) {
  static const char exifMark[] = "Exif\0";  // with the string's own end: "Exif", two zero bytes
  int orientation = 1;
  for (jpeg_saved_marker_ptr m = cinfo.marker_list; m; m = m->next) {
    if (m->marker != JPEG_APP0 + 1 || m->data_length < 6 || std::memcmp(m->data, exifMark, 6) != 0)
      continue;
    orientation = ExifOrientation(m->data + 6, m->data_length - 6);
    break;
  }
  JOCTET* profile = nullptr;
  unsigned int length = 0;
  if (jpeg_read_icc_profile(&cinfo, &profile, &length) && profile)
    KeepColourProfile(out, profile, length);
  std::free(profile);
  return orientation;
}

// A picture wanted only smaller is decoded smaller: at 1/8 scale the decoder gives each 8 x 8
// block's mean, which is what averaging would make of it anyway, at a fraction of the work.
// Most of the time goes into reading the entropy-coded data, which every scale reads whole.
void ChooseJpegScale(jpeg_decompress_struct& cinfo, int orientation, int coverHeight,
                     int coverWidth) {
  int denominator = JpegScaleDenominator(int(cinfo.image_width), int(cinfo.image_height),
                                         orientation, coverHeight, coverWidth);
  cinfo.scale_num = 1;
  cinfo.scale_denom = unsigned(denominator);
}

void ReadJpegRow(jpeg_decompress_struct& cinfo, JSAMPARRAY line, uint8_t* target,
                 const ColourTransform& ink) {
  JSAMPROW direct = target;
  jpeg_read_scanlines(&cinfo, line ? line : &direct, 1);
  int width = int(cinfo.output_width);
  if (cinfo.out_color_space == JCS_GRAYSCALE) ExpandGreyRow(line[0], target, width);
  if (cinfo.out_color_space != JCS_CMYK) return;
  if (ink)
    ApplyColourTransform(ink, line[0], target, size_t(width));
  else
    ConvertCmykRow(line[0], target, width, cinfo.saw_Adobe_marker);
}

// CMYK and YCCK come to RGB through the file's CMYK profile, or a press profile when it has
// none; the pixels are then sRGB and the CMYK profile no longer describes them.
void ChooseInkTransform(const jpeg_decompress_struct& cinfo, Picture& out, ColourTransform& ink) {
  if (cinfo.out_color_space != JCS_CMYK) return;
  ink = CmykToSrgb(out.colourProfile, 8, cinfo.saw_Adobe_marker);
  out.colourProfile.clear();
}

// The picture upright, sized and placed as it is to be shown. Any failure leaves through the
// error manager's jump; `ink` lives with the caller, where the jump lands.
PictureFault ReadJpeg(jpeg_decompress_struct& cinfo, Picture& out, int coverHeight, int coverWidth,
                      ColourTransform& ink) {
  j_common_ptr common = reinterpret_cast<j_common_ptr>(&cinfo);
  jpeg_read_header(&cinfo, TRUE);
  BoundJpegMemory(cinfo);
  int orientation = ReadJpegMetadata(cinfo, out);
  cinfo.out_color_space = ChooseOutputSpace(cinfo.jpeg_color_space);
  ChooseInkTransform(cinfo, out, ink);
  ChooseJpegScale(cinfo, orientation, coverHeight, coverWidth);
  jpeg_start_decompress(&cinfo);
  int width = int(cinfo.output_width);
  if (!SizePicture(out, width, int(cinfo.output_height), 3))
    FailJpeg(common, PictureFault::OutOfMemory);
  out.fullWidth = int(cinfo.image_width);
  out.fullHeight = int(cinfo.image_height);
  out.block = int(cinfo.scale_denom / cinfo.scale_num);
  TurnSizes(out, orientation);
  JSAMPARRAY strip = nullptr;
  if (orientation != 1)
    strip = (*cinfo.mem->alloc_sarray)(common, JPOOL_IMAGE, JDIMENSION(width) * 3, StripRows);
  JSAMPARRAY line = nullptr;
  if (cinfo.out_color_space != JCS_RGB)
    line = (*cinfo.mem->alloc_sarray)(common, JPOOL_IMAGE,
                                      cinfo.output_width * cinfo.output_components, 1);
  while (cinfo.output_scanline < cinfo.output_height) {
    int first = int(cinfo.output_scanline);
    int count = std::min(StripRows, int(cinfo.output_height) - first);
    for (int i = 0; i < count; ++i)
      ReadJpegRow(cinfo, line, strip ? strip[i] : &out.pixels[size_t(first + i) * width * 3], ink);
    if (strip) PlaceStoredRows(out, orientation, strip, first, count);
  }
  // Scans are known whole only while libjpeg still holds them.
  bool cutShort = ErrorsOf(common).endedEarly && !EveryScanArrived(cinfo);
  jpeg_finish_decompress(&cinfo);
  out.damaged = ErrorsOf(common).corrupt || cutShort;
  return out.damaged ? PictureFault::Damaged : PictureFault::None;
}

}  // namespace

int JpegScaleDenominator(int width, int height, int orientation, int coverHeight, int coverWidth) {
  if (coverHeight <= 0) return 1;
  bool sideways = StoredSideways(orientation);
  int64_t rows = sideways ? width : height;
  int64_t columns = sideways ? height : width;
  for (int denominator = 8; denominator >= 2; denominator /= 2) {
    if ((rows + denominator - 1) / denominator < CoverTimes * int64_t(coverHeight)) continue;
    if ((columns + denominator - 1) / denominator < CoverTimes * int64_t(coverWidth)) continue;
    return denominator;
  }
  return 1;
}

PictureFault DecodeJpegFile(const std::string& path, Picture& out, int coverHeight,
                            int coverWidth) {
  out = Picture();
  FILE* file = OpenRegularFile(path);
  if (!file) return PictureFault::NotFound;
  jpeg_decompress_struct cinfo{};
  JpegErrors errors;
  jpeg_progress_mgr progress{};
  progress.progress_monitor = LimitJpegScans;
  ColourTransform ink;
  cinfo.err = UseJpegErrors(errors);
  if (setjmp(errors.jump)) {
    jpeg_destroy_decompress(&cinfo);
    std::fclose(file);
    out = Picture();
    return errors.fault;
  }
  jpeg_create_decompress(&cinfo);
  cinfo.progress = &progress;
  jpeg_stdio_src(&cinfo, file);
  jpeg_save_markers(&cinfo, JPEG_APP0 + 1, 0xFFFF);
  jpeg_save_markers(&cinfo, JPEG_APP0 + 2, 0xFFFF);
  PictureFault fault = ReadJpeg(cinfo, out, coverHeight, coverWidth, ink);
  jpeg_destroy_decompress(&cinfo);
  std::fclose(file);
  return fault;
}

namespace {

// JPEG has no transparency; the page shows pictures on white.
void BlendRowOntoWhite(const uint8_t* rgba, JSAMPLE* rgb, int width) {
  for (int x = 0; x < width; ++x, rgba += 4, rgb += 3) {
    int a = rgba[3];
    for (int c = 0; c < 3; ++c) rgb[c] = JSAMPLE((65025 - (255 - rgba[c]) * a) / 255);
  }
}

bool WriteJpeg(const Picture& in, FILE* file, int quality, const std::string& note) {
  jpeg_compress_struct cinfo{};
  JpegErrors errors;
  cinfo.err = UseJpegErrors(errors);
  if (setjmp(errors.jump)) {
    jpeg_destroy_compress(&cinfo);
    return false;
  }
  jpeg_create_compress(&cinfo);
  jpeg_stdio_dest(&cinfo, file);
  cinfo.image_width = JDIMENSION(in.width);
  cinfo.image_height = JDIMENSION(in.height);
  cinfo.input_components = 3;
  cinfo.in_color_space = JCS_RGB;
  jpeg_set_defaults(&cinfo);
  jpeg_set_quality(&cinfo, quality, FALSE);
  jpeg_start_compress(&cinfo, TRUE);
  // The colour profile keeps the colours the camera meant; nothing else of the source's
  // metadata (orientation, place, camera) is written.
  if (!in.colourProfile.empty())
    jpeg_write_icc_profile(&cinfo, in.colourProfile.data(), unsigned(in.colourProfile.size()));
  if (!note.empty())
    jpeg_write_marker(&cinfo, JPEG_COM, reinterpret_cast<const JOCTET*>(note.data()),
                      unsigned(note.size()));
  JSAMPARRAY blended = nullptr;
  if (in.channels == 4)
    blended = (*cinfo.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&cinfo), JPOOL_IMAGE,
                                         cinfo.image_width * 3, 1);
  while (cinfo.next_scanline < cinfo.image_height) {
    const uint8_t* source = &in.pixels[size_t(cinfo.next_scanline) * in.width * in.channels];
    JSAMPROW line = const_cast<JSAMPROW>(source);  // libjpeg only reads input rows
    if (blended) {
      BlendRowOntoWhite(source, blended[0], in.width);
      line = blended[0];
    }
    jpeg_write_scanlines(&cinfo, &line, 1);
  }
  jpeg_finish_compress(&cinfo);
  jpeg_destroy_compress(&cinfo);
  return true;
}

}  // namespace

bool EncodeJpegFile(const Picture& in, const std::string& path, int libjpegQuality,
                    ExistingFile existing, const std::string& note) {
  if (in.width < 1 || in.height < 1 || (in.channels != 3 && in.channels != 4)) return false;
  if (in.pixels.size() != size_t(in.width) * in.height * in.channels) return false;
  if (note.size() > MaxJpegNote) return false;
  auto write = [&](FILE* file) { return WriteJpeg(in, file, libjpegQuality, note); };
  FileFault fault =
      existing == ExistingFile::Replace ? WriteFileWhole(path, write) : WriteFileNew(path, write);
  return fault == FileFault::None;
}
