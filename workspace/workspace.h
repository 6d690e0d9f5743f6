// workspace/workspace.h - the album workspace record and the picture entries of a list.
//
// Operations:
//   ResetWorkspace()                  a fresh, empty record
//   MakePictureEntry(name, caption)   the entry of a picture: its file name and its caption
//   EntryAt(list, index)              the entry an item of a list view shows; empty out of range
//   ListedEntries(list)               every entry of a list view, in list order
//   ShowEntries(list, entries)        fills the list view with the entries
//   InsertEntry(list, index, entry)   one more entry at the index (-1: at the end)
//   SetEntry(list, index, entry)      the item at the index shows the entry instead
//   RemoveEntry(list, index)          the entry and its item taken out of the list
//   EntryText(entry, column)          the text an item shows: the name padded to the column,
//                                     then the caption
//
// The entries of the picture list (and of the set-order list) are kept beside its items; the
// text an item shows is made from the entry by EntryText alone. The name column is 20 characters
// wide, or as wide as the longest name in the list when that is longer, so that every name
// shows whole and the captions still line up.
#pragma once
#include <string>
#include <vector>

constexpr size_t EntryNameWidth = 20;  // the narrowest name column

struct AlbumWorkspace {
  std::string albumFolder;  // ends with its separator
  std::string startingFileName;
  std::string startingExtension;
  std::string libraryFolder = "./Quorel/";
  int selectionIndex = -1;
  int rememberedIndex = -1;   // -1: nothing shown yet
  std::string shownFileName;  // file name of the entry at the remembered index
  std::string pendingAction;  // letter naming what OK of the open secondary window applies
  std::string backgroundCopyPath;
};

// A picture of the album: its file name as it is on disk, and its caption in page form
// ("<BR>" for line breaks), blanks trimmed.
struct PictureEntry {
  std::string fileName;
  std::string caption;
  bool operator==(const PictureEntry& other) const {
    return fileName == other.fileName && caption == other.caption;
  }
};

extern AlbumWorkspace Workspace;

void ResetWorkspace();
PictureEntry MakePictureEntry(const std::string& name, const std::string& caption);
PictureEntry EntryAt(int list, int index);
std::vector<PictureEntry> ListedEntries(int list);
void ShowEntries(int list, const std::vector<PictureEntry>& entries);
void InsertEntry(int list, int index, const PictureEntry& entry);
void SetEntry(int list, int index, const PictureEntry& entry);
void RemoveEntry(int list, int index);
std::string EntryText(const PictureEntry& entry, size_t column);
