#include "workspace/workspace.h"

#include "system/text.h"

AlbumWorkspace Workspace;

void ResetWorkspace() { Workspace = AlbumWorkspace{}; }

std::string EntryFileName(const std::string& entry) {
  return TrimBlanks(entry.substr(0, EntryNameWidth));
}

std::string EntryCaption(const std::string& entry) {
  if (entry.size() <= EntryNameWidth) return "";
  return TrimBlanks(entry.substr(EntryNameWidth));
}

std::string MakePictureEntry(const std::string& name, const std::string& caption) {
  return FitText(name, EntryNameWidth) + caption;
}
