// process/process.cpp - the Process command.
//
// Every write goes through WritePictureJpeg, which replaces a file only once its new JPEG
// is complete, and every rename refuses to replace a file; so a failure or a kill at any
// moment leaves each picture either as it was or wholly rewritten. A picture's original goes
// to the Trash before it is replaced or converted (process/originals.h). Names come from the
// picture list, which a hand-written page can fill with anything: a name that is not a
// bare file name is never turned into a path.
#include "process/process.h"

#include <algorithm>
#include <climits>
#include <set>
#include <vector>

#include "imaging/picture.h"
#include "process/originals.h"
#include "process/workers.h"
#include "system/files.h"
#include "system/text.h"
#include "toolkit/controls.h"
#include "toolkit/toolkit.h"
#include "workspace/scan.h"
#include "workspace/selection.h"
#include "workspace/workspace.h"

namespace {

// Truncated toward zero; a product beyond int is a size no scaler accepts anyway.
int TruncateSide(double side) { return side >= double(INT_MAX) ? INT_MAX : int(side); }

// What one run of Process works from: the controls as they stood when it was pressed.
struct ProcessSettings {
  std::string albumFolder;
  bool rename = false;
  std::string renamePrefix;
  int reduceTarget = 0;  // 0: no height class chosen, nothing to reduce
  bool thumbnails = false;
  Box preview{};  // the preview the passes show their pictures in
};

int ReduceTarget() {
  if (ControlState(NoAdjustOption) == 1) return 0;
  if (ControlState(Reduce480Option) == 1) return 480;
  if (ControlState(Reduce600Option) == 1) return 600;
  if (ControlState(Reduce768Option) == 1) return 768;
  return 0;
}

ProcessSettings ReadProcessSettings() {
  ProcessSettings s;
  s.albumFolder = Workspace.albumFolder;
  s.rename = ControlState(RenameCheck) == 1;
  s.renamePrefix = ControlText(RenamePrefixField);
  s.reduceTarget = ReduceTarget();
  s.thumbnails = ControlState(ThumbnailsCheck) == 1;
  s.preview = ControlBox(PicturePreview);
  return s;
}

// The file names of the picture list as they stand when a pass starts.
std::vector<std::string> ListedNames() {
  std::vector<std::string> names;
  for (const PictureEntry& entry : ListedEntries(PictureList)) names.push_back(entry.fileName);
  return names;
}

// Each file the picture list names, once, in list order: a page may list one picture twice,
// and a pass that did it twice at once on two workers would give what one worker does not.
std::vector<std::string> ListedFiles() {
  std::vector<std::string> files;
  std::set<std::string> seen;
  for (const std::string& name : ListedNames())
    if (seen.insert(name).second) files.push_back(name);
  return files;
}

// The thumbnail of one picture; what the preview shows of it, or null when it could not be
// made. Runs on a worker thread, on nothing but its arguments. A damaged picture gets its
// thumbnail too: only its own file is never replaced (the reduce pass sees to that).
PictureRef WriteThumbnail(const ProcessSettings& s, const std::string& name) {
  PictureRef picture = PictureAtHeight(s.albumFolder, name, ThumbnailHeight);
  if (!picture) return nullptr;
  WritePictureJpeg(picture, s.albumFolder + ThumbnailName(name), ProcessJpegQuality);
  return ScaledPicture(picture, s.preview.w, s.preview.h);
}

// Runs work(i) for the pass's pictures on the workers; the window shows each picture as it is
// done, in list order, and counts them in its title.
void RunPass(int count, const PictureWork& work) {
  const std::string title = WindowTitle(MainWindow);
  RunInOrder(count, work, [&](int index, const PictureRef& preview) {
    ShowPicture(PicturePreview, preview);
    SetWindowTitle(MainWindow,
                   title + " - " + std::to_string(index + 1) + " of " + std::to_string(count));
    RepaintWindows();
  });
  SetWindowTitle(MainWindow, title);
}

void RenamePictures(const ProcessSettings& s) {
  const std::string& folder = s.albumFolder;
  std::vector<std::string> names = ListedNames();
  // The counter moves on for every entry, renamed or not.
  for (size_t index = 0; index < names.size(); ++index) {
    const std::string& name = names[index];
    std::string newName = NumberedName(s.renamePrefix, int(index) + 1, name);
    if (!IsBareFileName(name) || !IsBareFileName(newName)) continue;
    if (RenameNoReplace(folder + name, folder + newName) != FileFault::None) continue;
    // A thumbnail follows only its own picture: moved alone it would show another one's.
    RenameNoReplace(folder + ThumbnailName(name), folder + ThumbnailName(newName));
    FollowRenamedPicture(name, newName);
  }
  ScanPictureFolder();
}

// A run killed while it wrote a picture leaves the temporary it wrote into; the next run
// clears them away before it starts.
void RemoveTemporariesOfEarlierRuns(const ProcessSettings& s) {
  std::vector<std::string> names;
  for (const std::string& name : ListedNames()) {
    names.push_back(name);
    names.push_back(ThumbnailName(name));
  }
  RemoveStaleTemporaries(s.albumFolder, names);
}

// A picture the reduce pass rewrites: at the reduce target, or at its own size when only its
// format changes; under a new name when its own does not fit JPEG data.
struct Rewrite {
  std::string name;
  std::string newName;  // empty: written over its own file
};

// Every picture of the list once: all of them for a reduce target, else those in a format web
// browsers cannot show. The new names are chosen here, in list order, so that two pictures of
// one base name (a HEIC and a TIFF) never both want the same one.
std::vector<Rewrite> PlanRewrites(const ProcessSettings& s) {
  std::vector<std::string> present;
  ListFolder(s.albumFolder, "*", present);
  std::set<std::string> taken;
  for (const std::string& name : present) taken.insert(UpperCase(name));
  std::vector<Rewrite> rewrites;
  for (const std::string& name : ListedFiles()) {
    if (!IsBareFileName(name)) continue;
    if (s.reduceTarget == 0 && BrowsersShowFile(s.albumFolder + name)) continue;
    Rewrite r{name, ""};
    if (!KeepsItsName(name)) {
      r.newName = ConvertedName(name, taken);
      taken.insert(UpperCase(r.newName));
    }
    rewrites.push_back(r);
  }
  return rewrites;
}

// A picture at its own size, or at the most a JPEG can hold.
PictureRef PictureAtFullSize(const std::string& folder, const std::string& name) {
  PictureRef picture = ReadPicture(folder + name).picture;
  if (!picture) return nullptr;
  int longest = std::max(picture->width, picture->height);
  if (longest <= MaxJpegSide) return picture;
  double ratio = double(MaxJpegSide) / longest;
  int width = std::max(1, int(picture->width * ratio));
  int height = std::max(1, int(picture->height * ratio));
  picture = ScaledPicture(picture, width, height);
  return picture->width == width && picture->height == height ? picture : nullptr;
}

// Runs on a worker thread, on nothing but its arguments; `done` tells whether the file was
// rewritten. A picture decoded from damaged data replaces nothing.
PictureRef RewritePicture(const ProcessSettings& s, const Rewrite& r, char& done) {
  PictureRef picture = s.reduceTarget ? PictureAtHeight(s.albumFolder, r.name, s.reduceTarget)
                                      : PictureAtFullSize(s.albumFolder, r.name);
  if (!picture) return nullptr;
  std::string path = s.albumFolder + r.name;
  if (!picture->damaged)
    done = r.newName.empty() ? ReplacePicture(picture, path)
                             : ConvertPicture(picture, path, s.albumFolder + r.newName);
  return ScaledPicture(picture, s.preview.w, s.preview.h);
}

// Entries of a converted picture carry its new name, their captions kept.
void FollowConvertedPicture(const std::string& name, const std::string& newName) {
  std::vector<PictureEntry> entries = ListedEntries(PictureList);
  for (size_t i = 0; i < entries.size(); ++i)
    if (entries[i].fileName == name)
      SetEntry(PictureList, int(i), MakePictureEntry(newName, entries[i].caption));
  FollowRenamedPicture(name, newName);
}

void ReduceAndConvertPictures(const ProcessSettings& s) {
  const std::vector<Rewrite> rewrites = PlanRewrites(s);
  if (rewrites.empty()) return;
  std::vector<char> done(rewrites.size(), 0);
  RunPass(int(rewrites.size()), [&s, &rewrites, &done](int index) {
    return RewritePicture(s, rewrites[size_t(index)], done[size_t(index)]);
  });
  for (size_t i = 0; i < rewrites.size(); ++i)
    if (done[i] && !rewrites[i].newName.empty())
      FollowConvertedPicture(rewrites[i].name, rewrites[i].newName);
}

// The workers get the names and the settings; they touch neither the window nor the list.
void WriteThumbnails(const ProcessSettings& s) {
  const std::vector<std::string> names = ListedFiles();
  RunPass(int(names.size()),
          [&s, &names](int index) { return WriteThumbnail(s, names[size_t(index)]); });
}

}  // namespace

PictureSize ScaledSize(int width, int height, int target) {
  if (width < 1 || height < 1) return PictureSize();
  // Held in single precision on purpose: this is what makes a height come out one short.
  float ratio = float(double(target) / double(height));
  return {TruncateSide(double(ratio) * width), TruncateSide(double(ratio) * height)};
}

std::string RenameNumber(int counter) {
  std::string number = std::to_string(counter);
  if (number.size() < 3) return std::string(3 - number.size(), '0') + number;
  return number.substr(0, 3);
}

std::string NumberedName(const std::string& prefix, int counter, const std::string& name) {
  // A picture's extension goes along whole (".jpeg", ".heic"), so that the new name is listed.
  std::string extension = PictureExtension(name);
  if (extension.empty()) extension = LastCharacters(name, 3);
  return prefix + RenameNumber(counter) + "." + extension;
}

PictureRef PictureAtHeight(const std::string& folder, const std::string& name, int target) {
  if (!IsBareFileName(name)) return nullptr;
  PictureRef picture = ReadPicture(folder + name, CoverHeight(target)).picture;
  if (!picture) return nullptr;
  // Sizes come from the picture as stored, however small it was decoded.
  PictureSize size = ScaledSize(picture->fullWidth, picture->fullHeight, target);
  // A picture of one row would become a strip no JPEG can hold: refused before any work.
  if (size.width > MaxJpegSide || size.height > MaxJpegSide) return nullptr;
  picture = ScaledPicture(picture, size.width, size.height);
  // The scaler leaves a picture alone when the size is out of its reach (a side of 0).
  if (picture->width != size.width || picture->height != size.height) return nullptr;
  return picture;
}

void ProcessPictures() {
  BusyScope busy;
  const ProcessSettings settings = ReadProcessSettings();
  RemoveTemporariesOfEarlierRuns(settings);
  if (settings.rename) RenamePictures(settings);
  ReduceAndConvertPictures(settings);
  if (settings.thumbnails) WriteThumbnails(settings);
}
