// tests/support/fixtures.h - temporary folders and file bytes for tests.
#pragma once
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

// A fresh folder under the system's temporary folder, removed with everything in it.
class TempFolder {
 public:
  TempFolder();
  ~TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
  // The folder with its trailing "/", as the album folder holds it.
  const std::string& path() const { return path_; }
  std::string operator/(const std::string& name) const { return path_ + name; }

 private:
  std::string path_;
};

std::string ReadBytes(const std::string& path);
void WriteBytes(const std::string& path, const std::string& bytes);
bool FileExists(const std::string& path);
// The names in a folder, sorted, without "." and "..".
std::vector<std::string> FolderNames(const std::string& folder);
void MakeFolder(const std::string& path);

// Orientation tag in IFD0 of a TIFF header, in either byte order; `type` and `count` as the
// entry states them. Another tag stands before it, as cameras write.
std::string TiffOrientation(int value, bool little = true, int type = 3, int count = 1);
// A JPEG file with one more marker segment right after its start of image.
void AddJpegSegment(const std::string& path, int marker, const std::string& payload);

// A flat-coloured JPEG picture of the given size, written with the tool's own encoder;
// grey of the red value when green and blue are not given.
bool MakeJpeg(const std::string& path, int width = 32, int height = 24, int red = 128,
              int green = -1, int blue = -1);

// An environment variable set for the life of the object, then as it was.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const std::string& value) : name_(name) {
    const char* old = std::getenv(name);
    if (old) old_ = old;
    had_ = old != nullptr;
    setenv(name, value.c_str(), 1);
  }
  ~ScopedEnv() {
    if (had_)
      setenv(name_, old_.c_str(), 1);
    else
      unsetenv(name_);
  }

 private:
  const char* name_;
  std::string old_;
  bool had_;
};

// Resident memory of this process in MiB, from the field of /proc/self/status ("VmRSS:" now,
// "VmHWM:" its peak since ResetPeakMemory); false from ResetPeakMemory where the peak cannot be
// reset.
long ResidentMiB(const char* field);
bool ResetPeakMemory();

// What a child process that ran `work` came to: whether it ended by itself, what `work`
// returned, and its peak resident memory in MiB. A child still at work after two minutes is
// stopped, and has not ended by itself.
struct ChildRun {
  bool ended = false;
  bool succeeded = false;
  long peakMiB = 0;
};
ChildRun RunInChild(const std::function<bool()>& work);
