// workspace/workspace.h - the album workspace record and picture entries.
//
// Operations:
//   ResetWorkspace()               a fresh, empty record
//   EntryFileName(entry)           columns 1 to 20, blanks trimmed
//   EntryCaption(entry)            what follows column 20, blanks trimmed
//   MakePictureEntry(name, cap)    name cut or padded to 20 columns, then the caption
#pragma once
#include <string>

struct AlbumWorkspace {
  std::string albumFolder;          // ends with its separator
  std::string startingFileName;
  std::string startingExtension;
  std::string libraryFolder = "./Quorel/";
  int selectionIndex = -1;
  int rememberedIndex = -1;         // -1: nothing shown yet
  std::string shownFileName;        // file name of the entry at the remembered index
  std::string pendingAction;        // letter naming what OK of the open secondary window applies
  std::string backgroundCopyPath;
};

extern AlbumWorkspace Workspace;

constexpr int EntryNameWidth = 20;

void ResetWorkspace();
std::string EntryFileName(const std::string& entry);
std::string EntryCaption(const std::string& entry);
std::string MakePictureEntry(const std::string& name, const std::string& caption);
