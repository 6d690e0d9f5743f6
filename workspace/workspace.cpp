// workspace/workspace.cpp - the workspace record, and picture entries carried by list items.
#include "workspace/workspace.h"

#include <algorithm>

#include "system/text.h"
#include "toolkit/toolkit.h"

AlbumWorkspace Workspace;

namespace {

std::vector<std::string> FieldsOf(const PictureEntry& entry) {
  return {entry.fileName, entry.caption};
}

size_t NameColumn(const std::vector<PictureEntry>& entries) {
  size_t column = EntryNameWidth;
  for (const PictureEntry& entry : entries) column = std::max(column, TextWidth(entry.fileName));
  return column;
}

// Every item shows its entry at the column the list's longest name needs.
void LineUpEntries(int list) {
  std::vector<PictureEntry> entries = ListedEntries(list);
  size_t column = NameColumn(entries);
  for (size_t i = 0; i < entries.size(); i++) {
    std::string text = EntryText(entries[i], column);
    if (ItemText(list, int(i)) != text) SetItem(list, int(i), text, FieldsOf(entries[i]));
  }
}

}  // namespace

void ResetWorkspace() { Workspace = AlbumWorkspace{}; }

PictureEntry MakePictureEntry(const std::string& name, const std::string& caption) {
  return {name, caption};
}

std::string EntryText(const PictureEntry& entry, size_t column) {
  return FitText(entry.fileName, column) + entry.caption;
}

PictureEntry EntryAt(int list, int index) {
  std::vector<std::string> fields = ItemFields(list, index);
  if (fields.size() != 2) return {};
  return {fields[0], fields[1]};
}

std::vector<PictureEntry> ListedEntries(int list) {
  std::vector<PictureEntry> entries;
  for (int i = 0, n = CountItems(list); i < n; i++) entries.push_back(EntryAt(list, i));
  return entries;
}

void ShowEntries(int list, const std::vector<PictureEntry>& entries) {
  ClearItems(list);
  size_t column = NameColumn(entries);
  for (const PictureEntry& entry : entries)
    AddItem(list, -1, EntryText(entry, column), FieldsOf(entry));
}

// The new entry's text, like every other's, comes from LineUpEntries.
void InsertEntry(int list, int index, const PictureEntry& entry) {
  AddItem(list, index, "", FieldsOf(entry));
  LineUpEntries(list);
}

void SetEntry(int list, int index, const PictureEntry& entry) {
  SetItem(list, index, "", FieldsOf(entry));
  LineUpEntries(list);
}
