// process_folder - Process on a folder's pictures in a process of its own, on one worker, for
// tests that stop it at a chosen system call and look at what it left.
//
//   process_folder FOLDER/ HEIGHT   reduce to HEIGHT (0: no adjust) and make the thumbnails
#include <cstdlib>
#include <string>

#include "imaging/pixels.h"
#include "process/process.h"
#include "process/workers.h"
#include "workspace/scan.h"

int main(int argc, char** argv) {
  if (argc != 3) return 2;
  StartImageServices();
  SetProcessWorkers(1);
  ProcessSettings settings;
  settings.albumFolder = argv[1];
  settings.reduceTarget = std::atoi(argv[2]);
  settings.thumbnails = true;
  (void)ProcessAlbum(settings, EntriesOfNames(ListPictureNames(settings.albumFolder)), nullptr);
  return 0;
}
