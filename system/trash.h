// system/trash.h - the user's Trash as file managers keep it (the freedesktop.org Trash
// specification): the originals of pictures the tool replaces are kept there, with the place
// they came from and the date, so that the file manager's "Restore" puts them back.
//
// Operations:
//   KeepInTrash(path, kept)   puts the file as it is now into the Trash of its file system while
//                             it stays where it is: a hard link, or a copy where the file system
//                             has no hard links. The home Trash ($XDG_DATA_HOME/Trash, else
//                             under $HOME or the password file's home) serves files on its own
//                             file system, $topdir/.Trash/$uid or $topdir/.Trash-$uid those of
//                             any other, never at the system's root. False, with nothing left
//                             in any Trash, when no Trash can take the file.
//   TakeBackFromTrash(kept)   undoes KeepInTrash, for an original that was not replaced after all
//   RemoveTrashLeftovers(folder)  what a kill in KeepInTrash left in the Trash for a file of the
//                             folder: an info file of the tool's own whose file never arrived,
//                             and a copy left under a temporary name; nothing else
//
// The entry's info file is made first and its name reserved with it, so that a kill at any
// moment leaves at worst one more copy in the Trash, never a file lost. The info files the tool
// makes carry a line of its own (file managers pass over it), by which it knows them.
#pragma once
#include <string>

struct TrashedFile {
  std::string infoPath;  // Trash/info/NAME.trashinfo
  std::string filePath;  // Trash/files/NAME
};

bool KeepInTrash(const std::string& path, TrashedFile& kept);
void TakeBackFromTrash(const TrashedFile& kept);
void RemoveTrashLeftovers(const std::string& folder);
