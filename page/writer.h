// page/writer.h - writing the album page from the main window's settings.
//
// Operations:
//   WriteAlbumPage()       Save: the page, the background copy and one message
//   ResetCaptionSlots()    the slots as the tool starts with them (empty)
//
// The page doubles as the album's only store of settings: marker comments carry the layout,
// the picture order and the captions back to the page reader.
#pragma once

void WriteAlbumPage();
void ResetCaptionSlots();
