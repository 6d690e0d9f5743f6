// process/process.h - the Process command: rename, reduce and thumbnail passes over the
// pictures of the album folder, in place.
//
// Operations:
//   ProcessPictures()                 the Process button: the passes the controls ask for, and
//                                     pictures in formats web browsers cannot show rewritten as
//                                     JPEG whatever the reduce option
//   PictureAtHeight(folder, name, target)  a picture of the folder scaled to the target height
//                                     as the passes scale it; null when it cannot be
//   ScaledSize(width, height, target) the size PictureAtHeight gives a picture of that size
//   RenameNumber(counter)             the three characters a new name carries
//   NumberedName(prefix, counter, name)  the new name of a picture on renaming
#pragma once
#include <string>

#include "imaging/picture.h"

constexpr int ThumbnailHeight = 160;
constexpr int ProcessJpegQuality = 9;

struct PictureSize {
  int width = 0;
  int height = 0;
};

void ProcessPictures();
PictureRef PictureAtHeight(const std::string& folder, const std::string& name, int target);
PictureSize ScaledSize(int width, int height, int target);
std::string RenameNumber(int counter);
std::string NumberedName(const std::string& prefix, int counter, const std::string& name);
