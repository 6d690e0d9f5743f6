// system/trash.cpp - keeping files in the Trash of their file system, as file managers do.
#include "system/trash.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <vector>

#include "system/files.h"
#include "system/text.h"

namespace {

// Beyond this many entries of one name, a Trash is taken for unusable rather than searched on.
constexpr int MostTrashedOfOneName = 10000;

// The user's home: $HOME, else the one the password file gives, as a login would set it.
std::string HomeFolder() {
  const char* home = std::getenv("HOME");
  if (home && home[0] == '/') return home;
  std::vector<char> buffer(16384);
  passwd entry{};
  passwd* found = nullptr;
  if (getpwuid_r(geteuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || !found ||
      !found->pw_dir || found->pw_dir[0] != '/')
    return "";
  return found->pw_dir;
}

std::string HomeDataFolder() {
  const char* data = std::getenv("XDG_DATA_HOME");
  if (data && data[0] == '/') return data;
  std::string home = HomeFolder();
  return home.empty() ? "" : home + "/.local/share";
}

std::string ParentOf(const std::string& path) {
  size_t cut = path.find_last_of('/');
  if (cut == std::string::npos || cut == 0) return "/";
  return path.substr(0, cut);
}

// The device a path is on, or would be on once made: that of its nearest existing folder.
bool DeviceOf(std::string path, dev_t& device) {
  struct stat st {};
  while (stat(path.c_str(), &st) != 0) {
    if (errno != ENOENT || path == "/" || path.empty()) return false;
    path = ParentOf(path);
  }
  device = st.st_dev;
  return true;
}

// Makes the folder and any missing folder above it, each for the user alone.
bool MakeFolders(const std::string& path) {
  struct stat st {};
  if (lstat(path.c_str(), &st) == 0) return S_ISDIR(st.st_mode);
  if (path == "/" || !MakeFolders(ParentOf(path))) return false;
  return mkdir(path.c_str(), 0700) == 0 || errno == EEXIST;
}

// A Trash folder the user may use: a real folder of theirs, with files/ and info/ in it.
bool MakeTrashFolder(const std::string& trash) {
  if (!MakeFolders(trash)) return false;
  struct stat st {};
  if (lstat(trash.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != geteuid())
    return false;
  return MakeFolders(trash + "/files") && MakeFolders(trash + "/info");
}

// The mount point of the file system the folder is on.
std::string TopFolderOf(const std::string& folder, dev_t device) {
  std::string top = folder;
  for (;;) {
    std::string parent = ParentOf(top);
    struct stat st {};
    if (top == "/" || stat(parent.c_str(), &st) != 0 || st.st_dev != device) return top;
    top = parent;
  }
}

// An administrator's shared $topdir/.Trash counts only as the freedesktop.org Trash rules
// allow: a real folder with the sticky bit, never a link someone else put there.
bool IsSharedTrash(const std::string& path) {
  struct stat st {};
  return lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && (st.st_mode & S_ISVTX);
}

struct TrashPlace {
  std::string folder;  // the Trash itself, holding files/ and info/
  std::string top;     // what Path= is relative to; empty in the home Trash, which takes it whole
};

bool FindTrash(const std::string& absoluteFolder, dev_t device, TrashPlace& place) {
  dev_t homeDevice{};
  std::string home = HomeDataFolder();
  if (!home.empty() && DeviceOf(home, homeDevice) && homeDevice == device) {
    place = {home + "/Trash", ""};
    return MakeTrashFolder(place.folder);
  }
  std::string top = TopFolderOf(absoluteFolder, device);
  // The root of the system is no place for a Trash: only a home Trash serves its files.
  if (top == "/") return false;
  std::string base = top;
  std::string uid = std::to_string(geteuid());
  if (IsSharedTrash(base + "/.Trash") && MakeTrashFolder(base + "/.Trash/" + uid)) {
    place = {base + "/.Trash/" + uid, top};
    return true;
  }
  place = {base + "/.Trash-" + uid, top};
  return MakeTrashFolder(place.folder);
}

// Path= holds the path URL-escaped: every byte but unreserved characters and "/" as %XX.
std::string EscapePath(const std::string& path) {
  std::string escaped;
  for (unsigned char c : path) {
    bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                 c == '-' || c == '_' || c == '.' || c == '~' || c == '/';
    escaped += plain ? std::string(1, char(c)) : PercentEscape(c);
  }
  return escaped;
}

std::string DeletionDate() {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char date[32];
  std::strftime(date, sizeof date, "%Y-%m-%dT%H:%M:%S", &local);
  return date;
}

// An entry's name leaves room for ".trashinfo" within the longest name a folder may hold.
constexpr size_t InfoSuffixLength = sizeof ".trashinfo" - 1;
constexpr size_t TrashNameMost = NAME_MAX - InfoSuffixLength;
// Longer than this, the part after the last dot is no extension worth keeping whole.
constexpr size_t ExtensionMost = 16;

// The first `most` bytes of a name, never cutting a UTF-8 character in two.
std::string CutName(const std::string& name, size_t most) {
  if (name.size() <= most) return name;
  size_t cut = most;
  if (IsUtf8(name))
    while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80) --cut;
  return name.substr(0, cut);
}

// The n-th name for a file in the Trash: its own, then "photo.2.heic", "photo.3.heic" and on.
// A name too long to leave room for its info file's is shortened before its extension; the
// numbers keep shortened names apart, and Path= keeps the true one.
std::string TrashName(const std::string& name, int n) {
  size_t dot = name.rfind('.');
  bool extension = dot != std::string::npos && dot != 0 && name.size() - dot <= ExtensionMost;
  std::string base = extension ? name.substr(0, dot) : name;
  std::string tail = (n == 1 ? "" : "." + std::to_string(n)) + (extension ? name.substr(dot) : "");
  return CutName(base, TrashNameMost - tail.size()) + tail;
}

bool WriteAll(int fd, const std::string& text) {
  size_t done = 0;
  while (done < text.size()) {
    ssize_t n = write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += size_t(n);
  }
  return true;
}

// Reserves a name with the info file, made only if no entry of that name exists yet.
bool WriteTrashInfo(const TrashPlace& place, const std::string& name, const std::string& original,
                    TrashedFile& kept) {
  std::string info =
      "[Trash Info]\nPath=" + EscapePath(original) + "\nDeletionDate=" + DeletionDate() + "\n";
  for (int n = 1; n <= MostTrashedOfOneName; ++n) {
    std::string entry = TrashName(name, n);
    kept = {place.folder + "/info/" + entry + ".trashinfo", place.folder + "/files/" + entry};
    int fd = open(kept.infoPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0 && errno == EEXIST) continue;
    if (fd < 0) return false;
    struct stat st {};
    bool taken = lstat(kept.filePath.c_str(), &st) == 0;  // a file without its info
    bool written = !taken && WriteAll(fd, info) && fsync(fd) == 0;
    if (close(fd) != 0) written = false;
    if (written) return true;
    unlink(kept.infoPath.c_str());
    if (!taken) return false;
  }
  return false;
}

}  // namespace

bool KeepInTrash(const std::string& path, TrashedFile& kept) {
  kept = {};
  std::string folder, name;
  SplitPath(path, folder, name);
  struct stat st {};
  char resolved[PATH_MAX];
  if (name.empty() || lstat(path.c_str(), &st) != 0 ||
      !realpath(folder.empty() ? "." : folder.c_str(), resolved))
    return false;
  std::string absoluteFolder = resolved;
  TrashPlace place;
  if (!FindTrash(absoluteFolder, st.st_dev, place)) return false;
  std::string original = (absoluteFolder == "/" ? "" : absoluteFolder) + "/" + name;
  if (!place.top.empty()) original = original.substr(place.top.size() + 1);
  if (!WriteTrashInfo(place, name, original, kept)) return false;
  // The same file under a second name costs nothing; a file system without hard links gets a
  // copy.
  bool inTrash = link(path.c_str(), kept.filePath.c_str()) == 0 ||
                 (errno != EEXIST && CopyFileWhole(path, kept.filePath));
  if (!inTrash) {
    unlink(kept.infoPath.c_str());
    kept = {};
    return false;
  }
  SyncFolder(place.folder + "/files");
  SyncFolder(place.folder + "/info");
  return true;
}

void TakeBackFromTrash(const TrashedFile& kept) {
  if (kept.filePath.empty()) return;
  unlink(kept.filePath.c_str());
  unlink(kept.infoPath.c_str());
}
