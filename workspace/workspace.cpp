// workspace/workspace.cpp - the workspace record, and the picture entries a list shows.
#include "workspace/workspace.h"

#include <algorithm>
#include <map>

#include "system/text.h"
#include "toolkit/toolkit.h"

AlbumWorkspace Workspace;

namespace {

// The entries of each list, index for index with its items. A list emptied elsewhere, or gone
// with its window, shows none.
std::map<int, std::vector<PictureEntry>> listedEntries;

std::vector<PictureEntry>& EntriesOf(int list) {
  std::vector<PictureEntry>& entries = listedEntries[list];
  if (CountItems(list) == 0) entries.clear();
  return entries;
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
    if (ItemText(list, int(i)) != text) SetItem(list, int(i), text);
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
  const std::vector<PictureEntry>& entries = EntriesOf(list);
  if (index < 0 || index >= CountItems(list) || size_t(index) >= entries.size()) return {};
  return entries[index];
}

std::vector<PictureEntry> ListedEntries(int list) {
  std::vector<PictureEntry> entries;
  for (int i = 0, n = CountItems(list); i < n; i++) entries.push_back(EntryAt(list, i));
  return entries;
}

void ShowEntries(int list, const std::vector<PictureEntry>& entries) {
  ClearItems(list);
  size_t column = NameColumn(entries);
  for (const PictureEntry& entry : entries) AddItem(list, -1, EntryText(entry, column));
  EntriesOf(list) = entries;
}

// The new entry's text, like every other's, comes from LineUpEntries.
void InsertEntry(int list, int index, const PictureEntry& entry) {
  std::vector<PictureEntry>& entries = EntriesOf(list);
  int count = CountItems(list);
  if (index < 0 || index > count) index = count;
  AddItem(list, index, "");
  if (CountItems(list) > count)
    entries.insert(entries.begin() + std::min(size_t(index), entries.size()), entry);
  LineUpEntries(list);
}

void SetEntry(int list, int index, const PictureEntry& entry) {
  std::vector<PictureEntry>& entries = EntriesOf(list);
  if (index >= 0 && index < CountItems(list) && size_t(index) < entries.size())
    entries[index] = entry;
  LineUpEntries(list);
}

void RemoveEntry(int list, int index) {
  std::vector<PictureEntry>& entries = EntriesOf(list);
  if (index < 0 || index >= CountItems(list)) return;
  RemoveItem(list, index);
  if (size_t(index) < entries.size()) entries.erase(entries.begin() + index);
}
