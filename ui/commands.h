// ui/commands.h - the window's edge: the controls mapped to the settings of the page and of
// Process and back, and the commands that run on them.
//
// Operations:
//   ReadPageSettings()        the page's settings as the controls and the workspace hold them
//   WriteAlbumPage()          Save: the settings read once (after the captions still being
//                             read from the pictures are in), the page and the background copy
//                             written, one message says how it went
//   ReadProcessSettings()     Process's options as the controls hold them, and the preview's
//                             device pixels
//   ProcessPictures()         Process: the run on the album's entries (once the captions
//                             still being read from the pictures are in), each finished picture
//                             shown, counted by its pass in the title and in a progress bar
//                             over the Process button; then the album follows its renamed and
//                             converted pictures, the edited entry is shown again and the
//                             button's description says how the run went
//   ReadStartingPage()        the page the album was started on, read and shown in the window
//   ShowPageContent(page)     what a page holds, set into the controls and the album; what the
//                             page does not set keeps its value
#pragma once

#include "page/reader.h"
#include "page/writer.h"
#include "process/process.h"

PageSettings ReadPageSettings();
void WriteAlbumPage();
ProcessSettings ReadProcessSettings();
void ProcessPictures();
void ReadStartingPage();
void ShowPageContent(const PageContent& page);
