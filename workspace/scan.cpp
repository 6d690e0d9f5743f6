// workspace/scan.cpp - the picture folder and the background library listed.
#include "workspace/scan.h"

#include <vector>

#include "system/files.h"
#include "system/text.h"
#include "workspace/workspace.h"

namespace {

// What cameras, phones, scanners and the web name their pictures.
const char* const PictureExtensions[] = {"jpg",  "jpeg", "jpe",  "jfif", "png", "bmp", "webp",
                                         "avif", "heic", "heif", "hif",  "tif", "tiff"};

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

}  // namespace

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
  if (ListFolder(folder, "*.*", names))
    for (const std::string& name : names)
      if (IsPictureName(name)) pictures.push_back(name);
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
