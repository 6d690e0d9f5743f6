// bench/windows.h - the interactive moments that need a window, each run in a process of its
// own so that start-up is measured from the beginning: Quorel's window on a folder, the bare
// toolkit window that is its floor, and the toolkit alone making the same controls.
//
// Operations:
//   RunQuorelWindow(folder, clicks)   starts the tool's window on the folder's first picture,
//                                     opens Set order and moves one entry, then clicks through
//                                     the first `clicks` entries; prints the moments
//                                     (steady-clock nanoseconds) and the peak memory (kB)
//   RunBareWindow(width, height, picture, entries)  the same moments of a bare window showing
//                                     the picture and a bare list window of `entries` items
//   DescribeQuorelWindow(folder, file)  writes the controls of the window started on the
//                                     folder (kind, box, text, font, list entries) to the file
//   RunControlsWindow(file)           the toolkit alone makes those controls in a window of the
//                                     same size; prints the moment it is mapped
//   WindowMoment                      what each prints, read back by the parent
#pragma once
#include <string>

struct WindowMoment {
  long long mapped = 0, shown = 0;  // steady-clock nanoseconds
  long long captioned = 0;          // every picture's own caption read and in its entry
  double orderMs = 0;               // opening Set order (or the bare list) and moving one entry
  long peakKb = 0;
};

int RunQuorelWindow(const std::string& folder, int clicks);
int DescribeQuorelWindow(const std::string& folder, const std::string& file);
int RunControlsWindow(const std::string& file);
int RunBareWindow(int width, int height, const std::string& picture, int entries);
void PrintMoment(const WindowMoment& m);
bool ReadMoment(const std::string& line, WindowMoment& m);
