// imaging/picture.h - the working picture through which all picture work passes.
//
// Operations:
//   StartImageServices()            makes the coders ready, and keeps freed picture memory for
//                                   the next picture
//   LoadPicture(path)               reads a BMP, JPEG, PNG, HEIC, AVIF, WebP or TIFF file, found
//                                   by content, and turns it upright as it is meant to be shown
//   PictureWidth(), PictureHeight() size of the working picture, 0 when empty
//   ScalePicture(w, h)              area-averages to exactly w x h, alpha kept; a side below 1
//                                   or more than MaxPicturePixels in all changes nothing
//   PictureHandle()                 what a picture view shows; null when empty
//
// The same on pictures held by the caller, leaving the working picture alone; these keep no
// state of their own, so that any thread may use them at once:
//   ReadPicture(path, coverHeight)  LoadPicture's picture, or null; with coverHeight above 0 a
//                                   JPEG may be decoded at 1/2, 1/4 or 1/8 scale, still at least
//                                   3 x coverHeight high, its full size kept in fullWidth and
//                                   fullHeight
//   BrowsersShowFile(path)          false for a file whose content web browsers cannot show
//                                   (HEIC and other HEIF that is not AVIF, TIFF); true otherwise
//   ScaledPicture(picture, w, h)    ScalePicture's result; the picture itself when it cannot
//   WritePictureJpeg(picture, path, quality)  JPEG at quality 10 x q, replacing the file whole;
//                                   the colour profile goes with it, no other metadata
//   WriteNewPictureJpeg(picture, path, quality)  the same under a name no file has: false, and
//                                   nothing written, when a file has it
//
// The codecs and the scaler on explicit pictures are in imaging/codecs.h, inside imaging/.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

// Leaves new bytes uninitialised: a decoder writes every byte it keeps, and a file that
// declares a huge size but holds little then costs only what it holds.
template <class T>
struct UninitialisedAllocator : std::allocator<T> {
  template <class U>
  struct rebind {
    using other = UninitialisedAllocator<U>;
  };
  UninitialisedAllocator() = default;
  template <class U>
  UninitialisedAllocator(const UninitialisedAllocator<U>&) noexcept {}
  template <class U>
  void construct(U* p) noexcept {
    ::new (static_cast<void*>(p)) U;
  }
  template <class U, class... Args>
  void construct(U* p, Args&&... args) {
    ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
  }
};
using PixelBytes = std::vector<uint8_t, UninitialisedAllocator<uint8_t>>;

struct Picture {
  int width = 0;
  int height = 0;
  int channels = 3;                    // 3: RGB, 4: RGBA (straight alpha)
  PixelBytes pixels;                   // rows top to bottom, no padding
  bool damaged = false;                // the file held corrupt data: fit to look at, not to keep
  int orientation = 1;                 // EXIF orientation as read from the file; 1 once upright
  int fullWidth = 0;                   // the size as stored, turned as the pixels are: larger than
  int fullHeight = 0;                  // width and height when decoded at a reduced scale
  std::vector<uint8_t> colourProfile;  // the embedded ICC profile; empty when there is none
};

using PictureRef = std::shared_ptr<const Picture>;

// Largest picture any reader accepts; beyond it a file fails to load like a bad one.
constexpr int64_t MaxPicturePixels = 300'000'000;
// Most memory one picture may cost in a decoder or the scaler; a file that would need more is
// refused like a bad one.
constexpr int64_t MaxPictureBytes = int64_t(1) << 30;
// Longest side the JPEG writer can write.
constexpr int MaxJpegSide = 65500;

void StartImageServices();
bool LoadPicture(const std::string& path);
int PictureWidth();
int PictureHeight();
void ScalePicture(int width, int height);
PictureRef PictureHandle();

PictureRef ReadPicture(const std::string& path, int coverHeight);
bool BrowsersShowFile(const std::string& path);
PictureRef ScaledPicture(const PictureRef& picture, int width, int height);
bool WritePictureJpeg(const PictureRef& picture, const std::string& path, int quality);
bool WriteNewPictureJpeg(const PictureRef& picture, const std::string& path, int quality);
