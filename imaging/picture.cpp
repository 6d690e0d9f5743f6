// imaging/picture.cpp - the working picture and the operations callers use on it.
#include "imaging/picture.h"

#include "imaging/codecs.h"
#include "system/files.h"

#include <libheif/heif.h>
#include <malloc.h>

#include <algorithm>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <new>

namespace {

// Replaced, never changed in place: a picture view may still hold the previous one.
PictureRef WorkingPicture;

}  // namespace

namespace {

// The one large picture among the threads' jobs.
std::mutex largeGate;
std::condition_variable largeChanged;
bool largeHeld = false;
thread_local bool inJob = false;
thread_local bool holdsLarge = false;

}  // namespace

void AdmitPictureBytes(size_t bytes) {
  if (!inJob || holdsLarge || bytes < SmallPictureBytes) return;
  std::unique_lock<std::mutex> hold(largeGate);
  largeChanged.wait(hold, [] { return !largeHeld; });
  if (bytes >= LargePictureBytes) largeHeld = holdsLarge = true;
}

PictureJob::PictureJob() { inJob = true; }

PictureJob::~PictureJob() {
  inJob = false;
  if (!holdsLarge) return;
  {
    std::lock_guard<std::mutex> hold(largeGate);
    largeHeld = holdsLarge = false;
  }
  largeChanged.notify_all();
}

void StartImageServices() {
  // libjpeg and libpng keep no process state; every coder sets up its own error handling.
  // Picture buffers come and go one after another on every worker thread. Kept by the
  // allocator up to these sizes rather than handed back to the system and asked for again,
  // they cost no fresh pages each time: that halves the system time of a Process run.
  mallopt(M_MMAP_THRESHOLD, 32 << 20);
  mallopt(M_TRIM_THRESHOLD, 128 << 20);
}

namespace {

bool FileStartsWith(const std::string& head, const char* magic, size_t length) {
  return head.size() >= length && head.compare(0, length, magic, length) == 0;
}

bool IsHeifHead(const std::string& head) {
  return head.size() >= 12 && head.compare(4, 4, "ftyp") == 0;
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

// The first bytes of a file, enough to tell the formats apart (a HEIF file's brands included);
// false when there is no regular file to read.
bool ReadFileHead(const std::string& path, std::string& head) {
  head.assign(64, '\0');
  FILE* f = OpenRegularFile(path);
  if (!f) return false;
  head.resize(std::fread(&head[0], 1, head.size(), f));
  std::fclose(f);
  return true;
}

// Pictures are held and written as red, green and blue, so only a profile for RGB data still
// describes them; a grey or CMYK one would mislead the browser.
void KeepOnlyRgbProfile(Picture& picture) {
  const std::vector<uint8_t>& p = picture.colourProfile;
  bool rgb = p.size() >= 132 && p[16] == 'R' && p[17] == 'G' && p[18] == 'B' && p[19] == ' ';
  if (!rgb) picture.colourProfile.clear();
}

// With a view, the picture only as large as it takes to cover the view: a JPEG decoded at a
// reduced scale (a progressive one from its DC coefficients alone, when it is whole), a PNG
// or bitmap averaged as it is read, a still WebP scaled down by libwebp. Other pictures are
// read whole.
PictureFault DecodeByContent(const std::string& path, const std::string& head, Picture& out,
                             int coverHeight, Fit view) {
  if (FileStartsWith(head, "BM", 2)) return DecodeBitmapFile(path, out, view);
  if (head.size() > 2 && FileStartsWith(head, "\xFF\xD8", 2)) {
    if (view.width < 1) return DecodeJpegFile(path, out, coverHeight);
    if (DecodeJpegMeans(path, out, view.height, view.width)) return PictureFault::None;
    return DecodeJpegFile(path, out, view.height, view.width);
  }
  if (FileStartsWith(head, "\x89PNG\r\n\x1A\n", 8)) return DecodePngFile(path, out, view);
  bool decoded = false;
  if (IsHeifHead(head))
    decoded = DecodeHeifFile(path, out);
  else if (IsWebpHead(head))
    decoded = DecodeWebpFile(path, out, view);
  else if (IsTiffHead(head))
    decoded = DecodeTiffFile(path, out);
  if (!decoded) return PictureFault::NotAPicture;
  // These decoders leave the orientation they read for the picture to be turned by.
  if (!TurnUpright(out)) return PictureFault::OutOfMemory;
  return out.damaged ? PictureFault::Damaged : PictureFault::None;
}

PictureRead ReadByContent(const std::string& path, int coverHeight, Fit view) {
  std::string head;
  if (!ReadFileHead(path, head)) return {nullptr, PictureFault::NotFound};
  try {
    auto picture = std::make_shared<Picture>();
    PictureFault fault = DecodeByContent(path, head, *picture, coverHeight, view);
    if (fault != PictureFault::None && fault != PictureFault::Damaged) return {nullptr, fault};
    if (view.width > 0)
      picture->colourProfile.clear();  // a view shows the pixels as they are
    else
      KeepOnlyRgbProfile(*picture);
    return {picture, fault};
  } catch (const std::bad_alloc&) {
    return {nullptr, PictureFault::OutOfMemory};
  }
}

}  // namespace

// Every use of the pixels (previews, reduced pictures, thumbnails, sizes) sees them upright:
// the decoders place them so.
PictureRead ReadPicture(const std::string& path, int coverHeight) {
  return ReadByContent(path, coverHeight, {});
}

PictureRead ReadPictureForView(const std::string& path, Fit view) {
  return ReadByContent(path, 0, view);
}

bool BrowsersShowFile(const std::string& path) {
  std::string head;
  ReadFileHead(path, head);
  return !IsTiffHead(head) && (!IsHeifHead(head) || IsAvifHead(head));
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

PictureFault WritePictureJpeg(const PictureRef& picture, const std::string& path, int quality) {
  if (quality < 0) quality = 0;
  if (quality > 10) quality = 10;
  if (!picture || !EncodeJpegFile(*picture, path, 10 * quality)) return PictureFault::NotWritten;
  return PictureFault::None;
}

bool WriteNewPictureJpeg(const PictureRef& picture, const std::string& path, int quality) {
  if (!picture) return false;
  return EncodeNewJpegFile(*picture, path, 10 * std::min(std::max(quality, 0), 10));
}

bool LoadPicture(const std::string& path) {
  WorkingPicture.reset();  // the old pixels go before the new ones come
  WorkingPicture = ReadPicture(path, 0).picture;
  return WorkingPicture != nullptr;
}

int PictureWidth() { return WorkingPicture ? WorkingPicture->width : 0; }

int PictureHeight() { return WorkingPicture ? WorkingPicture->height : 0; }

void ScalePicture(int width, int height) {
  WorkingPicture = ScaledPicture(WorkingPicture, width, height);
}

PictureRef PictureHandle() { return WorkingPicture; }
