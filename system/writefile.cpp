// system/writefile.cpp - replacing a file whole, never leaving half of it.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <mutex>
#include <vector>

#include "system/files.h"

namespace {

// Read-only query of the umask: the call has to set it to learn it, and two threads doing so
// at once would each learn the other's 0.
mode_t ModeForNewFile() {
  static std::mutex umaskQuery;
  std::lock_guard<std::mutex> hold(umaskQuery);
  mode_t mask = umask(0);
  umask(mask);
  return 0666 & ~mask;
}

// The temporary lives in the target's folder so that rename() stays within one file system.
std::string TemporaryPattern(const std::string& path) {
  std::string folder, name;
  SplitPath(path, folder, name);
  if (name.size() > 200) name.resize(200);  // room for the marks within NAME_MAX
  return folder + "." + name + ".XXXXXX";
}

bool FinishFile(FILE* file, bool written) {
  if (std::fflush(file) != 0 || std::ferror(file)) written = false;
  if (written && fsync(fileno(file)) != 0 && errno != EINVAL) written = false;
  if (std::fclose(file) != 0) written = false;
  return written;
}

// The rename itself reaches the disk only when the folder is synced too.
void SyncFolderOf(const std::string& path) {
  std::string folder, name;
  SplitPath(path, folder, name);
  int fd = open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY);
  if (fd < 0) return;
  fsync(fd);
  close(fd);
}

}  // namespace

FileFault WriteFileWhole(const std::string& path, const std::function<bool(FILE*)>& write) {
  // Replacing by rename would pass over a file the user made read-only, or a folder.
  struct stat existing;
  if (lstat(path.c_str(), &existing) == 0 &&
      (S_ISDIR(existing.st_mode) || faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) != 0))
    return FileFault::ReadOnly;
  std::string pattern = TemporaryPattern(path);
  std::vector<char> temporary(pattern.begin(), pattern.end());
  temporary.push_back('\0');
  int fd = mkstemp(temporary.data());
  if (fd < 0) return FileFault::NotWritten;
  struct stat old;
  mode_t mode = stat(path.c_str(), &old) == 0 ? (old.st_mode & 07777) : ModeForNewFile();
  FILE* file = fchmod(fd, mode) == 0 ? fdopen(fd, "wb") : nullptr;
  if (!file) {
    close(fd);
    unlink(temporary.data());
    return FileFault::NotWritten;
  }
  bool written = false;
  try {
    written = write(file);
  } catch (...) {
    written = false;
  }
  if (!FinishFile(file, written) || rename(temporary.data(), path.c_str()) != 0) {
    unlink(temporary.data());
    return FileFault::NotWritten;
  }
  SyncFolderOf(path);
  return FileFault::None;
}

FileFault WriteFileNew(const std::string& path, const std::function<bool(FILE*)>& write) {
  // A placeholder of its own, written whole, then moved to the name only if no file has it.
  std::string pattern = TemporaryPattern(path);
  std::vector<char> placeholder(pattern.begin(), pattern.end());
  placeholder.push_back('\0');
  int fd = mkstemp(placeholder.data());
  if (fd < 0) return FileFault::NotWritten;
  bool made = fchmod(fd, ModeForNewFile()) == 0;
  if (close(fd) != 0) made = false;
  FileFault fault = made ? WriteFileWhole(placeholder.data(), write) : FileFault::NotWritten;
  if (fault == FileFault::None) fault = RenameNoReplace(placeholder.data(), path);
  if (fault != FileFault::None) unlink(placeholder.data());
  return fault;
}
