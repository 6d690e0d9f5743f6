// bench/measure.h - running a program as a child and measuring what it cost: wall time, CPU
// time (user and system, its own children included) and peak resident memory, the last two
// from wait4.
//
// Linux counts in a child's peak memory what its copy of the parent held before exec, so a
// child forked from a benchmark that has grown (rendered photographs, decoded pictures) would
// carry the benchmark's size. The children are therefore started by a launcher, forked while
// the benchmark is still small, which runs them one at a time on request.
//
// Operations:
//   StartLauncher(), StopLauncher()    the launcher; start it before anything large is held.
//                                      Without it, RunMeasured forks from the caller
//   RunMeasured(command, folder, log)  runs command[0] (looked up in PATH) with the rest as its
//                                      arguments, in `folder`, its output appended to `log`
//   AddStep(total, step)               a job of several programs: times add up, the peak is the
//                                      highest; start from a Cost with ok set
//   MedianCost(runs)                   each figure's median over the runs; failed runs are left out
//   FindProgram(name)                  whether PATH holds it
#pragma once
#include <string>
#include <vector>

struct Cost {
  double wall = 0;  // seconds
  double cpu = 0;   // seconds, user + system
  double peakMiB = 0;
  bool ok = false;  // ran and ended with status 0
};

void StartLauncher();
void StopLauncher();
Cost RunMeasured(const std::vector<std::string>& command, const std::string& folder,
                 const std::string& log);
void AddStep(Cost& total, const Cost& step);
Cost MedianCost(const std::vector<Cost>& runs);
bool FindProgram(const std::string& name);
