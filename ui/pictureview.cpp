// ui/pictureview.cpp - showing a picture in a picture view, at the view's size.
#include "ui/pictureview.h"

#include <cmath>

#include "system/files.h"
#include "toolkit/controls.h"
#include "toolkit/toolkit.h"
#include "workspace/previews.h"
#include "workspace/workspace.h"

ViewPixels ViewPixelsOf(int view) {
  Box box = ControlBox(view);
  double ratio = ControlPixelRatio(view);
  if (!(ratio >= 1)) ratio = 1;
  return {int(std::lround(box.w * ratio)), int(std::lround(box.h * ratio)), ratio};
}

void ShowViewPicture(int view, const PictureRef& picture) {
  ShowPicture(view, picture, ViewPixelsOf(view).ratio);
}

bool ShowPictureFile(int view, const std::string& path) {
  ViewPixels pixels = ViewPixelsOf(view);
  // A file not kept is read on a thread of its own: a slow one (a large TIFF, a damaged
  // file, a slow disk) leaves the windows painting and answering meanwhile.
  PictureRef picture = PreviewOf(path, pixels.width, pixels.height, RunWhileWindowsAnswer);
  if (!picture) return false;
  ShowPicture(view, picture, pixels.ratio);
  std::string folder, name;
  SplitPath(path, folder, name);
  NamePictureFile(view, name);
  return true;
}

void PreparePictureFiles(int view, const std::vector<std::string>& paths) {
  ViewPixels pixels = ViewPixelsOf(view);
  PreparePreviews(paths, pixels.width, pixels.height);
}

void ShowLibraryPicture(const std::string& name) {
  // A name that could lead out of the library folder is a picture the library does not hold.
  if (!IsBareFileName(name) || !ShowPictureFile(BackgroundPreview, Workspace.libraryFolder + name))
    ShowPicture(BackgroundPreview, nullptr);
}
