// workspace/pictureview.h - picture files shown in the windows' picture views.
//
// Operations:
//   ShowPictureFile(view, path)   shows the picture scaled to the view's own box, made at the
//                                 screen's device pixels; false, and the view as it was, when
//                                 it cannot be loaded
//   PreparePictureFiles(view, paths)  reads those pictures ahead for the view, so that showing
//                                 one of them next takes no reading
//   ShowLibraryPicture(name)      the background preview shows that library picture, or
//                                 nothing when the name is not a bare file name or not a
//                                 picture
#pragma once
#include <string>
#include <vector>

bool ShowPictureFile(int view, const std::string& path);
void PreparePictureFiles(int view, const std::vector<std::string>& paths);
void ShowLibraryPicture(const std::string& name);
