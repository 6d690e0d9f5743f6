// bench/report.cpp - the table, in plain text for a terminal and for pasting into notes.
#include "bench/report.h"

namespace {

// Returns the first row with this key that actually ran. A row with a non-empty `missing` reason
// is passed over, so a target whose row failed gets nullptr and prints as not measured.
const Row* FindRow(const std::vector<Row>& rows, const std::string& key) {
  for (const Row& r : rows)
    if (r.key == key && r.missing.empty()) return &r;
  return nullptr;
}

// The job's Quorel row that ran, or nullptr. When it is nullptr, PrintRow prints no ratio columns
// for that job.
const Row* QuorelRow(const std::vector<Row>& rows, const std::string& job) {
  for (const Row& r : rows)
    if (r.job == job && r.quorel && r.missing.empty()) return &r;
  return nullptr;
}

// A denominator of zero or less prints "-" instead of dividing. For example, Quorel's 1.2 s over
// another program's 2.0 s prints 0.60.
void PrintRatio(FILE* out, double quorel, double other) {
  if (other > 0)
    std::fprintf(out, " %7.2f", quorel / other);
  else
    std::fprintf(out, " %7s", "-");
}

// `firstOfJob` blanks the job column on a job's later rows, so each job's name shows once per
// group. A row that did not run prints its reason in place of figures.
void PrintRow(FILE* out, const Row& r, const Row* quorel, bool firstOfJob) {
  std::fprintf(out, "%-26s %-34s", firstOfJob ? r.job.c_str() : "", r.program.c_str());
  if (!r.missing.empty()) {
    std::fprintf(out, " %s\n", r.missing.c_str());
    return;
  }
  std::fprintf(out, " %7.2f %7.2f %8.0f", r.cost.wall, r.cost.cpu, r.cost.peakMiB);
  // The Quorel row gets no ratio columns, since it would only be divided by itself.
  if (quorel && !r.quorel) {
    std::fprintf(out, "  ");
    PrintRatio(out, quorel->cost.wall, r.cost.wall);
    PrintRatio(out, quorel->cost.cpu, r.cost.cpu);
    PrintRatio(out, quorel->cost.peakMiB, r.cost.peakMiB);
  }
  std::fprintf(out, "\n");
}

void PrintVerdict(FILE* out, const std::string& what, double value, const char* sense, double goal,
                  bool met) {
  std::fprintf(out, "%-70s %7.2f   %s %5.2f   %s\n", what.c_str(), value, sense, goal,
               met ? "met" : "MISSED");
}

// One target: Quorel's figure over the other program's, against the most it may be.
void PrintTarget(FILE* out, const std::string& what, const Row* quorel, const Row* other,
                 double Cost::*figure, double most) {
  // Both rows must exist and the other program's figure must be positive, otherwise the line reads
  // "not measured" rather than dividing by zero.
  if (!quorel || !other || other->cost.*figure <= 0) {
    std::fprintf(out, "%-70s %7s   <= %5.2f   not measured\n", what.c_str(), "-", most);
    return;
  }
  // `figure` is a pointer to a member of Cost, so this one function serves wall time, CPU time and
  // peak memory.
  double ratio = quorel->cost.*figure / (other->cost.*figure);
  PrintVerdict(out, what, ratio, "<=", most, ratio <= most);
}

void PrintQuality(FILE* out, const ThumbnailQuality& q) {
  // The 38 dB goals count as met only when no thumbnail was missing or the wrong size and at least
  // one was measured. Leaving thumbnails out therefore cannot lift the least PSNR over the goal.
  bool whole = q.missing == 0 && q.wrongSize == 0 && q.measured > 0;
  char what[200];
  std::snprintf(what, sizeof what,
                "thumbnail PSNR, dB, least of %d: against the exact area average", q.measured);
  PrintVerdict(out, what, q.exact.minDb, ">=", 38, whole && q.exact.minDb >= 38);
  PrintVerdict(out, "  the same, the average written at quality 90 too: the scaling alone",
               q.coded.minDb, ">=", 38, whole && q.coded.minDb >= 38);
  std::fprintf(out, "  (means %.1f and %.1f dB; least %s and %s)\n", q.exact.meanDb, q.coded.meanDb,
               q.exact.worst.c_str(), q.coded.worst.c_str());
  if (q.missing || q.wrongSize)
    std::fprintf(out, "  %d thumbnails missing or unreadable, %d of the wrong size\n", q.missing,
                 q.wrongSize);
}

}  // namespace

void PrintReport(FILE* out, const std::string& heading, const std::vector<Row>& rows,
                 const ThumbnailQuality& quality) {
  std::fprintf(out, "%s\n\n", heading.c_str());
  std::fprintf(out, "%-26s %-34s %7s %7s %8s  %s\n", "", "", "", "", "",
               "  ---- Quorel / program ----");
  std::fprintf(out, "%-26s %-34s %7s %7s %8s   %7s %7s %7s\n", "job", "program", "wall s", "CPU s",
               "peak MiB", "wall", "CPU", "memory");
  std::string job;
  // Rows are expected to arrive grouped by job. A blank line separates groups, and `r.job != job`
  // marks a group's first row. A job whose rows are not adjacent would print its name again.
  for (const Row& r : rows) {
    if (r.job != job && !job.empty()) std::fprintf(out, "\n");
    PrintRow(out, r, QuorelRow(rows, r.job), r.job != job);
    job = r.job;
  }
  std::fprintf(out, "\n%-70s %7s   %8s\n", "target", "Quorel", "goal");
  // These keys must match the `key` strings the rows were built with; a mismatch makes every
  // target that uses it "not measured".
  const Row* thumbnails = FindRow(rows, "quorel thumbnails");
  const Row* album = FindRow(rows, "quorel album");
  const Row* vips = FindRow(rows, "vips thumbnails");
  const Row* vipsTwice = FindRow(rows, "vips album");
  // A goal of 0.6 means Quorel's wall time may be at most 60% of vipsthumbnail's.
  PrintTarget(out, "thumbnails: wall time / vipsthumbnail's", thumbnails, vips, &Cost::wall, 0.6);
  PrintTarget(out, "thumbnails: CPU time / decode floor's", thumbnails,
              FindRow(rows, "decode floor"), &Cost::cpu, 1.15);
  PrintTarget(out, "reduce, thumbnails: wall time / vipsthumbnail's two steps", album, vipsTwice,
              &Cost::wall, 0.6);
  PrintTarget(out, "thumbnails: peak memory / vipsthumbnail's", thumbnails, vips, &Cost::peakMiB,
              1.0);
  PrintTarget(out, "reduce, thumbnails: peak memory / vipsthumbnail's two steps", album, vipsTwice,
              &Cost::peakMiB, 1.0);
  PrintQuality(out, quality);
}
