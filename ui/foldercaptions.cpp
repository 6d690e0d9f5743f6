// ui/foldercaptions.cpp - pictures' own captions read on a thread of their own and handed to
// the window's thread in batches.
#include "ui/foldercaptions.h"

#include <sys/resource.h>

#include <atomic>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "imaging/captions.h"
#include "system/files.h"
#include "system/text.h"
#include "toolkit/controls.h"
#include "toolkit/toolkit.h"
#include "workspace/style.h"
#include "workspace/workspace.h"

namespace {

struct Arrival {
  size_t index;  // where the entry stood when the reading began
  std::string fileName;
  std::string caption;  // plain text
};

// What the reading thread and the window's thread share.
struct Reading {
  std::thread thread;
  std::atomic<bool> stop{false};
  std::mutex lock;
  std::vector<Arrival> arrived;  // read, not yet in their entries
  bool handOverAsked = false;    // a call to HandOverCaptions is on its way
  ~Reading() {
    stop = true;
    if (thread.joinable()) thread.join();
  }
};

Reading Captions;

// The entry of the picture, looked for where it stood first: Set order may have moved it.
int EntryOf(const Arrival& a) {
  int hint = a.index < Workspace.entries.size() ? int(a.index) : -1;
  return FindEntry(Workspace.entries, a.fileName, hint);
}

// A caption the user gave (typed, or stored by leaving the picture) always stays; so does
// text being typed in the editor for the shown picture.
void PutCaption(const Arrival& a) {
  int at = EntryOf(a);
  if (at < 0 || !Workspace.entries[size_t(at)].caption.empty()) return;
  std::string caption = TrimBlanks(PlainToPageText(a.caption));
  if (Workspace.rememberedIndex >= 0 && Workspace.shownFileName == a.fileName) {
    if (!TrimBlanks(EditorToPageText(ControlText(CaptionEditor))).empty()) return;
    SetControlText(CaptionEditor, PageToEditorText(caption));
  }
  SetAlbumEntry(at, MakePictureEntry(a.fileName, caption));
}

// On the window's thread: every caption read so far into its entry.
void HandOverCaptions() {
  std::vector<Arrival> batch;
  {
    std::lock_guard<std::mutex> hold(Captions.lock);
    batch.swap(Captions.arrived);
    Captions.handOverAsked = false;
  }
  for (const Arrival& a : batch) PutCaption(a);
}

void ReadCaptions(const std::string& folder, const std::vector<PictureEntry>& entries) {
  // The reading gives way to the window's thread, which is painting and reading the first
  // pictures meanwhile. Linux sets this for the calling thread alone.
  setpriority(PRIO_PROCESS, 0, 10);
  for (size_t i = 0; i < entries.size() && !Captions.stop; i++) {
    const std::string& name = entries[i].fileName;
    if (!entries[i].caption.empty() || !IsBareFileName(name)) continue;
    std::string caption = ReadPictureCaption(folder + name);
    if (caption.empty()) continue;
    std::lock_guard<std::mutex> hold(Captions.lock);
    Captions.arrived.push_back({i, name, std::move(caption)});
    if (!Captions.handOverAsked) {
      Captions.handOverAsked = true;
      CallOnWindowThread(HandOverCaptions);
    }
  }
}

void JoinReading() {
  if (Captions.thread.joinable()) Captions.thread.join();
}

}  // namespace

void ReadFolderCaptions() {
  StopFolderCaptions();
  Captions.stop = false;
  try {
    Captions.thread = std::thread(ReadCaptions, Workspace.albumFolder, Workspace.entries);
  } catch (const std::system_error&) {
    // Without a thread to spare the album starts without its pictures' captions.
  }
}

void FinishFolderCaptions() {
  JoinReading();
  HandOverCaptions();
}

void StopFolderCaptions() {
  Captions.stop = true;
  JoinReading();
  std::lock_guard<std::mutex> hold(Captions.lock);
  Captions.arrived.clear();
}
