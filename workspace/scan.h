// workspace/scan.h - the picture folder and the background library listed into the window.
//
// Operations:
//   ScanPictureFolder()        refills the picture list from the album folder: each name
//                              padded to 30 characters, or to the name column when wider
//   ListBackgroundLibrary()    fills the background list from the library folder
//   SelectBackgroundPicture()  shows the chosen background and marks the colour field "-"
//   ThumbnailName(name)        the thumbnail's name: the prefix, then the picture's name
#pragma once
#include <string>

constexpr char ThumbnailPrefix = '1';
constexpr size_t ScannedEntryWidth = 30;

void ScanPictureFolder();
void ListBackgroundLibrary();
void SelectBackgroundPicture();
std::string ThumbnailName(const std::string& name);
