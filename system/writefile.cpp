// system/writefile.cpp - replacing a file whole, never leaving half of it.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <mutex>
#include <string>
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
constexpr size_t TemporaryNameMost = 200;  // room for the marks within NAME_MAX
constexpr size_t TemporaryMarks = 6;       // the X's mkstemp fills

std::string TemporaryPattern(const std::string& path) {
  std::string folder, name;
  SplitPath(path, folder, name);
  if (name.size() > TemporaryNameMost) name.resize(TemporaryNameMost);
  return folder + "." + name + "." + std::string(TemporaryMarks, 'X');
}

// The name of a temporary WriteFileWhole made for `name`: its pattern with the X's filled
// with letters and digits, as mkstemp fills them.
bool IsTemporaryOf(const std::string& candidate, const std::string& name) {
  std::string stem = "." + name.substr(0, TemporaryNameMost) + ".";
  if (candidate.size() != stem.size() + TemporaryMarks || candidate.compare(0, stem.size(), stem))
    return false;
  for (size_t i = stem.size(); i < candidate.size(); i++)
    if (!std::isalnum(static_cast<unsigned char>(candidate[i]))) return false;
  return true;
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
  SyncFolder(folder.empty() ? "." : folder);
}

}  // namespace

void SyncFolder(const std::string& folder) {
  int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  fsync(fd);
  close(fd);
}

void RemoveStaleTemporaries(const std::string& folder, const std::vector<std::string>& names) {
  std::vector<std::string> present;
  if (!ListFolder(folder, ".*", present)) return;
  for (const std::string& candidate : present) {
    bool ours = false;
    for (const std::string& name : names) ours = ours || IsTemporaryOf(candidate, name);
    struct stat st;
    std::string path = folder + candidate;
    if (ours && lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) unlink(path.c_str());
  }
}

// A symbolic link is no read-only file: it is replaced, never written through. Root may write
// anything, so a file no one may write counts as read-only by its mode alone.
bool IsReadOnlyFile(const std::string& path) {
  struct stat existing {};
  if (lstat(path.c_str(), &existing) != 0 || !S_ISREG(existing.st_mode)) return false;
  return (existing.st_mode & 0222) == 0 || faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) != 0;
}

FileFault WriteFileWhole(const std::string& path, const std::function<bool(FILE*)>& write) {
  // Replacing by rename would pass over a file the user made read-only, or a folder.
  struct stat existing {};
  if (IsReadOnlyFile(path) || (lstat(path.c_str(), &existing) == 0 && S_ISDIR(existing.st_mode)))
    return FileFault::ReadOnly;
  std::string pattern = TemporaryPattern(path);
  std::vector<char> temporary(pattern.begin(), pattern.end());
  temporary.push_back('\0');
  int fd = mkstemp(temporary.data());
  if (fd < 0) return FileFault::NotWritten;
  struct stat old;
  bool replaces = lstat(path.c_str(), &old) == 0 && S_ISREG(old.st_mode);
  mode_t mode = replaces ? (old.st_mode & 07777) : ModeForNewFile();
  // The mode is best effort: a FAT card or a phone mounted through FUSE refuses chmod, and the
  // data must still be written there.
  (void)fchmod(fd, mode);
  FILE* file = fdopen(fd, "wb");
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
  (void)fchmod(fd, ModeForNewFile());
  bool made = close(fd) == 0;
  FileFault fault = made ? WriteFileWhole(placeholder.data(), write) : FileFault::NotWritten;
  if (fault == FileFault::None) fault = RenameNoReplace(placeholder.data(), path);
  if (fault != FileFault::None) unlink(placeholder.data());
  return fault;
}
