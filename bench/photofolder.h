// bench/photofolder.h - the benchmark's folder of photographs: what a user brings home from a
// trip. Phone and camera JPEGs of 2 to 24 megapixels at quality 85 to 95, with 4:2:0 and
// 4:2:2 chroma and EXIF blocks (some turned by their orientation tag), a few progressive web
// exports, and a few PNGs. Made once and kept, since rendering it takes a while.
//
// Operations:
//   ListPhotos(count)                  the first `count` photographs of the folder (all when 0
//                                      or more than there are), mixed so that any first few
//                                      hold every kind
//   PreparePhotoFolder(folder, photos) makes the folder unless a complete one of these
//                                      photographs is there; false when it cannot
//   CopyPhotos(from, to, photos)       a fresh copy: `to` emptied first
//   DescribePhotos(folder, photos)     one line: how many of each kind, megapixels, megabytes
#pragma once
#include <string>
#include <vector>

struct Photo {
  std::string name;
  int width = 0, height = 0;  // as stored in the file
  int quality = 90;           // libjpeg quality; PNG files have none
  bool progressive = false;
  bool chroma422 = false;  // chroma halved across only, as many cameras write it
  int orientation = 1;     // EXIF orientation: 6 for a picture stored turned
  bool png = false;
};

std::vector<Photo> ListPhotos(size_t count);
bool PreparePhotoFolder(const std::string& folder, const std::vector<Photo>& photos);
bool CopyPhotos(const std::string& from, const std::string& to, const std::vector<Photo>& photos);
std::string DescribePhotos(const std::string& folder, const std::vector<Photo>& photos);
