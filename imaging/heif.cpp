// imaging/heif.cpp - HEIF and AVIF reading through libheif, which brings the HEVC and AV1
// decoders.
#include <libheif/heif.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>

#include "imaging/codecs.h"
#include "imaging/colour.h"

namespace {

// libheif reads the file through these, so that only a regular file opened as the tool opens
// every picture is read.
int64_t HeifPosition(void* file) { return ftello(static_cast<FILE*>(file)); }

int ReadHeif(void* data, size_t size, void* file) {
  return std::fread(data, 1, size, static_cast<FILE*>(file)) == size ? 0 : -1;
}

int SeekHeif(int64_t position, void* file) {
  return fseeko(static_cast<FILE*>(file), off_t(position), SEEK_SET);
}

// The size of the file, or of the bytes behind a stream held in memory (fmemopen), which has
// no descriptor to ask.
off_t StreamSize(FILE* file) {
  struct stat st {};
  if (fileno(file) >= 0) return fstat(fileno(file), &st) == 0 ? st.st_size : -1;
  off_t at = ftello(file);
  if (at < 0 || fseeko(file, 0, SEEK_END) != 0) return -1;
  off_t size = ftello(file);
  return fseeko(file, at, SEEK_SET) == 0 ? size : -1;
}

heif_reader_grow_status WaitForHeifSize(int64_t size, void* file) {
  off_t end = StreamSize(static_cast<FILE*>(file));
  if (end < 0 || size > end) return heif_reader_grow_status_size_beyond_eof;
  return heif_reader_grow_status_size_reached;
}

const heif_reader FileReader = {1, HeifPosition, ReadHeif, SeekHeif, WaitForHeifSize};

// What decoding costs at most: the decoded planes (three of two bytes a sample beyond 8 bits,
// an alpha plane besides), the interleaved picture libheif converts them to, and the copy.
int64_t HeifBytes(const heif_image_handle* handle, int64_t pixels, int channels) {
  int bits = heif_image_handle_get_luma_bits_per_pixel(handle);
  int64_t sample = bits > 8 ? 2 : 1;
  int64_t planes = 3 * sample + (channels == 4 ? sample : 0);
  return pixels * (planes + 2 * channels);
}

// The tone curve of an H.273 transfer code; false for one the tool has no curve for (the HDR
// curves among them), whose pixels are then taken as they are.
bool ToneCurveOf(int transfer, ToneCurve& curve) {
  switch (transfer) {
    case heif_transfer_characteristic_unspecified:
    case heif_transfer_characteristic_IEC_61966_2_1:
      curve = ToneCurve::Srgb;
      return true;
    case heif_transfer_characteristic_ITU_R_BT_709_5:
    case heif_transfer_characteristic_ITU_R_BT_601_6:
    case heif_transfer_characteristic_ITU_R_BT_2020_2_10bit:
    case heif_transfer_characteristic_ITU_R_BT_2020_2_12bit:
      curve = ToneCurve::Rec709;
      return true;
    case heif_transfer_characteristic_ITU_R_BT_470_6_System_M:
      curve = ToneCurve::Gamma22;
      return true;
    case heif_transfer_characteristic_ITU_R_BT_470_6_System_B_G:
      curve = ToneCurve::Gamma28;
      return true;
    case heif_transfer_characteristic_SMPTE_240M:
      curve = ToneCurve::Smpte240;
      return true;
    case heif_transfer_characteristic_linear:
      curve = ToneCurve::Linear;
      return true;
    default:
      return false;
  }
}

// Colours given as codes (an nclx box) rather than a profile: the profile they stand for is
// made, so that the picture written carries it as it would carry an ICC profile, and a
// wide-gamut picture keeps its colours. sRGB, which the codes of most files name, needs none.
void MakeNclxProfile(const heif_color_profile_nclx& nclx, Picture& out) {
  ToneCurve curve = ToneCurve::Srgb;
  if (!ToneCurveOf(nclx.transfer_characteristics, curve)) return;
  bool srgbPrimaries = nclx.color_primaries == heif_color_primaries_ITU_R_BT_709_5 ||
                       nclx.color_primaries == heif_color_primaries_unspecified;
  if (srgbPrimaries && curve == ToneCurve::Srgb) return;
  Primaries p = {{nclx.color_primary_red_x, nclx.color_primary_red_y},
                 {nclx.color_primary_green_x, nclx.color_primary_green_y},
                 {nclx.color_primary_blue_x, nclx.color_primary_blue_y},
                 {nclx.color_primary_white_x, nclx.color_primary_white_y}};
  if (srgbPrimaries) p = {{0.64, 0.33}, {0.30, 0.60}, {0.15, 0.06}, {0.3127, 0.3290}};
  for (double v : {p.red[1], p.green[1], p.blue[1], p.white[1]})
    if (!(v > 0 && v < 1)) return;  // codes the tool does not know: no chromaticities
  try {
    out.colourProfile = MakeRgbProfile(p, curve);
  } catch (const std::bad_alloc&) {
    out.colourProfile.clear();
  }
}

// The codes of the file's colr box, or else those the coded picture itself carries.
void ReadNclxProfile(const heif_image_handle* handle, const heif_image* image, Picture& out) {
  heif_color_profile_nclx* nclx = nullptr;
  if (heif_image_handle_get_nclx_color_profile(handle, &nclx).code != heif_error_Ok || !nclx) {
    heif_nclx_color_profile_free(nclx);
    nclx = nullptr;
    if (heif_image_get_nclx_color_profile(image, &nclx).code != heif_error_Ok) nclx = nullptr;
  }
  if (nclx) MakeNclxProfile(*nclx, out);
  heif_nclx_color_profile_free(nclx);
}

// The file's own colour profile (ICC) when it has one, else the one its colour codes stand for.
void ReadHeifProfile(const heif_image_handle* handle, const heif_image* image, Picture& out) {
  heif_color_profile_type type = heif_image_handle_get_color_profile_type(handle);
  if (type != heif_color_profile_type_prof && type != heif_color_profile_type_rICC) {
    ReadNclxProfile(handle, image, out);
    return;
  }
  size_t size = heif_image_handle_get_raw_color_profile_size(handle);
  try {
    out.colourProfile.resize(size);
  } catch (const std::bad_alloc&) {
    out.colourProfile.clear();
    return;
  }
  if (size == 0 || heif_image_handle_get_raw_color_profile(handle, out.colourProfile.data()).code !=
                       heif_error_Ok)
    out.colourProfile.clear();
}

bool CopyHeifPixels(heif_image* image, Picture& out) {
  int stride = 0;
  const uint8_t* rows = heif_image_get_plane_readonly(image, heif_channel_interleaved, &stride);
  int width = heif_image_get_width(image, heif_channel_interleaved);
  int height = heif_image_get_height(image, heif_channel_interleaved);
  if (!rows || width != out.width || height != out.height) return false;
  size_t rowBytes = size_t(width) * size_t(out.channels);
  if (stride < 0 || size_t(stride) < rowBytes) return false;
  for (int y = 0; y < height; ++y)
    std::memcpy(&out.pixels[size_t(y) * rowBytes], rows + size_t(y) * size_t(stride), rowBytes);
  return true;
}

// Why libheif gave no picture: a file beyond its limits is too large, one beyond the memory
// at hand could not be read, any other did not hold a picture it reads.
PictureFault FaultOf(const heif_error& error) {
  if (error.subcode == heif_suberror_Security_limit_exceeded) return PictureFault::TooLarge;
  if (error.code == heif_error_Memory_allocation_error) return PictureFault::OutOfMemory;
  return PictureFault::NotAPicture;
}

// The size the handle declares, refused before anything is decoded when it is no picture or
// costs more than one may; then the pixels to decode into.
PictureFault SizeHeifPicture(const heif_image_handle* handle, Picture& out) {
  int width = heif_image_handle_get_width(handle);
  int height = heif_image_handle_get_height(handle);
  int channels = heif_image_handle_has_alpha_channel(handle) ? 4 : 3;
  int64_t pixels = int64_t(width) * height;
  if (width < 1 || height < 1) return PictureFault::NotAPicture;
  if (pixels > MaxPicturePixels || HeifBytes(handle, pixels, channels) > MaxPictureBytes)
    return PictureFault::TooLarge;
  if (!SizePicture(out, width, height, channels)) return PictureFault::OutOfMemory;
  return PictureFault::None;
}

PictureFault DecodeHeifPixels(const heif_image_handle* handle, heif_image*& image, Picture& out) {
  heif_decoding_options* options = heif_decoding_options_alloc();
  if (!options) return PictureFault::OutOfMemory;
  options->convert_hdr_to_8bit = 1;
  heif_error decoded = heif_decode_image(
      handle, &image, heif_colorspace_RGB,
      out.channels == 4 ? heif_chroma_interleaved_RGBA : heif_chroma_interleaved_RGB, options);
  heif_decoding_options_free(options);
  if (decoded.code != heif_error_Ok) return FaultOf(decoded);
  return image && CopyHeifPixels(image, out) ? PictureFault::None : PictureFault::NotAPicture;
}

// The primary picture, turned and mirrored as the file says: libheif applies the file's own
// rotation and mirroring. An EXIF orientation inside the file describes the stored sensor
// data those already turn, and applying it as well would turn the picture twice.
PictureFault ReadHeifPicture(heif_context* context, Picture& out) {
  heif_image_handle* handle = nullptr;
  heif_error found = heif_context_get_primary_image_handle(context, &handle);
  if (found.code != heif_error_Ok) return FaultOf(found);
  heif_image* image = nullptr;
  PictureFault fault = SizeHeifPicture(handle, out);
  if (fault == PictureFault::None) fault = DecodeHeifPixels(handle, image, out);
  if (fault == PictureFault::None) {
    // libheif decodes what it can of damaged data and says so in warnings.
    heif_error warning{};
    out.damaged = heif_image_get_decoding_warnings(image, 0, &warning, 1) > 0;
    out.orientation = 1;
    ReadHeifProfile(handle, image, out);
  }
  heif_image_release(image);
  heif_image_handle_release(handle);
  if (fault == PictureFault::None && out.damaged) return PictureFault::Damaged;
  return fault;
}

// Items a picture file may declare: a phone's 12-megapixel grid has 48 tiles, a 48-megapixel
// one 192, and a 200-megapixel picture of 512-pixel tiles 768, each with a thumbnail and a
// few metadata items besides. libheif's parse time grows with the square of the count (3,600
// tiles take seconds), so a file declaring more is no picture.
constexpr uint64_t MaxHeifItems = 1000;

// A box of the file: where its contents start and where it ends.
struct HeifBox {
  char type[4] = {};
  uint64_t contents = 0, end = 0;
};

bool ReadAt(FILE* file, uint64_t at, uint8_t* bytes, size_t size) {
  return fseeko(file, off_t(at), SEEK_SET) == 0 && std::fread(bytes, 1, size, file) == size;
}

uint64_t BigEndianAt(const uint8_t* bytes, int size) {
  uint64_t v = 0;
  for (int i = 0; i < size; ++i) v = v << 8 | bytes[i];
  return v;
}

// The box at `at`, which must end by `end`; false when it does not fit.
bool ReadBox(FILE* file, uint64_t at, uint64_t end, HeifBox& box) {
  uint8_t head[16];
  if (at + 8 > end || !ReadAt(file, at, head, 8)) return false;
  uint64_t size = BigEndianAt(head, 4), header = 8;
  std::memcpy(box.type, head + 4, 4);
  if (size == 1) {
    if (at + 16 > end || !ReadAt(file, at + 8, head + 8, 8)) return false;
    size = BigEndianAt(head + 8, 8);
    header = 16;
  } else if (size == 0) {
    size = end - at;
  }
  if (size < header || size > end - at) return false;
  box.contents = at + header;
  box.end = at + size;
  return true;
}

bool IsBox(const HeifBox& box, const char* type) { return std::memcmp(box.type, type, 4) == 0; }

// A count of `size` bytes `skip` bytes into a box's contents, past its version and flags;
// 0 when the box is too short for it.
uint64_t CountIn(FILE* file, const HeifBox& box, uint64_t skip, int size) {
  uint8_t bytes[4];
  if (box.contents + skip + uint64_t(size) > box.end ||
      !ReadAt(file, box.contents + skip, bytes, size_t(size)))
    return 0;
  return BigEndianAt(bytes, size);
}

uint8_t VersionOf(FILE* file, const HeifBox& box) { return uint8_t(CountIn(file, box, 0, 1)); }

// Every reference of an iref box: each of its boxes names one item and then how many it refers
// to (a grid's tiles, a thumbnail's picture).
uint64_t CountReferences(FILE* file, const HeifBox& iref) {
  int id = VersionOf(file, iref) == 0 ? 2 : 4;
  uint64_t total = 0;
  HeifBox box;
  for (uint64_t at = iref.contents + 4; ReadBox(file, at, iref.end, box); at = box.end)
    total += CountIn(file, box, uint64_t(id), 2);
  return total;
}

// Whichever of the counts the meta box declares is largest: items (iinf, iloc), references
// between them (iref) and property associations (ipma).
uint64_t CountHeifItems(FILE* file, const HeifBox& meta) {
  uint64_t largest = 0;
  HeifBox box, inner;
  for (uint64_t at = meta.contents + 4; ReadBox(file, at, meta.end, box); at = box.end) {
    uint64_t count = 0;
    if (IsBox(box, "iinf")) count = CountIn(file, box, 4, VersionOf(file, box) == 0 ? 2 : 4);
    if (IsBox(box, "iloc")) count = CountIn(file, box, 6, VersionOf(file, box) < 2 ? 2 : 4);
    if (IsBox(box, "iref")) count = CountReferences(file, box);
    for (uint64_t in = box.contents; IsBox(box, "iprp") && ReadBox(file, in, box.end, inner);
         in = inner.end)
      if (IsBox(inner, "ipma")) count = std::max(count, CountIn(file, inner, 4, 4));
    largest = std::max(largest, count);
  }
  return largest;
}

// Whether the file declares no more items than a picture has, counted from its boxes before
// libheif parses them; the file is read from its start again after.
bool HeifItemsBounded(FILE* file) {
  off_t size = StreamSize(file);
  if (size < 0) return false;
  uint64_t end = uint64_t(size);
  HeifBox box;
  bool bounded = true;
  for (uint64_t at = 0; ReadBox(file, at, end, box); at = box.end)
    if (IsBox(box, "meta")) bounded = bounded && CountHeifItems(file, box) <= MaxHeifItems;
  return fseeko(file, 0, SEEK_SET) == 0 && bounded;
}

// libheif's own bound on each side, set here rather than left to the library's default; the
// tool's pixel and memory bounds come on top.
constexpr int MaxHeifSide = 32768;

PictureFault ReadHeifFile(FILE* file, Picture& out) {
  heif_context* context = heif_context_alloc();
  if (!context) return PictureFault::OutOfMemory;
  // Each picture is decoded on a worker of its own already.
  heif_context_set_max_decoding_threads(context, 0);
  PictureFault fault = ParseHeifFile(file, context);
  if (fault == PictureFault::None) fault = ReadHeifPicture(context, out);
  heif_context_free(context);
  return fault;
}

}  // namespace

PictureFault ParseHeifFile(FILE* file, heif_context* context) {
  if (!HeifItemsBounded(file)) return PictureFault::NotAPicture;
  heif_context_set_maximum_image_size_limit(context, MaxHeifSide);
  heif_error read = heif_context_read_from_reader(context, &FileReader, file, nullptr);
  return read.code == heif_error_Ok ? PictureFault::None : FaultOf(read);
}

PictureFault DecodeHeifFile(const std::string& path, Picture& out) {
  return DecodeRegularFile(path, out, [&](FILE* file) { return ReadHeifFile(file, out); });
}
