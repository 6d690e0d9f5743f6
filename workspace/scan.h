// workspace/scan.h - the picture folder and the background library listed into the window.
//
// Operations:
//   ListPictureNames(folder)   the names of the folder's pictures that the scan lists, in the
//                              list's order; it reads the file system alone, on any thread
//   ShowPictureNames(names)    refills the picture list with those names, no captions
//   ScanPictureFolder()        refills the picture list from the album folder, no captions
//   ListBackgroundLibrary()    fills the background list from the library folder
//   SelectBackgroundPicture()  shows the chosen background and marks the colour field "-"
//   ThumbnailName(name)        the thumbnail's name: the prefix, then the picture's name
//   PictureExtension(name)     the text after the name's last "." as it stands, when it is the
//                              extension of a picture the scan lists (any letter case); ""
//                              otherwise
//   PicturePatterns(separator)  those extensions as wildcards ("*.jpg"), the separator between
#pragma once
#include <string>
#include <vector>

constexpr char ThumbnailPrefix = '1';

std::vector<std::string> ListPictureNames(const std::string& folder);
void ShowPictureNames(const std::vector<std::string>& names);
void ScanPictureFolder();
void ListBackgroundLibrary();
void SelectBackgroundPicture();
std::string ThumbnailName(const std::string& name);
std::string PictureExtension(const std::string& name);
std::string PicturePatterns(const std::string& separator);
