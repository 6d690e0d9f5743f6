// ui/lists.cpp - the lists of the main window and of Set order, showing what others own.
#include "ui/lists.h"

#include <map>
#include <string>

#include "toolkit/controls.h"
#include "toolkit/toolkit.h"
#include "ui/pictureview.h"
#include "workspace/scan.h"
#include "workspace/style.h"

namespace {

// The name column each list's items are lined up at now.
std::map<int, size_t> ShownColumns;

// The list is narrower than a phone's file name: its tooltip, and what a screen reader reads,
// give the name and the caption whole, the caption's line breaks as lines, each line starting
// as the page shows it, without the blank a break typed at a line's end leaves.
std::string EntryTip(const PictureEntry& entry) {
  if (entry.caption.empty()) return entry.fileName;
  std::string tip = entry.fileName + "\n";
  std::string caption = PageToEditorText(entry.caption);
  for (size_t i = 0; i < caption.size(); i++) {
    if (caption.compare(i, 3, "]\r\n") != 0) {
      tip += caption[i];
      continue;
    }
    tip += '\n';
    for (i += 2; i + 1 < caption.size() && caption[i + 1] == ' ';) i++;
  }
  return tip;
}

void SetEntryItem(int list, int index, const PictureEntry& entry, size_t column) {
  SetItem(list, index, EntryText(entry, column));
  SetItemTip(list, index, EntryTip(entry));
}

}  // namespace

void ShowEntriesIn(int list, const std::vector<PictureEntry>& entries) {
  ClearItems(list);
  size_t column = NameColumn(entries);
  for (size_t i = 0; i < entries.size(); i++) {
    AddItem(list, -1, EntryText(entries[i], column));
    SetItemTip(list, int(i), EntryTip(entries[i]));
  }
  ShownColumns[list] = column;
}

void LineUpEntriesIn(int list, const std::vector<PictureEntry>& entries) {
  if (CountItems(list) != int(entries.size())) {
    ShowEntriesIn(list, entries);
    return;
  }
  size_t column = NameColumn(entries);
  for (size_t i = 0; i < entries.size(); i++) {
    if (ItemText(list, int(i)) != EntryText(entries[i], column))
      SetEntryItem(list, int(i), entries[i], column);
  }
  ShownColumns[list] = column;
}

// A caption typed costs one item, unless the entry's name moves the column for all of them.
void ShowEntryChange(int list, const std::vector<PictureEntry>& entries, int index) {
  size_t column = NameColumn(entries);
  if (index < 0 || size_t(index) >= entries.size() || CountItems(list) != int(entries.size()) ||
      ShownColumns[list] != column) {
    LineUpEntriesIn(list, entries);
    return;
  }
  SetEntryItem(list, index, entries[size_t(index)], column);
}

void InsertEntryIn(int list, const std::vector<PictureEntry>& entries, int index) {
  AddItem(list, index, "");
  LineUpEntriesIn(list, entries);
}

void WatchAlbumInPictureList() {
  WatchAlbumEntries([](EntriesChange change, int index) {
    if (change == EntriesChange::NewList)
      ShowEntriesIn(PictureList, Workspace.entries);
    else if (change == EntriesChange::InPlace)
      LineUpEntriesIn(PictureList, Workspace.entries);
    else
      ShowEntryChange(PictureList, Workspace.entries, index);
  });
  ShowEntriesIn(PictureList, Workspace.entries);
}

void ListBackgroundLibrary() {
  for (const std::string& name : ListLibraryPictures(Workspace.libraryFolder))
    AddItem(BackgroundList, -1, name);
}

void SelectBackgroundPicture() {
  // Tab into the list makes a row current without selecting it: nothing is chosen yet.
  if (ControlState(BackgroundList) < 0) return;
  std::string name = ControlText(BackgroundList);
  ShowLibraryPicture(name);
  SetBackColour(BackgroundColourField, 0);
  SetControlText(BackgroundColourField, "-");
  DescribeBackgroundPicture(name);
}

// The mark and the black behind it say nothing of the picture to one who cannot see the preview.
void DescribeBackgroundPicture(const std::string& name) {
  DescribeValue(BackgroundColourField,
                name.empty() ? "a background picture" : "background picture " + name);
}
