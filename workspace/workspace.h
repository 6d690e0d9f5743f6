// workspace/workspace.h - the album workspace record and picture entries.
//
// Operations:
//   ResetWorkspace()               a fresh, empty record
//   EntryFileName(entry)           the name column, blanks trimmed
//   EntryCaption(entry)            what follows the name column, blanks trimmed
//   MakePictureEntry(name, cap)    name cut or padded to the name column, then the caption
//   FitNameColumn(names)           the name column as wide as the longest of the names to list
//
// The name column is 20 characters wide, or as wide as the longest name in the picture list
// when that is longer, so that every name stays whole and the captions still line up.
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
  size_t nameColumnWidth = EntryNameWidth;  // characters; set whenever the picture list is filled
};

extern AlbumWorkspace Workspace;

void ResetWorkspace();
std::string EntryFileName(const std::string& entry);
std::string EntryCaption(const std::string& entry);
std::string MakePictureEntry(const std::string& name, const std::string& caption);
void FitNameColumn(const std::vector<std::string>& names);
