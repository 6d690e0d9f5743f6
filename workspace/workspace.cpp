#include "workspace/workspace.h"

#include <algorithm>

#include "system/text.h"

AlbumWorkspace Workspace;

void ResetWorkspace() { Workspace = AlbumWorkspace{}; }

// Names and captions are told apart by the column where the name column ends.
std::string EntryFileName(const std::string& entry) {
  return TrimBlanks(entry.substr(0, ColumnOffset(entry, Workspace.nameColumnWidth)));
}

std::string EntryCaption(const std::string& entry) {
  return TrimBlanks(entry.substr(ColumnOffset(entry, Workspace.nameColumnWidth)));
}

std::string MakePictureEntry(const std::string& name, const std::string& caption) {
  return FitText(name, Workspace.nameColumnWidth) + caption;
}

void FitNameColumn(const std::vector<std::string>& names) {
  Workspace.nameColumnWidth = EntryNameWidth;
  for (const std::string& name : names)
    Workspace.nameColumnWidth = std::max(Workspace.nameColumnWidth, TextWidth(name));
}
