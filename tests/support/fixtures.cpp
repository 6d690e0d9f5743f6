// tests/support/fixtures.cpp - temporary folders and files for the tests.
#include "tests/support/fixtures.h"

#include "imaging/codecs.h"

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

// mkdtemp replaces the six X's with a unique name and creates the folder; an empty TMPDIR counts
// as unset.
TempFolder::TempFolder() {
  const char* base = std::getenv("TMPDIR");
  std::string pattern = std::string(base && *base ? base : "/tmp") + "/quorel-test-XXXXXX";
  // mkdtemp writes into its argument, so the pattern is copied into a writable, NUL-terminated
  // buffer.
  std::vector<char> buf(pattern.begin(), pattern.end());
  buf.push_back('\0');
  if (!mkdtemp(buf.data())) throw std::runtime_error("mkdtemp failed");
  path_ = std::string(buf.data()) + "/";
}

TempFolder::~TempFolder() {
  // Passing ec keeps the destructor from throwing: an unreadable or missing folder is reported
  // into it instead.
  std::error_code ec;
  // A test may have made parts read-only; give write access back before removing.
  for (auto& e : std::filesystem::recursive_directory_iterator(path_, ec))
    if (e.is_directory(ec)) chmod(e.path().c_str(), 0755);
  chmod(path_.c_str(), 0755);
  std::filesystem::remove_all(path_, ec);
}

// A file that cannot be opened gives an empty string, since nothing is copied from its buffer.
std::string ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

void WriteBytes(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // Checked after the write, so a failed open and a short write both throw.
  if (!out) throw std::runtime_error("cannot write " + path);
}

std::vector<std::string> FolderNames(const std::string& folder) {
  std::vector<std::string> names;
  // Throws when the folder is missing, since no error code is passed; sorting makes the order
  // independent of the file system.
  for (auto& e : std::filesystem::directory_iterator(folder))
    names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

bool FileExists(const std::string& path) {
  struct stat st;
  // lstat, so a dangling symbolic link still counts as present.
  return lstat(path.c_str(), &st) == 0;
}

void MakeFolder(const std::string& path) { std::filesystem::create_directories(path); }

bool MakeJpeg(const std::string& path, int width, int height, int red, int green, int blue) {
  // A negative value means "not given": MakeJpeg(p, 32, 24, 200) gives 200,200,200.
  if (green < 0) green = red;
  if (blue < 0) blue = red;
  Picture p;
  p.width = width;
  p.height = height;
  p.channels = 3;
  p.pixels.resize(static_cast<size_t>(width) * height * 3);
  for (size_t i = 0; i < p.pixels.size(); i += 3) {
    p.pixels[i] = static_cast<uint8_t>(red);
    p.pixels[i + 1] = static_cast<uint8_t>(green);
    p.pixels[i + 2] = static_cast<uint8_t>(blue);
  }
  return EncodeJpegFile(p, path, 90);
}

long ResidentMiB(const char* field) {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind(field, 0) == 0) return std::atol(line.c_str() + std::strlen(field)) / 1024;
  return -1;
}

bool ResetPeakMemory() {
  std::ofstream clear("/proc/self/clear_refs");
  clear << "5";
  clear.flush();
  return bool(clear);
}

ChildRun RunInChild(const std::function<bool()>& work) {
  pid_t pid = fork();
  if (pid == 0) {
    // The alarm's signal ends the child after 120 s, so WIFEXITED is false. _exit skips exit
    // handlers and stdio buffers copied by fork.
    alarm(120);
    _exit(work() ? 0 : 1);
  }
  int status = 0;
  rusage usage{};
  ChildRun run;
  // A failed fork or wait leaves the default: not ended, not succeeded, 0 MiB.
  if (pid < 0 || wait4(pid, &status, 0, &usage) != pid) return run;
  run.ended = WIFEXITED(status);
  run.succeeded = run.ended && WEXITSTATUS(status) == 0;
  run.peakMiB = usage.ru_maxrss / 1024;
  return run;
}

using Bytes = std::string;

// Header of 8 bytes, IFD at offset 8 with two 12-byte entries, then a zero next-IFD offset: 38
// bytes in all.
Bytes TiffOrientation(int value, bool little, int type, int count) {
  auto put16 = [&](Bytes& b, int v) {
    char lo = char(v & 255), hi = char((v >> 8) & 255);
    b += little ? Bytes{lo, hi} : Bytes{hi, lo};
  };
  auto put32 = [&](Bytes& b, uint32_t v) {
    put16(b, little ? int(v & 0xFFFF) : int(v >> 16));
    put16(b, little ? int(v >> 16) : int(v & 0xFFFF));
  };
  Bytes b = little ? "II" : "MM";
  put16(b, 42);
  put32(b, 8);
  put16(b, 2);
  put16(b, 0x010F), put16(b, 2), put32(b, 4), b += Bytes("Cam\0", 4);  // Make
  // The short value fills the first two bytes of the four-byte value field, padded with zero.
  put16(b, 0x0112), put16(b, type), put32(b, uint32_t(count)), put16(b, value), put16(b, 0);
  put32(b, 0);
  return b;
}

void AddJpegSegment(const std::string& path, int marker, const Bytes& payload) {
  Bytes file = ReadBytes(path);
  size_t length = payload.size() + 2;
  // Inserted at offset 2, right after the start-of-image marker; the length counts its own two
  // bytes, so 10 payload bytes give 00 0C.
  file.insert(2, Bytes{char(0xFF), char(marker), char(length >> 8), char(length & 255)} + payload);
  WriteBytes(path, file);
}
