// ui/foldercaptions.h - an album made from a folder starts with the captions its pictures carry
// in their own metadata, read while the window is already in use.
//
// Operations:
//   ReadFolderCaptions()     reads the caption of every entry's picture on a thread of its own,
//                            in album order; each arrives into its entry on the window's thread
//                            (SetAlbumEntry, so the list shows it) unless the entry has a
//                            caption by then or the user has typed one for it in the editor
//   FinishFolderCaptions()   returns once every caption is read and in its entry; the commands
//                            that take the entries as they stand (Save, Process, Set order)
//                            call it first
//   StopFolderCaptions()     the reading ends after the picture it is at; nothing more arrives
//
// A caption from a picture is plain text: it enters its entry as page text (PlainToPageText).
#pragma once

void ReadFolderCaptions();
void FinishFolderCaptions();
void StopFolderCaptions();
