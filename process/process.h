// process/process.h - the Process command on the album's data: rename, reduce and thumbnail
// passes over the pictures of the album folder, in place.
//
// Operations:
//   ProcessAlbum(settings, entries, progress)  the passes the settings ask for over the
//                                     pictures the entries name, and pictures in formats web
//                                     browsers cannot show rewritten as JPEG whatever the reduce
//                                     option; videos and animated GIFs never rewritten, a Live
//                                     Photo's movie renamed with its picture; a report of every
//                                     step and the album's entries after the run.
//                                     progress(pass, done, count, preview) runs on the calling
//                                     thread as each picture of a pass is done, in list order.
//                                     The previews' reading ahead waits while it runs
//   PassName(pass)                    "reduce", "convert" or "thumbnails", as the window names
//                                     the pass it counts
//   PictureAtHeight(folder, name, target)  a picture of the folder scaled to the target height
//                                     as the passes scale it, or why there is none
//   ScaleToHeight(read, target)       a picture read scaled so, its size taken from the
//                                     picture as stored
//   ScaledSize(width, height, target) the size PictureAtHeight gives a picture of that size
//   RenameNumber(counter)             the three characters a new name carries
//   NumberedName(prefix, counter, name)  the new name of a picture on renaming
//   DescribeStep(step)                one line saying what a step did, or why it did not
//   DescribeLeftPictures(report)      what the user is told at the end of a run: how many
//                                     pictures it would have reduced or converted it left as
//                                     they were, why, and the first few names; "" when none
//
// Nothing here touches a window: the settings and the entries come in, the report goes out.
#pragma once
#include <functional>
#include <string>
#include <vector>

#include "imaging/picture.h"
#include "workspace/workspace.h"

constexpr int ThumbnailHeight = 160;
constexpr int ProcessJpegQuality = 9;

struct PictureSize {
  int width = 0;
  int height = 0;
};

// What one run of Process works from: the window's options as they stood when it was pressed.
struct ProcessSettings {
  std::string albumFolder;  // ends with its separator
  bool rename = false;
  std::string renamePrefix;
  int reduceTarget = 0;  // 0: no height class chosen, nothing to reduce
  bool thumbnails = false;
  // The preview each finished picture is made for, in device pixels; 0 x 0 makes none.
  int previewWidth = 0, previewHeight = 0;
};

enum class ProcessStep { Rename, Reduce, Convert, Thumbnail };

// One step of the run on one picture: done when `fault` is empty, else why not; `kept` when
// nothing needed doing (a picture already within the reduce target, a thumbnail still
// current), the file left exactly as it was.
struct StepReport {
  ProcessStep step = ProcessStep::Rename;
  std::string name;
  std::string newName;  // a renamed or converted picture's new name
  std::string fault;
  bool kept = false;
  bool operator==(const StepReport& o) const {
    return step == o.step && name == o.name && newName == o.newName && fault == o.fault &&
           kept == o.kept;
  }
};

struct ProcessReport {
  std::vector<StepReport> steps;      // in the order of the passes, each in list order
  std::vector<PictureEntry> entries;  // the album after the run
};

// The passes that report their pictures one by one: the reduce pass (Convert when no height
// class is chosen and it only rewrites what browsers cannot show) and the thumbnail pass.
enum class ProcessPass { Reduce, Convert, Thumbnails };

using ProcessProgress =
    std::function<void(ProcessPass pass, int done, int count, const PictureRef& preview)>;

ProcessReport ProcessAlbum(const ProcessSettings& settings,
                           const std::vector<PictureEntry>& entries,
                           const ProcessProgress& progress);
PictureRead PictureAtHeight(const std::string& folder, const std::string& name, int target);
PictureRead ScaleToHeight(const PictureRead& read, int target);
PictureSize ScaledSize(int width, int height, int target);
std::string RenameNumber(int counter);
std::string NumberedName(const std::string& prefix, int counter, const std::string& name);
std::string DescribeStep(const StepReport& step);
std::string PassName(ProcessPass pass);
std::string DescribeLeftPictures(const ProcessReport& report);
