// workspace/scan.cpp - the picture folder and the background library listed.
#include "workspace/scan.h"

#include <map>
#include <set>
#include <vector>

#include "imaging/picture.h"
#include "system/files.h"
#include "system/text.h"
#include "workspace/workspace.h"

namespace {

// What cameras, phones, scanners and the web name their pictures, then their videos.
const char* const PictureExtensions[] = {"jpg",  "jpeg", "jpe",  "jfif", "png", "bmp",  "webp",
                                         "avif", "heic", "heif", "hif",  "tif", "tiff", "gif",
                                         "jxl",  "mp4",  "m4v",  "mov",  "3gp", "mkv",  "webm"};
const char* const MovieExtensions[] = {"mp4", "m4v", "mov", "3gp", "mkv", "webm"};

// A Live Photo's movie runs about three seconds; a clip longer than this is a video of its own.
constexpr double LongestLivePhotoSeconds = 4.5;

// A name the album page can carry inside its quoted links, on one line: no line end, no
// double quote, no other control character (C1 controls of UTF-8 names included). Nor a
// backslash: browsers read it in a link as "/", and a page read back could not take it for a
// bare file name.
bool PageCanCarry(const std::string& name) {
  for (unsigned char c : name)
    if (c < 32 || c == 127 || c == '"' || c == '\\') return false;
  if (IsUtf8(name))
    for (size_t at = name.find('\xC2'); at != std::string::npos; at = name.find('\xC2', at + 1))
      if (at + 1 < name.size() && static_cast<unsigned char>(name[at + 1]) <= 0x9F) return false;
  return true;
}

// A name the scan lists: a picture's extension, not a thumbnail, one the page can carry.
bool IsPictureName(const std::string& name) {
  if (PictureExtension(name).empty()) return false;
  return name[0] != ThumbnailPrefix && PageCanCarry(name);
}

std::string BaseOfName(const std::string& name) {
  size_t dot = name.rfind('.');
  return dot == std::string::npos ? name : name.substr(0, dot);
}

// A name a video of the scan's kinds has (any letter case).
bool IsMovieName(const std::string& name) {
  std::string extension = PictureExtension(name);
  for (const char* movie : MovieExtensions)
    if (SameIgnoringCase(extension, movie)) return true;
  return false;
}

// The movies of Live Photos among those paired by name: the ones that run no longer than a
// Live Photo's motion. Each is opened to read its running time.
std::set<std::string> ShortMovies(const std::string& folder,
                                  const std::map<std::string, std::vector<std::string>>& pairs) {
  std::set<std::string> movies;
  for (const auto& pair : pairs)
    for (const std::string& movie : pair.second)
      if (IsLivePhotoMovie(folder + movie)) movies.insert(movie);
  return movies;
}

}  // namespace

std::map<std::string, std::vector<std::string>> PairMoviesWithPictures(
    const std::vector<std::string>& names) {
  std::map<std::string, std::string> stills;  // a still picture by its base, upper-cased
  for (const std::string& name : names)
    if (IsPictureName(name) && !IsMovieName(name))
      stills.emplace(UpperCase(BaseOfName(name)), name);
  std::map<std::string, std::vector<std::string>> movies;
  for (const std::string& name : names) {
    if (!IsPictureName(name) || !IsMovieName(name)) continue;
    auto still = stills.find(UpperCase(BaseOfName(name)));
    if (still != stills.end()) movies[still->second].push_back(name);
  }
  return movies;
}

bool IsLivePhotoMovie(const std::string& path) {
  double seconds = MovieSeconds(path);
  return seconds >= 0 && seconds <= LongestLivePhotoSeconds;
}

std::string LivePhotoMovieName(const std::string& movie, const std::string& pictureName) {
  return BaseOfName(pictureName) + movie.substr(BaseOfName(movie).size());
}

std::string ThumbnailName(const std::string& name) { return ThumbnailPrefix + name; }

std::string PictureExtension(const std::string& name) {
  size_t dot = name.rfind('.');
  if (dot == std::string::npos) return "";
  std::string extension = name.substr(dot + 1);
  for (const char* known : PictureExtensions)
    if (SameIgnoringCase(extension, known)) return extension;
  return "";
}

std::string PicturePatterns(const std::string& separator) {
  std::string patterns;
  for (const char* known : PictureExtensions)
    patterns += (patterns.empty() ? "*." : separator + "*.") + std::string(known);
  return patterns;
}

std::vector<std::string> ListPictureNames(const std::string& folder) {
  std::vector<std::string> names, pictures;
  if (!ListFolder(folder, "*.*", names)) return pictures;
  const std::set<std::string> motion = ShortMovies(folder, PairMoviesWithPictures(names));
  for (const std::string& name : names)
    if (IsPictureName(name) && !motion.count(name)) pictures.push_back(name);
  return pictures;
}

std::vector<PictureEntry> EntriesOfNames(const std::vector<std::string>& names) {
  std::vector<PictureEntry> entries;
  entries.reserve(names.size());
  for (const std::string& name : names) entries.push_back(MakePictureEntry(name, ""));
  return entries;
}

void ScanPictureFolder() {
  SetAlbumEntries(EntriesOfNames(ListPictureNames(Workspace.albumFolder)));
}

std::vector<std::string> ListLibraryPictures(const std::string& folder) {
  std::vector<std::string> names, pictures;
  if (ListFolder(folder, "*.*", names))
    for (const std::string& name : names)
      if (name[0] != '.' && PageCanCarry(name)) pictures.push_back(name);
  return pictures;
}
