// workspace/pictureview.cpp - loading a picture file into a picture view, at the view's size.
#include "workspace/pictureview.h"

#include "imaging/picture.h"
#include "system/files.h"
#include "toolkit/controls.h"
#include "toolkit/toolkit.h"
#include "workspace/workspace.h"

bool ShowPictureFile(int view, const std::string& path) {
  if (!LoadPicture(path)) return false;
  Box box = ControlBox(view);
  ScalePicture(box.w, box.h);
  ShowPicture(view, PictureHandle());
  return true;
}

void ShowLibraryPicture(const std::string& name) {
  // A name that could lead out of the library folder is a picture the library does not hold.
  if (!IsBareFileName(name) || !ShowPictureFile(BackgroundPreview, Workspace.libraryFolder + name))
    ShowPicture(BackgroundPreview, nullptr);
}
