// workspace/previews.h - pictures as the views show them: read only as large as a view shows
// them, kept for when they are shown again, and the neighbours of the shown one read ahead.
//
// Operations:
//   PreviewOf(path, width, height, elsewhere)  the file's picture at exactly width x height
//                                    pixels; null when it cannot be read. Kept from an earlier
//                                    call, or from reading ahead, while the file is unchanged
//                                    (same size, times and inode); else read now, or, when the
//                                    reading ahead is reading it, taken from there. Reading and
//                                    waiting go through `elsewhere(work)` when given, which
//                                    returns once work() has run (the windows run it on
//                                    another thread); without it, on the caller's thread
//   PreparePreviews(paths, width, height)  reads those files ahead, one after another on a
//                                    thread of their own, in place of any still waiting
//   WaitForPreparedPreviews()        returns once nothing is waiting or being read ahead (or
//                                    the reading ahead is paused and reads nothing)
//   ReadAheadPause                   while it lives, the reading ahead starts nothing; it begins
//                                    once the read in flight is done, with nothing waiting
//   ForgetPreviews()                 nothing kept any more
//   KeptPreviews()                   how many pictures are kept: at most KeptPreviewsAtMost
//   PreviewReads()                   how many times a file was read for a preview, ever
//   WatchPreviewReads(watch)         `watch(path)` as each read begins, on the reading thread
//
// The reading ahead touches no window: only the caller's thread shows what it made. Every read
// is one picture's job (imaging/pixels.h): it holds a large picture only when no other job
// does.
#pragma once
#include <functional>
#include <string>
#include <vector>

#include "imaging/picture.h"

constexpr int KeptPreviewsAtMost = 64;

using RunElsewhere = std::function<void(const std::function<void()>&)>;
PictureRef PreviewOf(const std::string& path, int width, int height,
                     const RunElsewhere& elsewhere = nullptr);
void PreparePreviews(const std::vector<std::string>& paths, int width, int height);
void WaitForPreparedPreviews();

// Work that decodes pictures of its own (Process) pauses the reading ahead, so that only its
// pictures are in memory.
class ReadAheadPause {
 public:
  ReadAheadPause();
  ~ReadAheadPause();
  ReadAheadPause(const ReadAheadPause&) = delete;
  ReadAheadPause& operator=(const ReadAheadPause&) = delete;
};
void ForgetPreviews();
int KeptPreviews();
long PreviewReads();
void WatchPreviewReads(std::function<void(const std::string&)> watch);
