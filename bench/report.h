// bench/report.h - the benchmark's one table: every program's wall time, CPU time and peak
// memory per job, Quorel's figures over each other program's, and the targets Quorel is held
// to, each met or missed.
//
// Operations:
//   PrintReport(out, heading, rows, quality)   the table; figures are medians
#pragma once
#include <cstdio>
#include <string>
#include <vector>

#include "bench/measure.h"
#include "bench/quality.h"

struct Row {
  std::string key;      // what the targets look rows up by: "quorel thumbnails", ...
  std::string job;      // the group the row is printed in
  std::string program;  // as the table names it
  bool quorel = false;  // the row a job's other rows are compared with
  std::string missing;  // why it did not run: not installed, failed
  Cost cost;
};

void PrintReport(FILE* out, const std::string& heading, const std::vector<Row>& rows,
                 const ThumbnailQuality& quality);
