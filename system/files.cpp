// system/files.cpp - folders listed, files renamed, copied and compared as the tool expects.
#include "system/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <mutex>
#include <unordered_map>
#include <utility>

#include "system/text.h"

namespace {

// Names in the order a case-insensitive file system gives them; byte order breaks ties so that
// names differing only in case keep a stable order. Each name is folded once, not at every
// comparison: a folder of a thousand names takes some twenty thousand.
void SortNames(std::vector<std::string>& names) {
  std::vector<std::pair<std::string, std::string>> folded;
  folded.reserve(names.size());
  for (std::string& name : names) folded.emplace_back(UpperCase(name), std::move(name));
  std::sort(folded.begin(), folded.end());
  for (size_t i = 0; i < names.size(); i++) names[i] = std::move(folded[i].second);
}

// Pattern and name as characters, letter case folded.
using Characters = std::vector<std::string>;

bool MatchFrom(const Characters& p, size_t pi, const Characters& s, size_t si) {
  while (pi < p.size()) {
    if (p[pi] == "*") {
      for (size_t k = si; k <= s.size(); k++)
        if (MatchFrom(p, pi + 1, s, k)) return true;
      return false;
    }
    if (si >= s.size()) return false;
    if (p[pi] != "?" && p[pi] != s[si]) return false;
    pi++;
    si++;
  }
  return si == s.size();
}

std::string FolderOf(const std::string& path) {
  std::string folder, name;
  SplitPath(path, folder, name);
  return folder.empty() ? "./" : folder;
}

// The names of the folder a FolderNamesScope covers, letter case folded, each with how many
// entries fold to it. The mutex makes a rename's check and its effect on the names one step
// for the workers that rename at once.
struct FolderNames {
  std::mutex mutex;
  bool active = false;
  std::string folder;
  std::unordered_map<std::string, int> folded;
};

FolderNames& ScopedNames() {
  static FolderNames names;
  return names;
}

// Another entry of the folder that a case-insensitive file system would take for `name`.
bool NameTakenIgnoringCase(const std::string& folder, const std::string& name,
                           const std::string& except) {
  DIR* dir = opendir(folder.c_str());
  if (!dir) return false;
  bool taken = false;
  while (dirent* e = readdir(dir))
    if (e->d_name != except && SameIgnoringCase(e->d_name, name)) taken = true;
  closedir(dir);
  return taken;
}

bool ScopedNameTaken(const FolderNames& names, const std::string& name, const std::string& except) {
  std::string folded = UpperCase(name);
  auto found = names.folded.find(folded);
  int others = found == names.folded.end() ? 0 : found->second;
  if (!except.empty() && UpperCase(except) == folded) others--;
  return others > 0;
}

void FollowScopedRename(FolderNames& names, const std::string& fromFolder,
                        const std::string& fromName, const std::string& toName) {
  if (fromFolder == names.folder) {
    auto from = names.folded.find(UpperCase(fromName));
    if (from != names.folded.end() && --from->second <= 0) names.folded.erase(from);
  }
  names.folded[UpperCase(toName)]++;
}

bool MatchWildcard(const std::string& pattern, const std::string& name) {
  // "*.*" stands for every name, also one without a dot.
  if (pattern == "*.*") return true;
  return MatchFrom(SplitCharacters(UpperCase(pattern)), 0, SplitCharacters(UpperCase(name)), 0);
}

}  // namespace

bool ListFolder(const std::string& folder, const std::string& pattern,
                std::vector<std::string>& names) {
  names.clear();
  DIR* dir = opendir(folder.empty() ? "." : folder.c_str());
  if (!dir) return false;
  while (dirent* e = readdir(dir)) {
    std::string name = e->d_name;
    if (MatchWildcard(pattern, name)) names.push_back(name);
  }
  closedir(dir);
  SortNames(names);
  return true;
}

void SplitPath(const std::string& path, std::string& folder, std::string& name) {
  size_t cut = path.find_last_of("/\\");
  if (cut == std::string::npos) {
    folder.clear();
    name = path;
  } else {
    folder = path.substr(0, cut + 1);
    name = path.substr(cut + 1);
  }
}

FileFault RenameExactNoReplace(const std::string& from, const std::string& to) {
  if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
    return FileFault::None;
  if (errno == EEXIST) return FileFault::NameTaken;
  if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP) return FileFault::NotWritten;
  // File systems without RENAME_NOREPLACE: link refuses an existing target just the same.
  if (link(from.c_str(), to.c_str()) != 0)
    return errno == EEXIST ? FileFault::NameTaken : FileFault::NotWritten;
  if (unlink(from.c_str()) != 0) {
    unlink(to.c_str());
    return FileFault::NotWritten;
  }
  return FileFault::None;
}

FolderNamesScope::FolderNamesScope(const std::string& folder) {
  std::vector<std::string> present;
  bool listed = ListFolder(folder, "*", present);
  FolderNames& names = ScopedNames();
  std::lock_guard<std::mutex> lock(names.mutex);
  names.folded.clear();
  for (const std::string& name : present) names.folded[UpperCase(name)]++;
  names.folder = folder.empty() ? "./" : folder.back() == '/' ? folder : folder + "/";
  names.active = listed;
}

FolderNamesScope::~FolderNamesScope() {
  FolderNames& names = ScopedNames();
  std::lock_guard<std::mutex> lock(names.mutex);
  names.active = false;
  names.folded.clear();
}

FileFault RenameNoReplace(const std::string& from, const std::string& to) {
  std::string fromFolder, fromName, toFolder, toName;
  SplitPath(from, fromFolder, fromName);
  SplitPath(to, toFolder, toName);
  struct stat st;
  if (lstat(from.c_str(), &st) != 0) return FileFault::NotFound;
  const std::string except = fromFolder == toFolder ? fromName : "";
  FolderNames& names = ScopedNames();
  std::unique_lock<std::mutex> lock(names.mutex);
  if (!names.active || names.folder != FolderOf(to)) {
    lock.unlock();
    if (NameTakenIgnoringCase(FolderOf(to), toName, except)) return FileFault::NameTaken;
    return RenameExactNoReplace(from, to);
  }
  if (ScopedNameTaken(names, toName, except)) return FileFault::NameTaken;
  FileFault fault = RenameExactNoReplace(from, to);
  if (fault == FileFault::None) FollowScopedRename(names, FolderOf(from), fromName, toName);
  return fault;
}

FILE* OpenRegularFile(const std::string& path) {
  // Without O_NONBLOCK, opening a FIFO named like a picture would wait for a writer forever.
  int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return nullptr;
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) ||
      fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0) {
    close(fd);
    return nullptr;
  }
  FILE* file = fdopen(fd, "rb");
  if (!file) close(fd);
  return file;
}

bool CopyFileWhole(const std::string& from, const std::string& to) {
  FILE* in = OpenRegularFile(from);
  if (!in) return false;
  bool ok = FileFault::None == WriteFileWhole(to, [in](FILE* out) {
              char buf[65536];
              size_t n;
              while ((n = fread(buf, 1, sizeof buf, in)) > 0)
                if (fwrite(buf, 1, n, out) != n) return false;
              return !ferror(in);
            });
  fclose(in);
  return ok;
}

bool DeleteFile(const std::string& path) { return unlink(path.c_str()) == 0; }

bool IsCopyOf(const std::string& copy, const std::string& original) {
  FILE* x = OpenRegularFile(copy);
  FILE* y = OpenRegularFile(original);
  struct stat sx, sy;
  // The original itself, under another path or through a link, is no copy of it.
  bool same = x && y && fstat(fileno(x), &sx) == 0 && fstat(fileno(y), &sy) == 0 &&
              sx.st_size == sy.st_size && (sx.st_dev != sy.st_dev || sx.st_ino != sy.st_ino);
  char bx[65536], by[65536];
  while (same) {
    size_t n = fread(bx, 1, sizeof bx, x);
    same = fread(by, 1, n, y) == n && std::equal(bx, bx + n, by) && !ferror(x);
    if (n < sizeof bx) break;
  }
  if (x) fclose(x);
  if (y) fclose(y);
  return same;
}

bool IsBareFileName(const std::string& name) {
  if (name.empty() || name == "." || name == "..") return false;
  for (unsigned char c : name)
    if (c == '/' || c == '\\' || c < 32 || c == 127) return false;
  return true;
}
