// workspace/scan.h - the picture folder and the background library listed.
//
// Operations:
//   ListPictureNames(folder)   the names of the folder's pictures and videos that the scan
//                              lists, in the list's order, without the movies of Live Photos;
//                              it reads the file system alone, on any thread
//   PairMoviesWithPictures(names)  the movies among the names that may be the motion of a
//                              still picture among them: those whose name but for its
//                              extension is the picture's (any letter case); by the picture's
//                              name. Names alone: no file is read, so a long video is paired
//                              too (the scan lists a movie of more than about 4 s)
//   IsLivePhotoMovie(path)     whether the movie at path is short enough to be a Live Photo's
//                              motion (about 4 s at most); reads the movie's running time
//   LivePhotoMovieName(movie, pictureName)  the movie's name to go with the picture's new one:
//                              the picture's base, the movie's extension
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
#include <map>
#include <string>
#include <vector>

#include "workspace/workspace.h"

constexpr char ThumbnailPrefix = '1';

std::vector<std::string> ListPictureNames(const std::string& folder);
std::map<std::string, std::vector<std::string>> PairMoviesWithPictures(
    const std::vector<std::string>& names);
bool IsLivePhotoMovie(const std::string& path);
std::string LivePhotoMovieName(const std::string& movie, const std::string& pictureName);
std::vector<PictureEntry> EntriesOfNames(const std::vector<std::string>& names);
void ScanPictureFolder();
std::vector<std::string> ListLibraryPictures(const std::string& folder);
std::string ThumbnailName(const std::string& name);
std::string PictureExtension(const std::string& name);
std::string PicturePatterns(const std::string& separator);
