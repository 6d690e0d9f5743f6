// process/originals.h - pictures that Process replaces or converts, their originals kept in the
// user's Trash, where the file manager can restore them.
//
// Operations:
//   ReplacePicture(picture, path)      writes the picture as JPEG over the file, once its
//                                      original is in the Trash
//   ConvertPicture(picture, from, to)  writes the picture as JPEG under a new name, never
//                                      replacing a file, and moves the original to the Trash
//   (both: RewriteFault::None when done; else why not, with the album folder and the Trash as
//   they were)
//   KeepsItsName(name)                 a name that still fits a picture rewritten as JPEG: one
//                                      ending in .jpg, .jpeg, .jpe, .jfif, .png, .bmp or .gif
//   ConvertedName(name, taken)         base + ".jpg", else base + "-2.jpg", "-3.jpg"...: the first
//                                      that `taken` (names upper-cased) does not hold
//
// At every moment the album folder holds the original or its whole replacement: a kill leaves
// at worst one more copy, in the Trash or beside the converted picture.
#pragma once
#include <set>
#include <string>

#include "imaging/picture.h"

enum class [[nodiscard]] RewriteFault{
    None,
    ReadOnly,    // the user made the picture read-only: it is neither replaced nor converted
    NotTrashed,  // no Trash could take the original
    NotWritten,  // the new JPEG could not be written
    NotRemoved,  // the converted original could not be taken away
};

RewriteFault ReplacePicture(const PictureRef& picture, const std::string& path);
RewriteFault ConvertPicture(const PictureRef& picture, const std::string& from,
                            const std::string& to);
bool KeepsItsName(const std::string& name);
std::string ConvertedName(const std::string& name, const std::set<std::string>& taken);
