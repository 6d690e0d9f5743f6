// bench/quorelrun.cpp - the real Process command and page writer, driven through the main
// window's controls, so that the benchmark measures whatever they become.
#include "bench/quorelrun.h"

#include <cstdlib>
#include <filesystem>

#include "imaging/picture.h"
#include "page/writer.h"
#include "process/process.h"
#include "toolkit/controls.h"
#include "toolkit/toolkit.h"
#include "ui/commands.h"
#include "ui/mainwindow.h"
#include "workspace/scan.h"
#include "workspace/workspace.h"

int RunQuorelProcess(const std::string& folder, bool album) {
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  // The originals Process replaces go to a Trash inside the copy, which goes with it. Only an
  // absolute path counts as XDG_DATA_HOME.
  std::string dataHome = std::filesystem::absolute(folder).string() + "/.trash-of-this-run";
  setenv("XDG_DATA_HOME", dataHome.c_str(), 1);
  static char name[] = "quorel";
  static char* argv[] = {name, nullptr};
  static int argc = 1;  // the toolkit keeps both for the life of the run
  StartImageServices();
  if (!StartToolkit(argc, argv)) return 1;
  DialogAnswers answers;  // Save's message is answered here instead of waiting for a click
  AnswerDialogsWith(&answers);
  LoadWindowFonts();
  if (!BuildMainWindow()) return 1;
  Workspace.albumFolder = folder.back() == '/' ? folder : folder + "/";
  SetControlText(AlbumFolderLabel, Workspace.albumFolder);
  SetControlText(PageNameField, "album.html");
  ScanPictureFolder();
  if (album) SetControlState(Reduce480Option, 1);
  ProcessPictures();
  if (album) WriteAlbumPage();
  int listed = CountItems(PictureList);
  StopToolkit();
  AnswerDialogsWith(nullptr);
  return listed > 0 ? 0 : 1;
}
