// ui/mainwindow.h - the main window, the event loop and the dispatch by control number.
//
// Operations:
//   LoadWindowFonts()        fonts 1 and 2, which the windows give their controls
//   BuildMainWindow()        opens window 0 with every control in its start-up state, its
//                            picture list showing the album's entries
//   RunEventLoop()           takes one event at a time until the tool is to end
//   RunPendingEvents()       handles what is waiting without blocking (tests); false on end
//   ApplyPendingAction()     OK of a secondary window: enable window 0, apply, close window 1
//   CancelPendingAction()    Escape in the colour window: enable window 0, close window 1
#pragma once
#include <string>

#include "toolkit/toolkit.h"

void LoadWindowFonts();
bool BuildMainWindow();
void RunEventLoop();
bool RunPendingEvents();
void ApplyPendingAction();
void CancelPendingAction();
