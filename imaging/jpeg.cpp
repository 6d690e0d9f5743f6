// imaging/jpeg.cpp - JPEG reading and writing through libjpeg.
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <jpeglib.h>
// After jpeglib.h: which messages jerror.h declares depends on the library version set there.
#include <jerror.h>

#include "imaging/codecs.h"
#include "imaging/exif.h"
#include "system/files.h"

namespace {
struct JpegErrors {
  jpeg_error_mgr manager;  // first, so libjpeg's pointer to it is also a pointer to us
  jmp_buf jump;
  bool corrupt = false;  // a warning said the data is damaged
};
}  // namespace

// libjpeg's own handler ends the process.
static void LeaveJpegOnError(j_common_ptr cinfo) {
  longjmp(reinterpret_cast<JpegErrors*>(cinfo->err)->jump, 1);
}

static void SilenceJpegMessage(j_common_ptr) {}

// Warnings that mean the entropy-coded data is damaged: the decoder goes on, filling what it
// could not read with grey.
static bool IsCorruptDataWarning(int code) {
  switch (code) {
    case JWRN_EXTRANEOUS_DATA:
    case JWRN_HIT_MARKER:
    case JWRN_HUFF_BAD_CODE:
    case JWRN_ARITH_BAD_CODE:
    case JWRN_MUST_RESYNC:
    case JWRN_NOT_SEQUENTIAL:
    case JWRN_BOGUS_PROGRESSION:
      return true;
    default:
      return false;
  }
}

// A file cut short fails to load, rather than come back with its missing part grey; a file
// with damaged data loads, marked so that nobody replaces the original with it.
static void NoteJpegWarning(j_common_ptr cinfo, int level) {
  if (level >= 0) return;
  int code = cinfo->err->msg_code;
  if (code == JWRN_JPEG_EOF) LeaveJpegOnError(cinfo);
  if (IsCorruptDataWarning(code)) reinterpret_cast<JpegErrors*>(cinfo->err)->corrupt = true;
}

static jpeg_error_mgr* UseJpegErrors(JpegErrors& errors) {
  jpeg_std_error(&errors.manager);
  errors.manager.error_exit = LeaveJpegOnError;
  errors.manager.output_message = SilenceJpegMessage;
  errors.manager.emit_message = NoteJpegWarning;
  return &errors.manager;
}

static void FailJpeg(j_common_ptr cinfo, int code) {
  cinfo->err->msg_code = code;
  LeaveJpegOnError(cinfo);
}

// A crafted progressive file can hold thousands of tiny scans, each of which walks the whole
// picture: the work is bounded, not only the number of scans. A camera's progressive file
// has about ten scans, so this leaves room for 200 scans of a 20-megapixel picture.
constexpr int64_t MaxScanPixels = 4'000'000'000;

static void LimitJpegScans(j_common_ptr cinfo) {
  auto* decoder = reinterpret_cast<j_decompress_ptr>(cinfo);
  int64_t pixels = int64_t(decoder->image_width) * decoder->image_height;
  if (decoder->input_scan_number > 500 || decoder->input_scan_number * pixels > MaxScanPixels)
    FailJpeg(cinfo, JERR_BAD_PROGRESSION);
}

// What decoding holds besides the output rows: a file of several scans keeps every DCT
// coefficient (64 of two bytes a block) until its last scan.
static int64_t CoefficientBytes(const jpeg_decompress_struct& cinfo) {
  if (!cinfo.progressive_mode && cinfo.comps_in_scan >= cinfo.num_components) return 0;
  int64_t bytes = 0;
  for (int i = 0; i < cinfo.num_components; ++i)
    bytes += int64_t(cinfo.comp_info[i].width_in_blocks) * cinfo.comp_info[i].height_in_blocks *
             DCTSIZE2 * int64_t(sizeof(JCOEF));
  return bytes;
}

// Refuses a picture that would cost more than MaxPictureBytes, before anything is allocated,
// and holds libjpeg's own allocations to what is left.
static void BoundJpegMemory(jpeg_decompress_struct& cinfo) {
  j_common_ptr common = reinterpret_cast<j_common_ptr>(&cinfo);
  int64_t pixels = int64_t(cinfo.image_width) * cinfo.image_height;
  if (pixels > MaxPicturePixels) FailJpeg(common, JERR_IMAGE_TOO_BIG);
  int64_t left = MaxPictureBytes - pixels * 3 - CoefficientBytes(cinfo);
  if (left <= 0) FailJpeg(common, JERR_OUT_OF_MEMORY);
  cinfo.mem->max_memory_to_use = long(left);
}

static void ExpandGreyRow(const JSAMPLE* grey, uint8_t* rgb, int width) {
  for (int x = 0; x < width; ++x, rgb += 3) rgb[0] = rgb[1] = rgb[2] = grey[x];
}

// Adobe's writers store CMYK inverted (255 means no ink); other writers store ink amounts.
static void ConvertCmykRow(const JSAMPLE* cmyk, uint8_t* rgb, int width, bool inverted) {
  for (int x = 0; x < width; ++x, cmyk += 4, rgb += 3) {
    int k = inverted ? cmyk[3] : 255 - cmyk[3];
    for (int c = 0; c < 3; ++c) {
      int v = inverted ? cmyk[c] : 255 - cmyk[c];
      rgb[c] = uint8_t((v * k + 127) / 255);
    }
  }
}

static J_COLOR_SPACE ChooseOutputSpace(J_COLOR_SPACE stored) {
  if (stored == JCS_GRAYSCALE) return JCS_GRAYSCALE;
  if (stored == JCS_CMYK || stored == JCS_YCCK) return JCS_CMYK;
  return JCS_RGB;
}

// The orientation from the first EXIF block among the APP1 markers, and the colour profile
// (which may span several APP2 markers); neither is required, and a damaged one is left out.
static void ReadJpegMetadata(jpeg_decompress_struct& cinfo, Picture& out) {
  static const char exifMark[] = "Exif\0";  // with the string's own end: "Exif", two zero bytes
  for (jpeg_saved_marker_ptr m = cinfo.marker_list; m; m = m->next) {
    if (m->marker != JPEG_APP0 + 1 || m->data_length < 6 || std::memcmp(m->data, exifMark, 6) != 0)
      continue;
    out.orientation = ExifOrientation(m->data + 6, m->data_length - 6);
    break;
  }
  JOCTET* profile = nullptr;
  unsigned int length = 0;
  if (jpeg_read_icc_profile(&cinfo, &profile, &length) && profile) {
    try {
      out.colourProfile.assign(profile, profile + length);
    } catch (const std::bad_alloc&) {
      out.colourProfile.clear();  // the colours are kept as stored: better than no picture
    }
  }
  std::free(profile);
}

// A picture wanted only smaller is decoded smaller: at 1/8 scale the decoder gives each 8 x 8
// block's mean, which is what averaging would make of it anyway, at a fraction of the work.
// The decoded picture keeps three times the rows needed: blocks that straddle two output
// pixels are then few enough that the averaging from there is as faithful as from the whole
// picture (within 39 dB on camera pictures, after JPEG coding), while most of the time goes
// into reading the entropy-coded data, which every scale reads whole.
constexpr int64_t CoverRows = 3;

static void ChooseJpegScale(jpeg_decompress_struct& cinfo, int orientation, int coverHeight) {
  if (coverHeight <= 0) return;
  int64_t rows = orientation >= 5 && orientation <= 8 ? cinfo.image_width : cinfo.image_height;
  for (int denominator = 8; denominator >= 2; denominator /= 2) {
    if ((rows + denominator - 1) / denominator < CoverRows * int64_t(coverHeight)) continue;
    cinfo.scale_num = 1;
    cinfo.scale_denom = unsigned(denominator);
    return;
  }
}

// Any failure leaves through the error manager's jump.
static void ReadJpeg(jpeg_decompress_struct& cinfo, Picture& out, int coverHeight) {
  j_common_ptr common = reinterpret_cast<j_common_ptr>(&cinfo);
  jpeg_read_header(&cinfo, TRUE);
  BoundJpegMemory(cinfo);
  ReadJpegMetadata(cinfo, out);
  cinfo.out_color_space = ChooseOutputSpace(cinfo.jpeg_color_space);
  ChooseJpegScale(cinfo, out.orientation, coverHeight);
  jpeg_start_decompress(&cinfo);
  int width = int(cinfo.output_width);
  if (!SizePicture(out, width, int(cinfo.output_height), 3)) FailJpeg(common, JERR_OUT_OF_MEMORY);
  out.fullWidth = int(cinfo.image_width);
  out.fullHeight = int(cinfo.image_height);
  JSAMPARRAY line = nullptr;
  if (cinfo.out_color_space != JCS_RGB)
    line = (*cinfo.mem->alloc_sarray)(common, JPOOL_IMAGE,
                                      cinfo.output_width * cinfo.output_components, 1);
  while (cinfo.output_scanline < cinfo.output_height) {
    uint8_t* target = &out.pixels[size_t(cinfo.output_scanline) * width * 3];
    JSAMPROW direct = target;
    jpeg_read_scanlines(&cinfo, line ? line : &direct, 1);
    if (cinfo.out_color_space == JCS_GRAYSCALE) ExpandGreyRow(line[0], target, width);
    if (cinfo.out_color_space == JCS_CMYK)
      ConvertCmykRow(line[0], target, width, cinfo.saw_Adobe_marker);
  }
  jpeg_finish_decompress(&cinfo);
  out.damaged = reinterpret_cast<JpegErrors*>(cinfo.err)->corrupt;
}

bool DecodeJpegFile(const std::string& path, Picture& out, int coverHeight) {
  out = Picture();
  FILE* file = OpenRegularFile(path);
  if (!file) return false;
  jpeg_decompress_struct cinfo{};
  JpegErrors errors;
  jpeg_progress_mgr progress{};
  progress.progress_monitor = LimitJpegScans;
  cinfo.err = UseJpegErrors(errors);
  if (setjmp(errors.jump)) {
    jpeg_destroy_decompress(&cinfo);
    std::fclose(file);
    out = Picture();
    return false;
  }
  jpeg_create_decompress(&cinfo);
  cinfo.progress = &progress;
  jpeg_stdio_src(&cinfo, file);
  jpeg_save_markers(&cinfo, JPEG_APP0 + 1, 0xFFFF);
  jpeg_save_markers(&cinfo, JPEG_APP0 + 2, 0xFFFF);
  ReadJpeg(cinfo, out, coverHeight);
  jpeg_destroy_decompress(&cinfo);
  std::fclose(file);
  return true;
}

// JPEG has no transparency; the page shows pictures on white.
static void BlendRowOntoWhite(const uint8_t* rgba, JSAMPLE* rgb, int width) {
  for (int x = 0; x < width; ++x, rgba += 4, rgb += 3) {
    int a = rgba[3];
    for (int c = 0; c < 3; ++c) rgb[c] = JSAMPLE((65025 - (255 - rgba[c]) * a) / 255);
  }
}

static bool WriteJpeg(const Picture& in, FILE* file, int quality) {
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

bool EncodeJpegFile(const Picture& in, const std::string& path, int libjpegQuality) {
  if (in.width < 1 || in.height < 1 || (in.channels != 3 && in.channels != 4)) return false;
  if (in.pixels.size() != size_t(in.width) * in.height * in.channels) return false;
  return WriteFileWhole(path, [&](FILE* file) { return WriteJpeg(in, file, libjpegQuality); }) ==
         FileFault::None;
}

bool EncodeNewJpegFile(const Picture& in, const std::string& path, int libjpegQuality) {
  if (in.width < 1 || in.height < 1 || (in.channels != 3 && in.channels != 4)) return false;
  if (in.pixels.size() != size_t(in.width) * in.height * in.channels) return false;
  return WriteFileNew(path, [&](FILE* file) { return WriteJpeg(in, file, libjpegQuality); }) ==
         FileFault::None;
}
