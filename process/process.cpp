// process/process.cpp - the Process command.
//
// Every write goes through WritePictureJpeg, which replaces a file only once its new JPEG
// is complete, and every rename refuses to replace a file; so a failure or a kill at any
// moment leaves each picture either as it was or wholly rewritten. Names come from the
// picture list, which a hand-written page can fill with anything: a name that is not a
// bare file name is never turned into a path.
#include "process/process.h"

#include <climits>
#include <vector>

#include "imaging/picture.h"
#include "process/workers.h"
#include "system/files.h"
#include "system/text.h"
#include "toolkit/controls.h"
#include "toolkit/toolkit.h"
#include "workspace/scan.h"
#include "workspace/selection.h"
#include "workspace/workspace.h"

static std::string EntryName(int index) { return EntryFileName(ItemText(PictureList, index)); }

// Truncated toward zero; a product beyond int is a size no scaler accepts anyway.
static int TruncateSide(double side) { return side >= double(INT_MAX) ? INT_MAX : int(side); }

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
  std::string extension = LastCharacters(name, 3);
  return prefix + RenameNumber(counter) + "." + extension;
}

PictureRef PictureAtHeight(const std::string& name, int target) {
  if (!IsBareFileName(name)) return nullptr;
  PictureRef picture = ReadPicture(Workspace.albumFolder + name, target).picture;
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

// One picture of the reduce or thumbnail pass, written under `fileName` in the album folder;
// what the preview shows of it, or null when it could not be made. Runs on a worker thread.
// A picture decoded from damaged data never replaces its own file: the user's original,
// damaged or not, is worth more than a copy with grey holes.
static PictureRef WriteScaledPicture(const std::string& name, int target,
                                     const std::string& fileName) {
  PictureRef picture = PictureAtHeight(name, target);
  if (!picture) return nullptr;
  if (!picture->damaged || fileName != name)
    WritePictureJpeg(picture, Workspace.albumFolder + fileName, ProcessJpegQuality);
  return ScaledPicture(picture, PreviewWidth, PreviewHeight);
}

// The window shows each picture as it is done, in list order, and how far the pass has got.
static void ShowProgress(const std::string& title, int done, int count, const PictureRef& preview) {
  ShowPicture(PicturePreview, preview);
  SetWindowTitle(MainWindow, title + " - " + std::to_string(done) + " of " + std::to_string(count));
  RepaintWindows();
}

// Writes every entry's picture scaled to the target height, under the name `fileNameOf` gives.
// The names are read before the workers start: they touch neither the window nor the list.
static void WriteScaledPictures(int target, std::string (*fileNameOf)(const std::string&)) {
  int count = CountItems(PictureList);
  std::vector<std::string> names;
  for (int index = 0; index < count; ++index) names.push_back(EntryName(index));
  std::string title = WindowTitle(MainWindow);
  auto work = [&](int index) {
    const std::string& name = names[size_t(index)];
    return WriteScaledPicture(name, target, fileNameOf(name));
  };
  auto show = [&](int index, const PictureRef& preview) {
    ShowProgress(title, index + 1, count, preview);
  };
  RunInOrder(count, work, show);
  SetWindowTitle(MainWindow, title);
}

static void RenamePictures() {
  const std::string& folder = Workspace.albumFolder;
  std::string prefix = ControlText(RenamePrefixField);
  int count = CountItems(PictureList);
  // The counter moves on for every entry, renamed or not.
  for (int index = 0, counter = 1; index < count; ++index, ++counter) {
    std::string name = EntryName(index);
    std::string newName = NumberedName(prefix, counter, name);
    if (!IsBareFileName(name) || !IsBareFileName(newName)) continue;
    if (!RenameNoReplace(folder + name, folder + newName)) continue;
    // A thumbnail follows only its own picture: moved alone it would show another one's.
    RenameNoReplace(folder + ThumbnailName(name), folder + ThumbnailName(newName));
    FollowRenamedPicture(name, newName);
  }
  ScanPictureFolder();
}

static int ReduceTarget() {
  if (ControlState(Reduce480Option) == 1) return 480;
  if (ControlState(Reduce600Option) == 1) return 600;
  if (ControlState(Reduce768Option) == 1) return 768;
  return 0;
}

static std::string SameName(const std::string& name) { return name; }

static void ReducePictures(int target) {
  if (target == 0) return;  // no height class chosen: nothing to reduce to
  WriteScaledPictures(target, SameName);
}

static void WriteThumbnails() { WriteScaledPictures(ThumbnailHeight, ThumbnailName); }

void ProcessPictures() {
  ShowBusy(true);
  if (ControlState(RenameCheck) == 1) RenamePictures();
  if (ControlState(NoAdjustOption) != 1) ReducePictures(ReduceTarget());
  if (ControlState(ThumbnailsCheck) == 1) WriteThumbnails();
  ShowBusy(false);
}
