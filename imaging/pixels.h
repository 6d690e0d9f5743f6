// imaging/pixels.h - the picture every coder fills and every caller holds, why a file gave
// none, and the memory pictures may take.
//
// Operations:
//   StartImageServices()            keeps freed picture memory for the next picture
//   AdmitPictureBytes(bytes)        waits, inside a PictureJob, until a pixel buffer this large
//                                   may be taken; never outside one
//   PictureJob                      one thread's work on one picture: one large picture at a
//                                   time in memory, whatever the number of threads
//   PixelBytes                      a pixel buffer, left uninitialised and admitted as above
//   SizePicture(out, width, height, channels)  pixels for a decoder to fill; false without memory
//   KeepColourProfile(out, bytes, size)  a copy of the embedded ICC profile; without memory for
//                                   it, none
//
// Nothing here reads or writes a file: the coders (imaging/codecs.h) and the reads callers use
// (imaging/picture.h) stand on it.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

// Pixel buffers this large make a picture large; smaller ones than the other bound are let
// through at once.
constexpr size_t LargePictureBytes = size_t(64) << 20;
constexpr size_t SmallPictureBytes = size_t(1) << 20;

// Called before a pixel buffer is taken. Inside a PictureJob a buffer of LargePictureBytes or
// more waits until no other job holds a large picture, then makes this job the one that
// does; any other buffer above SmallPictureBytes waits while another job holds one. Outside a
// job it never waits.
void AdmitPictureBytes(size_t bytes);

// The work of one thread on one picture, for as long as the object lives: however many threads
// work at once, only one large picture is in memory, and pictures begun beside it wait.
class PictureJob {
 public:
  PictureJob();
  ~PictureJob();
  PictureJob(const PictureJob&) = delete;
  PictureJob& operator=(const PictureJob&) = delete;
};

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
  T* allocate(std::size_t n) {
    AdmitPictureBytes(n * sizeof(T));
    return std::allocator<T>::allocate(n);
  }
};
using PixelBytes = std::vector<uint8_t, UninitialisedAllocator<uint8_t>>;

struct Picture {
  int width = 0;
  int height = 0;
  int channels = 3;      // 3: RGB, 4: RGBA (straight alpha)
  PixelBytes pixels;     // rows top to bottom, no padding
  bool damaged = false;  // some pixels are missing or wrong: fit to look at, not to keep
  int orientation = 1;   // EXIF orientation as read from the file; 1 once upright
  int fullWidth = 0;     // the size as stored, turned as the pixels are: larger than
  int fullHeight = 0;    // width and height when decoded at a reduced scale
  // Decoded at a reduced scale, each pixel stands for a block of block x block pixels of the
  // full picture. Where a side of the full picture is not a whole number of blocks, the blocks
  // along one edge are cut short: those of the last column and row as stored, which a turn may
  // bring first. The first column's blocks then lack firstColumnCut pixels of their width, the
  // first row's firstRowCut of their height; the last ones end with the picture.
  int block = 1;
  int firstColumnCut = 0;
  int firstRowCut = 0;
  std::vector<uint8_t> colourProfile;  // the embedded ICC profile; empty when there is none
};

using PictureRef = std::shared_ptr<const Picture>;

// What the head of a JPEG file says of it, without decoding a pixel.
struct JpegLayout {
  bool jpeg = false;  // the head is a JPEG's, up to its first frame
  int width = 0;      // upright, as it is shown
  int height = 0;
  bool upright = false;  // stored as it is shown: no EXIF orientation turns it
};

// A JPEG comment segment holds at most this many bytes.
constexpr size_t MaxJpegNote = 65533;

// Why a file gave no picture, or a damaged one.
enum class [[nodiscard]] PictureFault{
    None,
    NotFound,     // no regular file at the path
    NotAPicture,  // not a format the tool reads, or broken beyond use: no header, no rows
    TooLarge,     // would cost more than one picture may (MaxPicturePixels, MaxPictureBytes)
    Damaged,      // decoded, but some pixels are missing or wrong: fit to look at, not to keep
    OutOfMemory,  // the memory at hand ran out
    NotWritten,   // a picture could not be written
};

// A picture is there exactly when the fault is None or Damaged.
struct PictureRead {
  PictureRef picture;
  PictureFault fault = PictureFault::None;
};

// Whether writing a picture may replace a file already at its path; Keep writes only under a
// name no file has.
enum class ExistingFile { Replace, Keep };

// Largest picture any reader accepts; beyond it a file fails to load like a bad one.
constexpr int64_t MaxPicturePixels = 300'000'000;
// Most memory one picture may cost in a decoder or the scaler; a file that would need more is
// refused like a bad one.
constexpr int64_t MaxPictureBytes = int64_t(1) << 30;
// Longest side the JPEG writer can write.
constexpr int MaxJpegSide = 65500;

void StartImageServices();
[[nodiscard]] bool SizePicture(Picture& out, int width, int height, int channels) noexcept;
void KeepColourProfile(Picture& out, const uint8_t* bytes, size_t size) noexcept;
