// process/originals.cpp - replacing and converting pictures with their originals in the Trash.
#include "process/originals.h"

#include "process/process.h"
#include "system/files.h"
#include "system/text.h"
#include "system/trash.h"

RewriteFault ReplacePicture(const PictureRef& picture, const std::string& path) {
  if (IsReadOnlyFile(path)) return RewriteFault::ReadOnly;
  TrashedFile kept;
  // A hard link into the Trash, then the rename of the whole new file over the original.
  if (!KeepInTrash(path, kept)) return RewriteFault::NotTrashed;
  if (WritePictureJpeg(picture, path, ProcessJpegQuality) == PictureFault::None)
    return RewriteFault::None;
  TakeBackFromTrash(kept);
  return RewriteFault::NotWritten;
}

RewriteFault ConvertPicture(const PictureRef& picture, const std::string& from,
                            const std::string& to) {
  // Taking a read-only picture away would pass over its mark as surely as replacing it.
  if (IsReadOnlyFile(from)) return RewriteFault::ReadOnly;
  TrashedFile kept;
  if (!KeepInTrash(from, kept)) return RewriteFault::NotTrashed;
  if (WritePictureJpeg(picture, to, ProcessJpegQuality, ExistingFile::Keep) != PictureFault::None) {
    TakeBackFromTrash(kept);
    return RewriteFault::NotWritten;
  }
  if (DeleteFile(from)) return RewriteFault::None;
  DeleteFile(to);
  TakeBackFromTrash(kept);
  return RewriteFault::NotRemoved;
}

bool KeepsItsName(const std::string& name) {
  size_t dot = name.rfind('.');
  if (dot == std::string::npos) return false;
  std::string extension = UpperCase(name.substr(dot + 1));
  for (const char* kept : {"JPG", "JPEG", "JPE", "JFIF", "PNG", "BMP", "GIF"})
    if (extension == kept) return true;
  return false;
}

std::string ConvertedName(const std::string& name, const std::set<std::string>& taken) {
  size_t dot = name.rfind('.');
  std::string base = dot == std::string::npos ? name : name.substr(0, dot);
  std::string candidate = base + ".jpg";
  for (int n = 2; taken.count(UpperCase(candidate)); ++n)
    candidate = base + "-" + std::to_string(n) + ".jpg";
  return candidate;
}
