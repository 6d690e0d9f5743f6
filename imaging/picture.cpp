// imaging/picture.cpp - picture files read by content through the coders, scaled, and written
// as JPEG: the one place that chooses a coder.
#include "imaging/picture.h"

#include "imaging/codecs.h"
#include "imaging/colour.h"
#include "imaging/exif.h"
#include "system/files.h"

#include <libheif/heif.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>
#include <utility>

namespace {

bool FileStartsWith(const std::string& head, const char* magic, size_t length) {
  return head.size() >= length && head.compare(0, length, magic, length) == 0;
}

bool IsFtypHead(const std::string& head) {
  return head.size() >= 12 && head.compare(4, 4, "ftyp") == 0;
}

// HEIF and MP4 files both begin with a file type box; its brands tell them apart.
bool IsHeifHead(const std::string& head) {
  const auto* data = reinterpret_cast<const uint8_t*>(head.data());
  return IsFtypHead(head) && heif_check_filetype(data, int(head.size())) != heif_filetype_no;
}

// MP4, MOV and 3GP files (an ISO media file that is no HEIF picture; an old QuickTime file
// may begin with another atom), and Matroska and WebM files.
bool IsVideoHead(const std::string& head) {
  if (FileStartsWith(head, "\x1A\x45\xDF\xA3", 4)) return true;
  if (IsFtypHead(head)) return !IsHeifHead(head);
  if (head.size() < 8) return false;
  for (const char* atom : {"moov", "mdat", "wide", "free", "skip", "pnot"})
    if (head.compare(4, 4, atom) == 0) return true;
  return false;
}

bool IsGifHead(const std::string& head) {
  return FileStartsWith(head, "GIF87a", 6) || FileStartsWith(head, "GIF89a", 6);
}

// A bare JPEG XL code stream, or one in its container.
bool IsJxlHead(const std::string& head) {
  return FileStartsWith(head, "\xFF\x0A", 2) ||
         FileStartsWith(head, "\0\0\0\x0CJXL \r\n\x87\n", 12);
}

bool IsWebpHead(const std::string& head) {
  return FileStartsWith(head, "RIFF", 4) && head.size() >= 12 && head.compare(8, 4, "WEBP") == 0;
}

// Classic TIFF and BigTIFF, in either byte order.
bool IsTiffHead(const std::string& head) {
  return FileStartsWith(head, "II*\0", 4) || FileStartsWith(head, "MM\0*", 4) ||
         FileStartsWith(head, "II+\0", 4) || FileStartsWith(head, "MM\0+", 4);
}

// AVIF is the HEIF file a browser shows: it says so among its brands.
bool IsAvifHead(const std::string& head) {
  const auto* data = reinterpret_cast<const uint8_t*>(head.data());
  int length = int(head.size());
  return IsHeifHead(head) && (head.compare(8, 4, "avif") == 0 || head.compare(8, 4, "avis") == 0 ||
                              heif_has_compatible_brand(data, length, "avif") == 1);
}

// The first bytes of a file, by default enough to tell the formats apart (a HEIF file's brands
// included); false when there is no regular file to read.
bool ReadFileHead(const std::string& path, std::string& head, size_t bytes = 64) {
  head.assign(bytes, '\0');
  FILE* f = OpenRegularFile(path);
  if (!f) return false;
  head.resize(std::fread(&head[0], 1, head.size(), f));
  std::fclose(f);
  return true;
}

bool IsPreview(const PictureWanted& wanted) { return wanted.width > 0 && wanted.height > 0; }

// Pictures are held and written as red, green and blue, so only a profile for RGB data still
// describes them and travels with them; a grey picture's profile is applied to its pixels,
// which then are sRGB, and any other profile would mislead the browser. A preview keeps a grey
// profile too: it is applied once the picture is scaled, to the view's few pixels.
void SettleColourProfile(Picture& picture, bool preview) {
  std::string space = ProfileSpace(picture.colourProfile);
  if (space == "RGB " || (space == "GRAY" && preview)) return;
  if (space == "GRAY") static_cast<void>(ConvertPictureToSrgb(picture));
  picture.colourProfile.clear();
}

// For a preview, the picture only as large as it takes to cover the view: a JPEG decoded at a
// reduced scale (a progressive one from its DC coefficients alone, when it is whole), a PNG
// or bitmap averaged as it is read, a still WebP scaled down by libwebp. Other pictures are
// read whole: of a video, one frame.
PictureFault DecodeByContent(const std::string& path, const std::string& head, Picture& out,
                             const PictureWanted& wanted) {
  Fit view;
  if (IsPreview(wanted)) view = {wanted.width, wanted.height};
  if (FileStartsWith(head, "BM", 2)) return DecodeBitmapFile(path, out, view);
  if (head.size() > 2 && FileStartsWith(head, "\xFF\xD8", 2)) {
    if (view.width < 1) return DecodeJpegFile(path, out, wanted.coverHeight);
    if (DecodeJpegDcScans(path, out, view.height, view.width)) return PictureFault::None;
    return DecodeJpegFile(path, out, view.height, view.width);
  }
  if (FileStartsWith(head, "\x89PNG\r\n\x1A\n", 8)) return DecodePngFile(path, out, view);
  if (IsHeifHead(head)) return DecodeHeifFile(path, out);
  if (IsWebpHead(head)) return DecodeWebpFile(path, out, view);
  if (IsTiffHead(head)) return DecodeTiffFile(path, out);
  if (IsGifHead(head)) return DecodeGifFile(path, out);
  if (IsJxlHead(head)) return DecodeJxlFile(path, out);
  if (IsVideoHead(head)) return DecodeVideoFile(path, out);
  return PictureFault::NotAPicture;
}

// The picture as decoded, before a preview is scaled to its size.
PictureRead ReadByContent(const std::string& path, const PictureWanted& wanted) {
  std::string head;
  if (!ReadFileHead(path, head)) return {nullptr, PictureFault::NotFound};
  auto picture = std::make_shared<Picture>();
  PictureFault fault = DecodeByContent(path, head, *picture, wanted);
  if (fault != PictureFault::None && fault != PictureFault::Damaged) return {nullptr, fault};
  SettleColourProfile(*picture, IsPreview(wanted));
  return {picture, fault};
}

PictureRead ReadPreview(const std::string& path, const PictureWanted& wanted) {
  PictureRead read = ReadByContent(path, wanted);
  if (!read.picture) return read;
  PictureRef shown = ScaledForScreen(read.picture, wanted.width, wanted.height);
  if (shown->width != wanted.width || shown->height != wanted.height)
    return {nullptr, PictureFault::TooLarge};
  return {shown, read.fault};
}

}  // namespace

// Every use of the pixels (previews, reduced pictures, thumbnails, sizes) sees them upright:
// the decoders place them so.
PictureRead ReadPicture(const std::string& path, PictureWanted wanted) {
  try {
    return IsPreview(wanted) ? ReadPreview(path, wanted) : ReadByContent(path, wanted);
  } catch (const std::bad_alloc&) {
    return {nullptr, PictureFault::OutOfMemory};
  }
}

bool BrowsersShowFile(const std::string& path) {
  std::string head;
  ReadFileHead(path, head);
  // Browsers show a WebP as stored, whatever its EXIF orientation says.
  if (IsWebpHead(head)) return ReadWebpOrientation(path) == 1;
  return !IsTiffHead(head) && !IsJxlHead(head) && (!IsHeifHead(head) || IsAvifHead(head));
}

bool IsMovingPicture(const std::string& path) {
  std::string head;
  ReadFileHead(path, head);
  if (IsVideoHead(head)) return true;
  return IsGifHead(head) && GifIsAnimated(path);
}

double MovieSeconds(const std::string& path) {
  std::string head;
  if (!ReadFileHead(path, head) || !IsVideoHead(head)) return -1;
  return VideoSeconds(path);
}

PictureRef ScaledPicture(const PictureRef& picture, int width, int height) {
  if (!picture || width < 1 || height < 1) return picture;
  // A picture decoded at a reduced scale is averaged even to its own size: its pixels stand for
  // blocks, and those the picture's edge cuts short stand for less.
  if (width == picture->width && height == picture->height && picture->block == 1) return picture;
  if (int64_t(width) * height > MaxPicturePixels) return picture;
  try {
    auto scaled = std::make_shared<Picture>(AreaAverage(*picture, width, height));
    if (scaled->pixels.empty()) return picture;
    scaled->colourProfile = picture->colourProfile;
    return scaled;
  } catch (const std::bad_alloc&) {
    // Too large for the memory at hand: the picture stays as it was, which callers can see.
    return picture;
  }
}

// Scaled first: a view's few pixels are converted, not the whole picture's.
PictureRef ScaledForScreen(const PictureRef& picture, int width, int height) {
  PictureRef scaled = ScaledPicture(picture, width, height);
  if (!scaled || scaled->colourProfile.empty()) return scaled;
  try {
    auto shown = std::make_shared<Picture>(*scaled);
    // A profile that cannot be used leaves the pixels as they are, as a browser shows them.
    if (!ConvertPictureToSrgb(*shown)) shown->colourProfile.clear();
    return shown;
  } catch (const std::bad_alloc&) {
    return scaled;
  }
}

PictureFault WritePictureJpeg(const PictureRef& picture, const std::string& path, int quality,
                              ExistingFile existing, const std::string& note) {
  quality = std::min(std::max(quality, 0), 10);
  if (!picture || !EncodeJpegFile(*picture, path, 10 * quality, existing, note))
    return PictureFault::NotWritten;
  return PictureFault::None;
}

namespace {

// The JPEG markers from the start of `head` up to the first scan: marker code, and where its
// payload stands in `head`; false when the bytes are no JPEG or end before a scan.
template <class Visit>
bool WalkJpegMarkers(const std::string& head, Visit visit) {
  auto byte = [&](size_t at) { return static_cast<unsigned char>(head[at]); };
  if (head.size() < 4 || byte(0) != 0xFF || byte(1) != 0xD8) return false;
  size_t at = 2;
  while (at + 4 <= head.size()) {
    if (byte(at) != 0xFF) return false;
    int marker = byte(at + 1);
    if (marker == 0xFF) {  // fill bytes before a marker
      at++;
      continue;
    }
    if (marker == 0xDA || marker == 0xD9) return true;
    size_t length = size_t(byte(at + 2)) << 8 | byte(at + 3);
    if (length < 2 || at + 2 + length > head.size()) return false;
    visit(marker, at + 4, length - 2);
    at += 2 + length;
  }
  return false;
}

// A JPEG's head up to its first scan. Nearly every file's fits the first 16 KiB; one with a
// large EXIF block, profile or XMP packet is read again up to 256 KiB. Process reads the head of
// every picture and thumbnail on every run, so the usual case stays small.
std::string ReadJpegHead(const std::string& path) {
  constexpr size_t usual = 16 * 1024, most = 256 * 1024;
  std::string head;
  ReadFileHead(path, head, usual);
  if (head.size() == usual && !WalkJpegMarkers(head, [](int, size_t, size_t) {}))
    ReadFileHead(path, head, most);
  return head;
}

}  // namespace

JpegLayout ReadJpegLayout(const std::string& path) {
  static const char exifMark[] = "Exif\0";
  const std::string head = ReadJpegHead(path);
  JpegLayout layout;
  int orientation = 1;
  bool sized = false, exif = false;
  bool walked = WalkJpegMarkers(head, [&](int marker, size_t at, size_t length) {
    const auto* data = reinterpret_cast<const uint8_t*>(head.data()) + at;
    // The first EXIF block before the first scan counts, after the frame header too, as the
    // decoder heeds it.
    if (marker == 0xE1 && !exif && length >= 6 && std::memcmp(data, exifMark, 6) == 0) {
      orientation = ExifOrientation(data + 6, length - 6);
      exif = true;
    }
    // Start-of-frame markers: C0 to CF but C4 (Huffman tables), C8 and CC (arithmetic tables).
    bool frame =
        marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
    if (frame && length >= 5 && !sized) {
      layout.height = data[1] << 8 | data[2];
      layout.width = data[3] << 8 | data[4];
      sized = true;
    }
  });
  if (!walked || !sized || layout.width < 1 || layout.height < 1) return JpegLayout();
  layout.jpeg = true;
  layout.upright = orientation == 1;
  if (StoredSideways(orientation)) std::swap(layout.width, layout.height);
  return layout;
}

std::string ReadJpegNote(const std::string& path) {
  const std::string head = ReadJpegHead(path);
  std::string note;
  bool found = false;
  WalkJpegMarkers(head, [&](int marker, size_t at, size_t length) {
    if (marker != 0xFE || found) return;
    note = head.substr(at, length);
    found = true;
  });
  return note;
}
