// bench/windows.h - the interactive moments that need a window, each run in a process of its
// own so that start-up is measured from the beginning: Quorel's window on a folder, and the
// bare toolkit window that is its floor.
//
// Operations:
//   RunQuorelWindow(folder, clicks)   starts the tool's window on the folder's first picture,
//                                     opens Set order and moves one entry, then clicks through
//                                     the first `clicks` entries; prints the moments
//                                     (steady-clock nanoseconds) and the peak memory (kB)
//   RunBareWindow(width, height, picture, entries)  the same moments of a bare window showing
//                                     the picture and a bare list window of `entries` items
//   WindowMoment                      what either prints, read back by the parent
#pragma once
#include <string>

struct WindowMoment {
  long long mapped = 0, shown = 0;  // steady-clock nanoseconds
  double orderMs = 0;               // opening Set order (or the bare list) and moving one entry
  long peakKb = 0;
};

int RunQuorelWindow(const std::string& folder, int clicks);
int RunBareWindow(int width, int height, const std::string& picture, int entries);
void PrintMoment(const WindowMoment& m);
bool ReadMoment(const std::string& line, WindowMoment& m);
