// Starts the tool on the input as an album page, through the same start-up step as a page
// chosen by the user: the page read into the main window and the first entry shown.
#include <stdlib.h>

#include <cstdint>

#include "app/startup.h"
#include "fuzz/fuzz_support.h"
#include "toolkit/controls.h"
#include "toolkit/toolkit.h"
#include "ui/mainwindow.h"
#include "workspace/workspace.h"

namespace {
DialogAnswers answers;  // message boxes are recorded, never shown

void StartWindowOnce() {
  static bool started = [] {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    static int argc = 1;
    static char name[] = "page_fuzzer";
    static char* argv[] = {name, nullptr};
    StartToolkit(argc, argv);
    AnswerDialogsWith(&answers);
    return BuildMainWindow();
  }();
  if (!started) abort();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  StartWindowOnce();
  std::string path = WriteInput("album.html", data, size);
  ClearItems(PictureList);
  answers.messages.clear();
  ResetWorkspace();
  StartAlbum(path);
  return 0;
}
