// bench/conversion.h - how Process's cost per picture holds as an album grows: Quorel run on
// folders of 500 and of 6,000 small TIFF pictures, which Process converts to JPEG and
// thumbnails, the CPU time per picture of each compared. An album whose bookkeeping grew with
// the square of its size would pay more per picture in the larger folder.
//
// Operations:
//   MeasureConversion(work, runs, self)  makes the folders under `work` (kept for later runs),
//                                        runs `self --quorel-thumbnails` on a fresh copy of
//                                        each `runs` times, and prints one line: each folder's
//                                        median CPU time per picture, their ratio and whether
//                                        it keeps within 1.3x
#pragma once
#include <string>

void MeasureConversion(const std::string& work, int runs, const std::string& self);
