// workspace/pictureview.cpp - showing a picture file in a picture view, at the view's size.
#include "workspace/pictureview.h"

#include <cmath>

#include "system/files.h"
#include "toolkit/controls.h"
#include "toolkit/toolkit.h"
#include "workspace/previews.h"
#include "workspace/workspace.h"

namespace {

// The view's box in device pixels: twice its size on a screen at scale 2.
struct ViewPixels {
  int width, height;
  double ratio;
};

ViewPixels PixelsOf(int view) {
  Box box = ControlBox(view);
  double ratio = ControlPixelRatio(view);
  if (!(ratio >= 1)) ratio = 1;
  return {int(std::lround(box.w * ratio)), int(std::lround(box.h * ratio)), ratio};
}

}  // namespace

bool ShowPictureFile(int view, const std::string& path) {
  ViewPixels pixels = PixelsOf(view);
  PictureRef picture = PreviewOf(path, pixels.width, pixels.height);
  if (!picture) return false;
  ShowPicture(view, picture, pixels.ratio);
  return true;
}

void PreparePictureFiles(int view, const std::vector<std::string>& paths) {
  ViewPixels pixels = PixelsOf(view);
  PreparePreviews(paths, pixels.width, pixels.height);
}

void ShowLibraryPicture(const std::string& name) {
  // A name that could lead out of the library folder is a picture the library does not hold.
  if (!IsBareFileName(name) || !ShowPictureFile(BackgroundPreview, Workspace.libraryFolder + name))
    ShowPicture(BackgroundPreview, nullptr);
}
