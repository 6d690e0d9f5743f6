// workspace/pictureview.h - picture files shown in the windows' picture views.
//
// Operations:
//   ShowPictureFile(view, path)   loads the picture and shows it scaled to the view's own box;
//                                 false, and the view as it was, when it cannot be loaded
//   ShowLibraryPicture(name)      the background preview shows that library picture, or
//                                 nothing when the name is not a bare file name or not a
//                                 picture
#pragma once
#include <string>

bool ShowPictureFile(int view, const std::string& path);
void ShowLibraryPicture(const std::string& name);
