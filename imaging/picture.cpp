// imaging/picture.cpp - the working picture and the operations callers use on it.
#include "imaging/picture.h"

#include "imaging/codecs.h"
#include "system/files.h"

#include <libheif/heif.h>
#include <malloc.h>

#include <algorithm>
#include <cstdio>
#include <new>

// Replaced, never changed in place: a picture view may still hold the previous one.
static PictureRef WorkingPicture;

void StartImageServices() {
  // libjpeg and libpng keep no process state; every coder sets up its own error handling.
  // Picture buffers come and go one after another on every worker thread. Kept by the
  // allocator up to these sizes rather than handed back to the system and asked for again,
  // they cost no fresh pages each time: that halves the system time of a Process run.
  mallopt(M_MMAP_THRESHOLD, 32 << 20);
  mallopt(M_TRIM_THRESHOLD, 128 << 20);
}

static bool FileStartsWith(const std::string& head, const char* magic, size_t length) {
  return head.size() >= length && head.compare(0, length, magic, length) == 0;
}

static bool IsHeifHead(const std::string& head) {
  return head.size() >= 12 && head.compare(4, 4, "ftyp") == 0;
}

static bool IsWebpHead(const std::string& head) {
  return FileStartsWith(head, "RIFF", 4) && head.size() >= 12 && head.compare(8, 4, "WEBP") == 0;
}

// Classic TIFF and BigTIFF, in either byte order.
static bool IsTiffHead(const std::string& head) {
  return FileStartsWith(head, "II*\0", 4) || FileStartsWith(head, "MM\0*", 4) ||
         FileStartsWith(head, "II+\0", 4) || FileStartsWith(head, "MM\0+", 4);
}

// AVIF is the HEIF file a browser shows: it says so among its brands.
static bool IsAvifHead(const std::string& head) {
  const auto* data = reinterpret_cast<const uint8_t*>(head.data());
  int length = int(head.size());
  return IsHeifHead(head) && (head.compare(8, 4, "avif") == 0 || head.compare(8, 4, "avis") == 0 ||
                              heif_has_compatible_brand(data, length, "avif") == 1);
}

// The first bytes of a file, enough to tell the formats apart (a HEIF file's brands included).
static std::string ReadFileHead(const std::string& path) {
  std::string head(64, '\0');
  FILE* f = OpenRegularFile(path);
  if (!f) return std::string();
  head.resize(std::fread(&head[0], 1, head.size(), f));
  std::fclose(f);
  return head;
}

// Pictures are held and written as red, green and blue, so only a profile for RGB data still
// describes them; a grey or CMYK one would mislead the browser.
static void KeepOnlyRgbProfile(Picture& picture) {
  const std::vector<uint8_t>& p = picture.colourProfile;
  bool rgb = p.size() >= 132 && p[16] == 'R' && p[17] == 'G' && p[18] == 'B' && p[19] == ' ';
  if (!rgb) picture.colourProfile.clear();
}

PictureRef ReadPicture(const std::string& path, int coverHeight) {
  std::string head = ReadFileHead(path);
  try {
    auto picture = std::make_shared<Picture>();
    bool loaded = false;
    if (FileStartsWith(head, "BM", 2))
      loaded = DecodeBitmapFile(path, *picture);
    else if (head.size() > 2 && FileStartsWith(head, "\xFF\xD8", 2))
      loaded = DecodeJpegFile(path, *picture, coverHeight);
    else if (FileStartsWith(head, "\x89PNG\r\n\x1A\n", 8))
      loaded = DecodePngFile(path, *picture);
    else if (IsHeifHead(head))
      loaded = DecodeHeifFile(path, *picture);
    else if (IsWebpHead(head))
      loaded = DecodeWebpFile(path, *picture);
    else if (IsTiffHead(head))
      loaded = DecodeTiffFile(path, *picture);
    // Every use of the pixels (previews, reduced pictures, thumbnails, sizes) sees them upright.
    if (loaded) loaded = TurnUpright(*picture);
    if (!loaded) return nullptr;
    KeepOnlyRgbProfile(*picture);
    return picture;
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

bool BrowsersShowFile(const std::string& path) {
  std::string head = ReadFileHead(path);
  return !IsTiffHead(head) && (!IsHeifHead(head) || IsAvifHead(head));
}

PictureRef ScaledPicture(const PictureRef& picture, int width, int height) {
  if (!picture || width < 1 || height < 1) return picture;
  if (width == picture->width && height == picture->height) return picture;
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

bool WritePictureJpeg(const PictureRef& picture, const std::string& path, int quality) {
  if (!picture) return false;
  if (quality < 0) quality = 0;
  if (quality > 10) quality = 10;
  return EncodeJpegFile(*picture, path, 10 * quality);
}

bool WriteNewPictureJpeg(const PictureRef& picture, const std::string& path, int quality) {
  if (!picture) return false;
  return EncodeNewJpegFile(*picture, path, 10 * std::min(std::max(quality, 0), 10));
}

bool LoadPicture(const std::string& path) {
  WorkingPicture.reset();  // the old pixels go before the new ones come
  WorkingPicture = ReadPicture(path, 0);
  return WorkingPicture != nullptr;
}

int PictureWidth() { return WorkingPicture ? WorkingPicture->width : 0; }

int PictureHeight() { return WorkingPicture ? WorkingPicture->height : 0; }

void ScalePicture(int width, int height) {
  WorkingPicture = ScaledPicture(WorkingPicture, width, height);
}

PictureRef PictureHandle() { return WorkingPicture; }
