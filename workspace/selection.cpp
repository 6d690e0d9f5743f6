// workspace/selection.cpp - the picture list, the preview and the caption editor kept together.
#include "workspace/selection.h"

#include <string>
#include <vector>

#include "system/files.h"
#include "system/text.h"
#include "toolkit/controls.h"
#include "toolkit/toolkit.h"
#include "workspace/pictureview.h"
#include "workspace/style.h"
#include "workspace/workspace.h"

namespace {

// The entry whose caption is in the editor. The list may have been rebuilt since it was
// shown (Set order, Process), so the position alone is not trusted: the entry must still
// carry the shown picture's file name. -1 when that picture is no longer listed.
int ShownEntryIndex() {
  int at = Workspace.rememberedIndex;
  if (at < 0) return -1;
  if (at < CountItems(PictureList) && EntryAt(PictureList, at).fileName == Workspace.shownFileName)
    return at;
  for (int i = 0, n = CountItems(PictureList); i < n; i++)
    if (EntryAt(PictureList, i).fileName == Workspace.shownFileName) return i;
  return -1;
}

// While the user reads or types, the pictures Down and Up would show next are read ahead.
void PrepareNeighbours() {
  std::vector<std::string> paths;
  for (int at : {Workspace.selectionIndex + 1, Workspace.selectionIndex - 1}) {
    if (at < 0 || at >= CountItems(PictureList)) continue;
    std::string name = EntryAt(PictureList, at).fileName;
    if (IsBareFileName(name)) paths.push_back(Workspace.albumFolder + name);
  }
  PreparePictureFiles(PicturePreview, paths);
}

void StoreEditedCaption() {
  int at = Workspace.rememberedIndex;
  if (at < 0) return;
  PictureEntry entry = EntryAt(PictureList, at);
  entry.caption = TrimBlanks(EditorToPageText(ControlText(CaptionEditor)));
  SetEntry(PictureList, at, entry);
}

}  // namespace

void ShowSelectedEntry() {
  PictureEntry entry = EntryAt(PictureList, Workspace.selectionIndex);
  std::string path = Workspace.albumFolder + entry.fileName;
  // A name such as ".." never becomes a path: it cannot name a picture of the album.
  if (!IsBareFileName(entry.fileName) || !ShowPictureFile(PicturePreview, path)) {
    ShowMessage("Image " + path + " was not found!");
    return;
  }
  SetControlText(CaptionEditor, PageToEditorText(entry.caption));
  Workspace.rememberedIndex = Workspace.selectionIndex;
  Workspace.shownFileName = entry.fileName;
  PrepareNeighbours();
}

// The caption being edited belongs to the picture, not to its old name: once the file has been
// renamed, another picture may take that name.
void FollowRenamedPicture(const std::string& oldName, const std::string& newName) {
  if (Workspace.rememberedIndex >= 0 && Workspace.shownFileName == oldName)
    Workspace.shownFileName = newName;
}

void SelectPictureEntry() {
  int index = ControlState(PictureList);
  // Events without a selection come from list changes the user did not make.
  if (index < 0) return;
  Workspace.rememberedIndex = ShownEntryIndex();
  if (index == Workspace.rememberedIndex) return;
  StoreEditedCaption();
  Workspace.pendingAction.clear();
  Workspace.selectionIndex = index;
  ShowSelectedEntry();
}
