// imaging/pixels.cpp - picture memory: the gate that keeps one large picture in memory at a
// time, and the buffers the coders fill.
#include "imaging/pixels.h"

#include <malloc.h>

#include <condition_variable>
#include <mutex>
#include <new>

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

bool SizePicture(Picture& out, int width, int height, int channels) noexcept {
  try {
    out.width = width;
    out.height = height;
    out.channels = channels;
    out.fullWidth = width;
    out.fullHeight = height;
    out.block = 1;
    out.firstColumnCut = out.firstRowCut = 0;
    out.damaged = false;
    out.pixels.resize(size_t(width) * height * channels);  // not zeroed: see PixelBytes
    return true;
  } catch (const std::bad_alloc&) {
    return false;
  }
}

void KeepColourProfile(Picture& out, const uint8_t* bytes, size_t size) noexcept {
  try {
    out.colourProfile.assign(bytes, bytes + size);
  } catch (const std::bad_alloc&) {
    out.colourProfile.clear();  // the colours are kept as stored: better than no picture
  }
}
