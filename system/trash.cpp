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

// A line file managers pass over, written into every info file this tool makes: it tells the
// entries the tool began from those of others when a kill left one without its file.
constexpr const char* OwnEntryMark = "X-Quorel-Kept=true";
constexpr size_t InfoFileMost = 65536;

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

// The Trashes that may serve files of the folder's file system, the one to use first first:
// the home Trash alone, or the shared $topdir/.Trash/$uid and $topdir/.Trash-$uid. None at the
// root of the system, which is no place for a Trash.
std::vector<TrashPlace> TrashesOf(const std::string& absoluteFolder, dev_t device) {
  dev_t homeDevice{};
  std::string home = HomeDataFolder();
  if (!home.empty() && DeviceOf(home, homeDevice) && homeDevice == device)
    return {{home + "/Trash", ""}};
  std::string top = TopFolderOf(absoluteFolder, device);
  if (top == "/") return {};
  std::string uid = std::to_string(geteuid());
  return {{top + "/.Trash/" + uid, top}, {top + "/.Trash-" + uid, top}};
}

bool FindTrash(const std::string& absoluteFolder, dev_t device, TrashPlace& place) {
  std::vector<TrashPlace> places = TrashesOf(absoluteFolder, device);
  if (places.empty()) return false;
  // Away from the home Trash, an administrator's shared Trash comes first where there is one.
  const TrashPlace& first = places.front();
  if (!first.top.empty() && IsSharedTrash(first.top + "/.Trash") && MakeTrashFolder(first.folder)) {
    place = first;
    return true;
  }
  place = places.back();
  return MakeTrashFolder(place.folder);
}

// Where a file of the folder came from as Path= gives it, up to the file's name: whole in the
// home Trash, relative to the top of the file system in any other.
std::string OriginalFolder(const std::string& absoluteFolder, const TrashPlace& place) {
  std::string folder = (absoluteFolder == "/" ? "" : absoluteFolder) + "/";
  return place.top.empty() ? folder : folder.substr(place.top.size() + 1);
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
constexpr const char* InfoSuffix = ".trashinfo";
constexpr size_t InfoSuffixLength = sizeof ".trashinfo" - 1;
constexpr size_t TrashNameMost = NAME_MAX - InfoSuffixLength;
// Longer than this, the part after the last dot is no extension worth keeping whole.
constexpr size_t ExtensionMost = 16;

// The first `most` bytes of a name, never cutting a UTF-8 character in two; a name in another
// encoding is cut by bytes.
std::string CutName(const std::string& name, size_t most) {
  return IsUtf8(name) ? CutUtf8(name, most) : name.substr(0, most);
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

// Reserves a name with the info file, made only if no entry of that name exists yet. It is
// written whole beside its name first, so that a kill leaves either a complete info file, which
// the tool knows by its mark, or a temporary.
bool WriteTrashInfo(const TrashPlace& place, const std::string& name, const std::string& original,
                    TrashedFile& kept) {
  std::string info = "[Trash Info]\nPath=" + EscapePath(original) +
                     "\nDeletionDate=" + DeletionDate() + "\n" + OwnEntryMark + "\n";
  for (int n = 1; n <= MostTrashedOfOneName; ++n) {
    std::string entry = TrashName(name, n);
    kept = {place.folder + "/info/" + entry + InfoSuffix, place.folder + "/files/" + entry};
    // Taken, or a file without its info; only a name that looks free is written.
    struct stat st {};
    if (lstat(kept.infoPath.c_str(), &st) == 0 || lstat(kept.filePath.c_str(), &st) == 0) continue;
    FileFault fault = WriteFileForUser(kept.infoPath, [&info](FILE* file) {
      return std::fwrite(info.data(), 1, info.size(), file) == info.size();
    });
    if (fault == FileFault::None) return true;
    if (fault != FileFault::NameTaken) return false;
  }
  return false;
}

bool IsRegularFile(const std::string& path) {
  struct stat st {};
  return lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// The info file's text, when it is a regular file of a sensible size.
std::string ReadInfo(const std::string& path) {
  FILE* file = OpenRegularFile(path);
  if (!file) return "";
  std::string text(InfoFileMost, '\0');
  text.resize(std::fread(&text[0], 1, text.size(), file));
  std::fclose(file);
  return text;
}

bool HasOwnMark(const std::string& info) {
  return info.find(std::string("\n") + OwnEntryMark + "\n") != std::string::npos;
}

// An entry this tool began for a file of the folder: its info file bears the mark, and its
// Path= names a file right in the folder.
bool IsOwnEntryOfFolder(const std::string& info, const std::string& escapedFolder) {
  std::string path = "\nPath=" + escapedFolder;
  size_t at = info.find(path);
  if (at == std::string::npos || !HasOwnMark(info)) return false;
  size_t name = at + path.size(), end = info.find('\n', name);
  return end != std::string::npos && end > name && info.find('/', name) > end;  // no folder between
}

// An info file being written beside its name when the kill came: empty, or the tool's own.
void RemoveUnfinishedInfoFiles(const TrashPlace& place) {
  std::vector<std::string> hidden;
  ListFolder(place.folder + "/info", ".*", hidden);
  for (const std::string& candidate : hidden) {
    std::string path = place.folder + "/info/" + candidate;
    if (TargetOfTemporary(candidate).empty() || !IsRegularFile(path)) continue;
    std::string text = ReadInfo(path);
    if (text.empty() || HasOwnMark(text)) unlink(path.c_str());
  }
}

// An entry of the tool's own for a file of the folder whose file never arrived: its info file,
// and what was being copied in under a temporary name.
void RemoveEntriesWithoutFile(const TrashPlace& place, const std::string& escapedFolder) {
  std::vector<std::string> infos, hidden;
  if (!ListFolder(place.folder + "/info", "*" + std::string(InfoSuffix), infos)) return;
  ListFolder(place.folder + "/files", ".*", hidden);
  for (const std::string& info : infos) {
    if (info.size() <= InfoSuffixLength ||
        info.compare(info.size() - InfoSuffixLength, InfoSuffixLength, InfoSuffix) != 0)
      continue;
    std::string entry = info.substr(0, info.size() - InfoSuffixLength);
    std::string infoPath = place.folder + "/info/" + info;
    struct stat st {};
    if (lstat((place.folder + "/files/" + entry).c_str(), &st) == 0 ||
        !IsOwnEntryOfFolder(ReadInfo(infoPath), escapedFolder))
      continue;
    for (const std::string& candidate : hidden) {
      std::string copy = place.folder + "/files/" + candidate;
      if (IsTemporaryOf(candidate, entry) && IsRegularFile(copy)) unlink(copy.c_str());
    }
    unlink(infoPath.c_str());
  }
}

}  // namespace

void RemoveTrashLeftovers(const std::string& folder) {
  struct stat st {};
  char resolved[PATH_MAX];
  if (!realpath(folder.empty() ? "." : folder.c_str(), resolved) || stat(resolved, &st) != 0)
    return;
  std::string absoluteFolder = resolved;
  for (const TrashPlace& place : TrashesOf(absoluteFolder, st.st_dev)) {
    RemoveUnfinishedInfoFiles(place);
    RemoveEntriesWithoutFile(place, EscapePath(OriginalFolder(absoluteFolder, place)));
  }
}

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
  std::string original = OriginalFolder(absoluteFolder, place) + name;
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
  SyncFolder(place.folder + "/files");  // the info file's folder was synced as it was written
  return true;
}

void TakeBackFromTrash(const TrashedFile& kept) {
  if (kept.filePath.empty()) return;
  unlink(kept.filePath.c_str());
  unlink(kept.infoPath.c_str());
}
