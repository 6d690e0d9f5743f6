// app/startup.cpp - start-up: the toolkit, the main window, the starting file, the event loop.
#include "app/startup.h"

#include <cstdio>
#include <filesystem>
#include <future>
#include <new>
#include <system_error>
#include <vector>

#include "app/commandline.h"
#include "imaging/picture.h"
#include "system/files.h"
#include "system/text.h"
#include "toolkit/controls.h"
#include "toolkit/toolkit.h"
#include "ui/commands.h"
#include "ui/foldercaptions.h"
#include "ui/lists.h"
#include "ui/mainwindow.h"
#include "ui/selection.h"
#include "workspace/scan.h"
#include "workspace/workspace.h"

namespace {

// The chooser opens where a desktop keeps the user's pictures, listing pictures and videos
// first: a phone's camera folder may be opened on either.
std::string AskForStartingFile() {
  return ChooseFile("Quorel File select", PicturesFolder(),
                    {{"Pictures and videos (" + PicturePatterns(" ") + ")", PicturePatterns(";")},
                     {"Html page (*.html)", "*.html"}});
}

std::string ExtensionOf(const std::string& name) {
  size_t dot = name.rfind('.');
  return dot == std::string::npos ? "" : name.substr(dot + 1);
}

bool IsAlbumPage(const std::string& name) { return UpperCase(ExtensionOf(name)) == "HTML"; }

void SplitStartingFile(const std::string& path) {
  SplitPath(path, Workspace.albumFolder, Workspace.startingFileName);
  Workspace.startingExtension = ExtensionOf(Workspace.startingFileName);
}

using PictureNames = std::vector<std::string>;

// The starting picture's folder is read on the second core while the toolkit connects to the
// display and the window is built. Without a thread to spare, it is read when it is needed.
std::future<PictureNames> ListFolderAhead(const std::string& startingFile) {
  if (startingFile.empty() || IsAlbumPage(startingFile)) return {};
  std::string folder, name;
  SplitPath(startingFile, folder, name);
  try {
    return std::async(std::launch::async, ListPictureNames, folder);
  } catch (const std::system_error&) {
    return {};
  }
}

// The file named on the command line as the chooser would give it: a full path; a folder
// stands for the album in it.
std::string ArgumentPath(const std::string& argument) {
  if (argument.empty()) return "";
  std::error_code error;
  std::filesystem::path path = std::filesystem::absolute(argument, error);
  if (error) return "";
  std::string full = path.string();
  if (std::filesystem::is_directory(path, error) && full.back() != '/') full += '/';
  return full;
}

// Usage and version go to standard output; a failed write (a closed pipe, a full disk) is
// an error, as for any command-line tool.
int PrintOut(const std::string& text) {
  bool written = std::fputs(text.c_str(), stdout) >= 0;
  if (std::fflush(stdout) == 0 && written) return 0;
  std::fputs("quorel: cannot write to standard output\n", stderr);
  return 1;
}

// Started on a picture, that picture is the one shown; else (a page, a folder, a picture no
// longer listed) the first entry.
int StartingEntryIndex() {
  if (IsAlbumPage(Workspace.startingFileName)) return 0;
  int at = FindEntry(Workspace.entries, Workspace.startingFileName);
  return at < 0 ? 0 : at;
}

void ShowStartingEntry() {
  if (Workspace.entries.empty()) {
    Workspace.selectionIndex = -1;
    return;
  }
  Workspace.selectionIndex = StartingEntryIndex();
  SetControlState(PictureList, Workspace.selectionIndex);
  // The window is on the screen, its list filled, before the first picture is read, which
  // for a large photograph takes a while.
  ShowWindowNow(MainWindow);
  ShowSelectedEntry();
}

// The steps from splitting the chosen path to the first show; the folder's listing, when it
// was read ahead, is the starting folder's.
bool OpenAlbum(const std::string& chosenFile, std::future<PictureNames> listedAhead) {
  if (chosenFile.empty()) {
    ShowMessage("Nothing selected - will exit.");
    return false;
  }
  SplitStartingFile(chosenFile);
  SetControlText(AlbumFolderLabel, Workspace.albumFolder);
  // Started on a folder, the page is the one a web server shows for the folder.
  SetControlText(PageNameField,
                 Workspace.startingFileName.empty() ? "index.html" : Workspace.startingFileName);
  bool fromPage = IsAlbumPage(Workspace.startingFileName);
  if (fromPage) {
    ReadStartingPage();
  } else {
    SetAlbumEntries(EntriesOfNames(listedAhead.valid() ? listedAhead.get()
                                                       : ListPictureNames(Workspace.albumFolder)));
  }
  ShowStartingEntry();
  // A new album starts with the captions its pictures carry; a page's captions are the album's.
  if (fromPage)
    StopFolderCaptions();
  else
    ReadFolderCaptions();
  return true;
}

}  // namespace

bool StartAlbum(const std::string& chosenFile) { return OpenAlbum(chosenFile, {}); }

StartOutcome OpenToolWindow(int& argc, char** argv, const std::string& startingFile) {
  std::future<PictureNames> listedAhead = ListFolderAhead(startingFile);
  StartImageServices();
  // The toolkit is handed the program name alone: it would take a FILE named like one of its
  // own options ("-style", "-display") out of the arguments.
  argc = 1;
  if (!StartToolkit(argc, argv)) return NoWindow;
  LoadWindowFonts();
  if (!BuildMainWindow()) return NoAlbum;
  ListBackgroundLibrary();
  std::string file = startingFile.empty() ? AskForStartingFile() : startingFile;
  return OpenAlbum(file, std::move(listedAhead)) ? AlbumOpen : NoAlbum;
}

int RunStartUp(int& argc, char** argv) {
  CommandLine line = ReadCommandLine(argc, argv);
  switch (line.action) {
    case ShowUsage:
      return PrintOut(UsageText());
    case ShowVersion:
      return PrintOut(VersionText());
    case RefuseLine:
      std::fprintf(stderr, "%s\n", line.complaint.c_str());
      return 2;
    case StartTool:
      break;
  }
  StartOutcome outcome = OpenToolWindow(argc, argv, ArgumentPath(line.file));
  if (outcome == NoWindow) return 1;
  if (outcome == AlbumOpen) RunEventLoop();
  StopFolderCaptions();
  StopToolkit();
  return 0;
}
