// workspace/previews.cpp - previews read at the size they are shown, kept, and read ahead.
#include "workspace/previews.h"

#include <sys/stat.h>

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <list>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>
#include <utility>

namespace {

// A file's picture at one size, as the file stood when it was read: a file rewritten since
// (by Process, or by the user) has another inode, size or change time.
struct PreviewKey {
  std::string path;
  int width = 0, height = 0;
  int64_t bytes = 0, inode = 0, modified = 0, changed = 0;
  bool SameFile(const PreviewKey& o) const {
    return path == o.path && bytes == o.bytes && inode == o.inode && modified == o.modified &&
           changed == o.changed;
  }
  bool operator==(const PreviewKey& o) const {
    return SameFile(o) && width == o.width && height == o.height;
  }
};

struct KeptPreview {
  PreviewKey key;
  PictureRef picture;
};

// Shared by the caller's thread and the reading-ahead thread, under `lock`. Never freed: the
// thread may still be reading when the tool ends.
struct PreviewState {
  std::mutex lock;
  std::condition_variable changed;
  std::list<KeptPreview> kept;  // the most recently used first
  std::deque<PreviewKey> waiting;
  bool reading = false;  // the reading-ahead thread is reading `beingRead`
  PreviewKey beingRead;
  int paused = 0;  // while above 0 the reading ahead starts no read
  bool threadStarted = false;
  long reads = 0;
  std::function<void(const std::string&)> watch;
};

PreviewState& State() {
  static PreviewState* state = new PreviewState;
  return *state;
}

int64_t Nanoseconds(const timespec& t) { return int64_t(t.tv_sec) * 1'000'000'000 + t.tv_nsec; }

bool IdentifyFile(const std::string& path, int width, int height, PreviewKey& key) {
  struct stat facts {};
  if (::stat(path.c_str(), &facts) != 0 || !S_ISREG(facts.st_mode)) return false;
  key.path = path;
  key.width = width;
  key.height = height;
  key.bytes = int64_t(facts.st_size);
  key.inode = int64_t(facts.st_ino);
  key.modified = Nanoseconds(facts.st_mtim);
  key.changed = Nanoseconds(facts.st_ctim);
  return true;
}

// Under the lock. Found, it becomes the most recently used. Every show gets a picture of its
// own, as when the file is read again: a copy of a preview costs microseconds.
PictureRef FindKept(PreviewState& s, const PreviewKey& key) {
  for (auto it = s.kept.begin(); it != s.kept.end(); ++it)
    if (it->key == key) {
      s.kept.splice(s.kept.begin(), s.kept, it);
      try {
        return std::make_shared<const Picture>(*it->picture);
      } catch (const std::bad_alloc&) {
        return it->picture;
      }
    }
  return nullptr;
}

// Under the lock: the same file kept at a size at least as large, from which a smaller view
// is averaged without reading the file again.
PictureRef FindLarger(PreviewState& s, const PreviewKey& key) {
  for (const KeptPreview& k : s.kept)
    if (k.key.SameFile(key) && k.key.width >= key.width && k.key.height >= key.height)
      return k.picture;
  return nullptr;
}

// Under the lock.
void Keep(PreviewState& s, const PreviewKey& key, const PictureRef& picture) {
  try {
    for (auto it = s.kept.begin(); it != s.kept.end(); ++it)
      if (it->key == key) {
        s.kept.erase(it);
        break;
      }
    s.kept.push_front({key, picture});
    while (int(s.kept.size()) > KeptPreviewsAtMost) s.kept.pop_back();
  } catch (const std::bad_alloc&) {
    // Not kept: it is read again when next shown.
  }
}

PictureRef ReadPreviewFile(PreviewState& s, const PreviewKey& key) {
  std::function<void(const std::string&)> watch;
  {
    std::lock_guard<std::mutex> hold(s.lock);
    ++s.reads;
    watch = s.watch;
  }
  if (watch) watch(key.path);
  // A preview of a large picture decodes it whole first (a TIFF, a HEIC): one picture's job,
  // so that it waits for any other large one, Process's included, and they for it.
  PictureJob job;
  return ReadPicture(key.path, PreviewSize(key.width, key.height)).picture;
}

void ReadAhead() {
  PreviewState& s = State();
  std::unique_lock<std::mutex> hold(s.lock);
  for (;;) {
    s.changed.wait(hold, [&] { return !s.waiting.empty() && s.paused == 0; });
    PreviewKey key = std::move(s.waiting.front());
    s.waiting.pop_front();
    s.changed.notify_all();
    bool known = false;
    for (const KeptPreview& k : s.kept) known = known || k.key == key;
    if (known) continue;
    s.reading = true;
    s.beingRead = key;
    hold.unlock();
    PictureRef picture = ReadPreviewFile(s, key);
    hold.lock();
    if (picture) Keep(s, key, picture);
    s.reading = false;
    s.changed.notify_all();
  }
}

// Not kept: waited for from the reading ahead, averaged from a larger one kept, or read.
PictureRef MakePreview(PreviewState& s, const PreviewKey& key) {
  std::unique_lock<std::mutex> hold(s.lock);
  // Being read ahead already: waiting for it costs less than reading it again.
  s.changed.wait(hold, [&] { return !(s.reading && s.beingRead == key); });
  if (PictureRef kept = FindKept(s, key)) return kept;
  PictureRef picture = FindLarger(s, key);
  hold.unlock();
  picture = picture ? ScaledPicture(picture, key.width, key.height) : ReadPreviewFile(s, key);
  if (!picture || picture->width != key.width || picture->height != key.height) return nullptr;
  hold.lock();
  Keep(s, key, picture);
  return picture;
}

}  // namespace

PictureRef PreviewOf(const std::string& path, int width, int height,
                     const RunElsewhere& elsewhere) {
  PreviewState& s = State();
  PreviewKey key;
  if (!IdentifyFile(path, width, height, key)) return nullptr;
  {
    std::lock_guard<std::mutex> hold(s.lock);
    if (PictureRef kept = FindKept(s, key)) return kept;
  }
  PictureRef picture;
  if (elsewhere)
    elsewhere([&] { picture = MakePreview(s, key); });
  else
    picture = MakePreview(s, key);
  return picture;
}

void PreparePreviews(const std::vector<std::string>& paths, int width, int height) {
  PreviewState& s = State();
  std::deque<PreviewKey> wanted;
  for (const std::string& path : paths) {
    PreviewKey key;
    if (IdentifyFile(path, width, height, key)) wanted.push_back(std::move(key));
  }
  std::lock_guard<std::mutex> hold(s.lock);
  s.waiting = std::move(wanted);
  if (!s.threadStarted && !s.waiting.empty()) {
    try {
      std::thread(ReadAhead).detach();
      s.threadStarted = true;
    } catch (const std::system_error&) {
      s.waiting.clear();  // no thread to spare: every preview is read when it is shown
    }
  }
  s.changed.notify_all();
}

void WaitForPreparedPreviews() {
  PreviewState& s = State();
  std::unique_lock<std::mutex> hold(s.lock);
  s.changed.wait(hold, [&] { return (s.waiting.empty() || s.paused > 0) && !s.reading; });
}

ReadAheadPause::ReadAheadPause() {
  PreviewState& s = State();
  std::unique_lock<std::mutex> hold(s.lock);
  ++s.paused;
  // What was waiting was planned for the files as they were; the pause may change them.
  s.waiting.clear();
  s.changed.wait(hold, [&] { return !s.reading; });
}

ReadAheadPause::~ReadAheadPause() {
  PreviewState& s = State();
  {
    std::lock_guard<std::mutex> hold(s.lock);
    --s.paused;
  }
  s.changed.notify_all();
}

void ForgetPreviews() {
  PreviewState& s = State();
  std::lock_guard<std::mutex> hold(s.lock);
  s.waiting.clear();
  s.kept.clear();
}

int KeptPreviews() {
  PreviewState& s = State();
  std::lock_guard<std::mutex> hold(s.lock);
  return int(s.kept.size());
}

long PreviewReads() {
  PreviewState& s = State();
  std::lock_guard<std::mutex> hold(s.lock);
  return s.reads;
}

void WatchPreviewReads(std::function<void(const std::string&)> watch) {
  PreviewState& s = State();
  std::lock_guard<std::mutex> hold(s.lock);
  s.watch = std::move(watch);
}
