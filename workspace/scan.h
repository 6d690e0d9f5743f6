// workspace/scan.h - the picture folder and the background library listed.
//
// Operations:
//   ListPictureNames(folder)   the names of the folder's pictures that the scan lists, in the
//                              list's order; it reads the file system alone, on any thread
//   EntriesOfNames(names)      an entry for each name, no captions
//   ScanPictureFolder()        the album's entries listed afresh from the album folder, no
//                              captions
//   ListLibraryPictures(folder)  the names of the background library's pictures, in order
//   ThumbnailName(name)        the thumbnail's name: the prefix, then the picture's name
//   PictureExtension(name)     the text after the name's last "." as it stands, when it is the
//                              extension of a picture the scan lists (any letter case); ""
//                              otherwise
//   PicturePatterns(separator)  those extensions as wildcards ("*.jpg"), the separator between
//                              each two, for a file chooser's filter
#pragma once
#include <string>
#include <vector>

#include "workspace/workspace.h"

constexpr char ThumbnailPrefix = '1';

std::vector<std::string> ListPictureNames(const std::string& folder);
std::vector<PictureEntry> EntriesOfNames(const std::vector<std::string>& names);
void ScanPictureFolder();
std::vector<std::string> ListLibraryPictures(const std::string& folder);
std::string ThumbnailName(const std::string& name);
std::string PictureExtension(const std::string& name);
std::string PicturePatterns(const std::string& separator);
