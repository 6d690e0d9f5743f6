// ui/lists.cpp - the lists of the main window and of Set order, showing what others own.
#include "ui/lists.h"

#include <map>
#include <string>

#include "toolkit/controls.h"
#include "toolkit/toolkit.h"
#include "ui/pictureview.h"
#include "workspace/scan.h"

namespace {

// The name column each list's items are lined up at now.
std::map<int, size_t> ShownColumns;

}  // namespace

void ShowEntriesIn(int list, const std::vector<PictureEntry>& entries) {
  ClearItems(list);
  size_t column = NameColumn(entries);
  for (const PictureEntry& entry : entries) AddItem(list, -1, EntryText(entry, column));
  ShownColumns[list] = column;
}

void LineUpEntriesIn(int list, const std::vector<PictureEntry>& entries) {
  if (CountItems(list) != int(entries.size())) {
    ShowEntriesIn(list, entries);
    return;
  }
  size_t column = NameColumn(entries);
  for (size_t i = 0; i < entries.size(); i++) {
    std::string text = EntryText(entries[i], column);
    if (ItemText(list, int(i)) != text) SetItem(list, int(i), text);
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
  SetItem(list, index, EntryText(entries[size_t(index)], column));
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
  ShowLibraryPicture(ControlText(BackgroundList));
  SetBackColour(BackgroundColourField, 0);
  SetControlText(BackgroundColourField, "-");
}
