// ui/lists.h - the main window's lists as views: the picture list and the set-order list show
// entries that others own, the background list shows the library.
//
// Operations:
//   ShowEntriesIn(list, entries)        the list shows one item per entry, afresh, nothing
//                                       selected; each text made by EntryText at the column
//                                       the entries need; each item's tooltip and accessible
//                                       text the name and the caption whole (so in every
//                                       operation below)
//   LineUpEntriesIn(list, entries)      the same entries in the same order, some renamed: only
//                                       the items whose text is no longer the entry's are set,
//                                       the selection kept
//   ShowEntryChange(list, entries, index)  entry `index` changed: its item, or every item whose
//                                       text its name's width moved
//   InsertEntryIn(list, entries, index)  entry `index` is new: an item for it there, the others
//                                       lined up, the selection kept
//   WatchAlbumInPictureList()           the picture list shows the album's entries from now on
//   ListBackgroundLibrary()             fills the background list from the library folder
//   SelectBackgroundPicture()           shows the chosen background and marks the colour
//                                       field "-"; nothing while no row is selected
//   DescribeBackgroundPicture(name)     the colour field marked "-" reads to a screen reader as
//                                       the background picture of that name (none: a picture)
#pragma once
#include <string>
#include <vector>

#include "workspace/workspace.h"

void ShowEntriesIn(int list, const std::vector<PictureEntry>& entries);
void LineUpEntriesIn(int list, const std::vector<PictureEntry>& entries);
void ShowEntryChange(int list, const std::vector<PictureEntry>& entries, int index);
void InsertEntryIn(int list, const std::vector<PictureEntry>& entries, int index);
void WatchAlbumInPictureList();
void ListBackgroundLibrary();
void SelectBackgroundPicture();
void DescribeBackgroundPicture(const std::string& name);
