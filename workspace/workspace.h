// workspace/workspace.h - the album workspace record, which owns the album's picture entries.
//
// Operations:
//   ResetWorkspace()                  a fresh, empty record, the entries' watcher kept
//   MakePictureEntry(name, caption)   the entry of a picture: its file name and its caption
//   SetAlbumEntries(entries, change)  the album's entries replaced: a new list, or the same
//                                     pictures in the same order under names that may have
//                                     changed (InPlace); the watcher told once
//   SetAlbumEntry(index, entry)       one entry replaced; out of range, nothing
//   FollowShownPicture(name, newName) the picture whose caption is being edited was renamed
//   FindEntry(entries, name, hint)    the index of the entry of that file name, looked for at
//                                     the hint first (where it stood before); -1 when absent
//   WatchAlbumEntries(watch)          watch(change, index) after every change; index is the
//                                     entry's for OneEntry
//   NameColumn(entries)               where the captions start: 20 characters, or the longest
//                                     name's width when that is wider
//   EntryText(entry, column)          the text a list shows: the name padded to the column,
//                                     then the caption
//
// The entries are the album: the picture list and the set-order list only show them, and
// nothing reads an entry back out of a list. Every change goes through the operations above,
// so that the view hears of it.
#pragma once
#include <functional>
#include <string>
#include <vector>

constexpr size_t EntryNameWidth = 20;  // the narrowest name column

// A picture of the album: its file name as it is on disk, and its caption in page form
// ("<BR>" for line breaks), blanks trimmed.
struct PictureEntry {
  std::string fileName;
  std::string caption;
  bool operator==(const PictureEntry& other) const {
    return fileName == other.fileName && caption == other.caption;
  }
};

struct AlbumWorkspace {
  std::string albumFolder;  // ends with its separator
  std::string startingFileName;
  std::string startingExtension;
  std::string libraryFolder = "./Quorel/";
  std::vector<PictureEntry> entries;  // the album's pictures, in album order
  int selectionIndex = -1;
  int rememberedIndex = -1;   // -1: nothing shown yet
  std::string shownFileName;  // file name of the entry at the remembered index
  std::string pendingAction;  // letter naming what OK of the open secondary window applies
  std::string backgroundCopyPath;
};

extern AlbumWorkspace Workspace;

enum class EntriesChange { OneEntry, InPlace, NewList };
using EntriesWatch = std::function<void(EntriesChange change, int index)>;

void ResetWorkspace();
PictureEntry MakePictureEntry(const std::string& name, const std::string& caption);
void SetAlbumEntries(std::vector<PictureEntry> entries,
                     EntriesChange change = EntriesChange::NewList);
void SetAlbumEntry(int index, const PictureEntry& entry);
void FollowShownPicture(const std::string& name, const std::string& newName);
int FindEntry(const std::vector<PictureEntry>& entries, const std::string& name, int hint = -1);
void WatchAlbumEntries(EntriesWatch watch);
size_t NameColumn(const std::vector<PictureEntry>& entries);
std::string EntryText(const PictureEntry& entry, size_t column);
