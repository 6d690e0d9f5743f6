// bench/again.h - Process run again on a grown album: a first run over an album of 1,000 of the
// benchmark's photographs ("Reduce to 640 x 480" and thumbnails, the page saved), a second
// with nothing changed and a third with 1% new pictures, each in a process of its own on the
// same folder, against the first; and the new pictures alone in a folder of their own, the
// floor of the third run.
//
// Operations:
//   MeasureAgain(photos, work, runs, self)  makes the album under `work` from the photographs
//                                    in `photos` (made there when missing; both kept for later
//                                    runs), runs `self --quorel-album` through the three runs
//                                    `runs` times on fresh copies, and prints the table "Process
//                                    again": median wall times, their ratios to the first run,
//                                    and the targets (a second run within 0.03x of the first;
//                                    the third within the new pictures alone plus the second)
#pragma once
#include <string>

void MeasureAgain(const std::string& photos, const std::string& work, int runs,
                  const std::string& self);
