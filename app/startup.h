// app/startup.h - the tool's start-up.
//
// Operations:
//   RunStartUp(argc, argv)   reads the command line (app/commandline.h), then starts the tool
//                            and runs it to its end; the exit code: 0, 1 when no window can
//                            be opened, 2 for a refused command line. FILE, when given, is the
//                            starting file; else the chooser asks. argc is left at 1: the
//                            toolkit keeps it and sees no argument of the tool.
//   OpenToolWindow(argc, argv, startingFile)
//                            starts the toolkit and the main window, then opens the album of
//                            the starting file (a full path; "": the chooser asks): NoWindow,
//                            NoAlbum, or AlbumOpen when the event loop may run
//   StartAlbum(chosenFile)   steps from splitting the chosen path to the first show; on a
//                            folder, the pictures' own captions then read in the background
//                            (ui/foldercaptions.h); RunStartUp stops that reading at the end
#pragma once
#include <string>

enum StartOutcome { NoWindow, NoAlbum, AlbumOpen };

int RunStartUp(int& argc, char** argv);
StartOutcome OpenToolWindow(int& argc, char** argv, const std::string& startingFile);
bool StartAlbum(const std::string& chosenFile);
