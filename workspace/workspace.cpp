// workspace/workspace.cpp - the workspace record and the album's entries.
#include "workspace/workspace.h"

#include <algorithm>
#include <utility>

#include "system/text.h"

AlbumWorkspace Workspace;

namespace {

// The view of the entries: the main window's picture list, once it is built.
EntriesWatch Watch;

void TellWatch(EntriesChange change, int index = -1) {
  if (Watch) Watch(change, index);
}

}  // namespace

void ResetWorkspace() {
  Workspace = AlbumWorkspace{};
  TellWatch(EntriesChange::NewList);
}

PictureEntry MakePictureEntry(const std::string& name, const std::string& caption) {
  return {name, caption};
}

void SetAlbumEntries(std::vector<PictureEntry> entries, EntriesChange change) {
  Workspace.entries = std::move(entries);
  TellWatch(change);
}

void SetAlbumEntry(int index, const PictureEntry& entry) {
  if (index < 0 || size_t(index) >= Workspace.entries.size()) return;
  Workspace.entries[size_t(index)] = entry;
  TellWatch(EntriesChange::OneEntry, index);
}

// The caption being edited belongs to the picture, not to its old name: once the file has been
// renamed, another picture may take that name.
void FollowShownPicture(const std::string& name, const std::string& newName) {
  if (Workspace.rememberedIndex >= 0 && Workspace.shownFileName == name)
    Workspace.shownFileName = newName;
}

int FindEntry(const std::vector<PictureEntry>& entries, const std::string& name, int hint) {
  if (hint >= 0 && size_t(hint) < entries.size() && entries[size_t(hint)].fileName == name)
    return hint;
  for (size_t i = 0; i < entries.size(); i++)
    if (entries[i].fileName == name) return int(i);
  return -1;
}

void WatchAlbumEntries(EntriesWatch watch) { Watch = std::move(watch); }

size_t NameColumn(const std::vector<PictureEntry>& entries) {
  size_t column = EntryNameWidth;
  for (const PictureEntry& entry : entries) column = std::max(column, TextWidth(entry.fileName));
  return column;
}

std::string EntryText(const PictureEntry& entry, size_t column) {
  return FitText(entry.fileName, column) + entry.caption;
}
