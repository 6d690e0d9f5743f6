// app/startup.h - the tool's start-up.
//
// Operations:
//   RunStartUp(argc, argv)   reads the command line (app/commandline.h), then starts the tool
//                            and runs it to its end; the exit code: 0, 1 when no window can
//                            be opened, 2 for a refused command line. FILE, when given, is the
//                            starting file; else the chooser asks. argc is left at 1: the
//                            toolkit keeps it and sees no argument of the tool.
//   StartAlbum(chosenFile)   steps from splitting the chosen path to the first show
#pragma once
#include <string>

int RunStartUp(int& argc, char** argv);
bool StartAlbum(const std::string& chosenFile);
