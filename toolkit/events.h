// toolkit/events.h - the one event queue the tool's loop reads.
//
// Operations:
//   Post(control)                the control's event queued, as controls post it when used
//
// PostEvent, PollEvent and WaitEvent (toolkit/toolkit.h) live in events.cpp: an event equal to
// the last one still waiting is dropped. So do CallOnWindowThread and RunWhileWindowsAnswer,
// which holds that work back while it waits.
#pragma once

namespace toolkit {

void Post(int control);

}  // namespace toolkit
