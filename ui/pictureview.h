// ui/pictureview.h - pictures shown in the windows' picture views, at the views' device pixels.
//
// Operations:
//   ViewPixelsOf(view)            the view's box in device pixels (twice its size at scale 2),
//                                 and the ratio of device pixels to a pixel of the box
//   ShowViewPicture(view, picture)  shows a picture made at the view's device pixels; null
//                                 shows nothing
//   ShowPictureFile(view, path)   shows the file's picture scaled to the view's own box, made at
//                                 the screen's device pixels, and names the file to assistive
//                                 technology; false, and the view as it was, when it cannot be
//                                 loaded. A file not kept is read on another thread, the
//                                 windows painting meanwhile, input and posted work waiting
//   PreparePictureFiles(view, paths)  reads those pictures ahead for the view, so that showing
//                                 one of them next takes no reading
//   ShowLibraryPicture(name)      the background preview shows that library picture, or
//                                 nothing when the name is not a bare file name or not a
//                                 picture
#pragma once
#include <string>
#include <vector>

#include "imaging/picture.h"

struct ViewPixels {
  int width, height;
  double ratio;
};

ViewPixels ViewPixelsOf(int view);
void ShowViewPicture(int view, const PictureRef& picture);
bool ShowPictureFile(int view, const std::string& path);
void PreparePictureFiles(int view, const std::vector<std::string>& paths);
void ShowLibraryPicture(const std::string& name);
