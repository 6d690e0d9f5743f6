// ui/selection.cpp - the picture list, the preview and the caption editor kept together.
#include "ui/selection.h"

#include <string>
#include <vector>

#include "system/files.h"
#include "system/text.h"
#include "toolkit/controls.h"
#include "toolkit/toolkit.h"
#include "ui/pictureview.h"
#include "workspace/style.h"
#include "workspace/workspace.h"

namespace {

// The entry whose caption is in the editor. The list may have been rebuilt since it was
// shown (Set order, Process), so the position alone is not trusted: the entry must still
// carry the shown picture's file name. -1 when that picture is no longer listed.
int ShownEntryIndex() {
  if (Workspace.rememberedIndex < 0) return -1;
  return FindEntry(Workspace.entries, Workspace.shownFileName, Workspace.rememberedIndex);
}

// The entry at a position of the album; an empty one out of range.
PictureEntry AlbumEntry(int index) {
  if (index < 0 || size_t(index) >= Workspace.entries.size()) return {};
  return Workspace.entries[size_t(index)];
}

// While the user reads or types, the pictures Down and Up would show next are read ahead.
void PrepareNeighbours() {
  std::vector<std::string> paths;
  for (int at : {Workspace.selectionIndex + 1, Workspace.selectionIndex - 1}) {
    if (at < 0 || size_t(at) >= Workspace.entries.size()) continue;
    const std::string& name = Workspace.entries[size_t(at)].fileName;
    if (IsBareFileName(name)) paths.push_back(Workspace.albumFolder + name);
  }
  PreparePictureFiles(PicturePreview, paths);
}

void StoreEditedCaption() {
  int at = Workspace.rememberedIndex;
  if (at < 0) return;
  PictureEntry entry = AlbumEntry(at);
  entry.caption = TrimBlanks(EditorToPageText(ControlText(CaptionEditor)));
  SetAlbumEntry(at, entry);
}

}  // namespace

void ShowSelectedEntry() {
  PictureEntry entry = AlbumEntry(Workspace.selectionIndex);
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

// The list, the preview and the editor must name one picture again, or a caption typed for
// the picture on the screen would be stored on another. The editor's text is kept: it is the
// caption being typed for that entry, not yet stored.
void ShowEditedEntryAgain() {
  int at = ShownEntryIndex();
  Workspace.rememberedIndex = at;
  Workspace.selectionIndex = at;
  SetControlState(PictureList, at);
  if (at < 0) {
    Workspace.shownFileName.clear();
    SetControlText(CaptionEditor, "");
    ShowPicture(PicturePreview, nullptr);
    return;
  }
  // A picture gone from its file since shows nothing rather than another picture.
  if (!ShowPictureFile(PicturePreview, Workspace.albumFolder + Workspace.shownFileName))
    ShowPicture(PicturePreview, nullptr);
  PrepareNeighbours();
}
