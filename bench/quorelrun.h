// bench/quorelrun.h - Quorel itself doing the benchmark's job, in the calling process: the
// main window built as start-up builds it, on Qt's offscreen platform, pointed at a folder,
// its Process controls set, then Process run as its button runs it.
//
// Operations:
//   RunQuorelProcess(folder, album)   thumbnails at the start-up options; with `album`,
//                                     "Reduce to 640 x 480" first and the album page saved
//                                     after, as a user makes a whole album. The exit status:
//                                     0 when the folder listed pictures
#pragma once
#include <string>

int RunQuorelProcess(const std::string& folder, bool album);
