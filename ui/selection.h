// ui/selection.h - the picture list, the picture preview and the caption editor together.
//
// Operations:
//   ShowSelectedEntry()    shows the picture and caption of the entry at the selection index
//   SelectPictureEntry()   stores the edited caption into the entry shown, then shows the new one
//   ShowEditedEntryAgain() after a command that rebuilt the list and drew in the preview
//                          (Process): the entry whose caption is in the editor is selected and
//                          its picture shown again; with none, nothing is selected or shown
#pragma once

void ShowSelectedEntry();
void SelectPictureEntry();
void ShowEditedEntryAgain();
