// system/writefile.cpp - replacing a file whole, never leaving half of it.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <mutex>
#include <string>
#include <unordered_set>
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

// A temporary beside path, written whole and on the disk; its path in `temporary`. False, with
// nothing left, when it could not be written.
bool WriteTemporary(const std::string& path, mode_t mode, const std::function<bool(FILE*)>& write,
                    std::string& temporary) {
  std::string pattern = TemporaryPattern(path);
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  int fd = mkstemp(name.data());
  if (fd < 0) return false;
  temporary = name.data();
  // The mode is best effort: a FAT card or a phone mounted through FUSE refuses chmod, and the
  // data must still be written there.
  (void)fchmod(fd, mode);
  FILE* file = fdopen(fd, "wb");
  if (!file) {
    close(fd);
    unlink(temporary.c_str());
    return false;
  }
  bool written = false;
  try {
    written = write(file);
  } catch (...) {
    written = false;
  }
  if (FinishFile(file, written)) return true;
  unlink(temporary.c_str());
  return false;
}

}  // namespace

void SyncFolder(const std::string& folder) {
  int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  fsync(fd);
  close(fd);
}

// A temporary is "." + the name it stands for + "." + the six letters or digits mkstemp
// writes.
std::string TargetOfTemporary(const std::string& candidate) {
  if (candidate.size() < TemporaryMarks + 3 || candidate[0] != '.') return "";
  size_t dot = candidate.size() - TemporaryMarks - 1;
  if (candidate[dot] != '.') return "";
  for (size_t i = dot + 1; i < candidate.size(); i++)
    if (!std::isalnum(static_cast<unsigned char>(candidate[i]))) return "";
  return candidate.substr(1, dot - 1);
}

bool IsTemporaryOf(const std::string& candidate, const std::string& name) {
  std::string target = TargetOfTemporary(candidate);
  if (target.empty() || name.empty()) return false;
  std::string cut = name.substr(0, TemporaryNameMost);
  // Earlier versions wrote a new file into a temporary of its own temporary.
  return target == cut || TargetOfTemporary(target) == cut;
}

void RemoveStaleTemporaries(const std::string& folder, const std::vector<std::string>& names) {
  std::unordered_set<std::string> ours;
  for (const std::string& name : names)
    if (!name.empty()) ours.insert(name.substr(0, TemporaryNameMost));
  std::vector<std::string> present;
  if (!ListFolder(folder, ".*", present)) return;
  for (const std::string& candidate : present) {
    std::string target = TargetOfTemporary(candidate);
    if (target.empty() || !(ours.count(target) || ours.count(TargetOfTemporary(target)))) continue;
    struct stat st {};
    std::string path = folder + candidate;
    if (lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) unlink(path.c_str());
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
  struct stat old {};
  bool present = lstat(path.c_str(), &old) == 0;
  if ((present && S_ISDIR(old.st_mode)) || IsReadOnlyFile(path)) return FileFault::ReadOnly;
  bool replaces = present && S_ISREG(old.st_mode);
  std::string temporary;
  if (!WriteTemporary(path, replaces ? (old.st_mode & 07777) : ModeForNewFile(), write, temporary))
    return FileFault::NotWritten;
  if (rename(temporary.c_str(), path.c_str()) != 0) {
    unlink(temporary.c_str());
    return FileFault::NotWritten;
  }
  SyncFolderOf(path);
  return FileFault::None;
}

FileFault WriteFileForUser(const std::string& path, const std::function<bool(FILE*)>& write) {
  std::string temporary;
  if (!WriteTemporary(path, 0600, write, temporary)) return FileFault::NotWritten;
  FileFault fault = RenameExactNoReplace(temporary, path);
  if (fault != FileFault::None)
    unlink(temporary.c_str());
  else
    SyncFolderOf(path);
  return fault;
}

FileFault WriteFileNew(const std::string& path, const std::function<bool(FILE*)>& write) {
  // Written whole under a temporary name, then moved to the name only if no file has it.
  std::string temporary;
  if (!WriteTemporary(path, ModeForNewFile(), write, temporary)) return FileFault::NotWritten;
  FileFault fault = RenameNoReplace(temporary, path);
  if (fault != FileFault::None)
    unlink(temporary.c_str());
  else
    SyncFolderOf(path);
  return fault;
}
