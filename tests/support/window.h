// tests/support/window.h - a fresh main window per test, driven by real input events, with
// the modal choosers answered by the test through the toolkit's seam.
#pragma once
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "toolkit/toolkit.h"
#include "workspace/workspace.h"

class WindowTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  // Sets the album folder as start-up would for a file chosen in `folder`.
  void UseAlbumFolder(const std::string& folder);
  DialogAnswers answers;
};

void Click(int control);                // mouse press and release at the control's centre
void QueueClick(int control);           // the same, waiting with the window system's events
void ClickItem(int list, int row);      // on one item of a list view
void PressKey(int control, int qtKey);  // key press and release sent to the control
void TypeText(int control, const std::string& text);
bool Pump();
// Ends the run and starts the next one: a new main window with its start-up values, an empty
// workspace and the caption slots as the tool starts with them. Dialog answers carry over.
bool RestartTool();  // handles every waiting event; false when the tool ends
std::vector<std::string> ListItems(int list);
std::vector<std::string> AlbumNames();             // the file name of every entry of the album
void AppendAlbumEntry(const PictureEntry& entry);  // one more entry at the album's end
// Whether the picture preview shows that file's picture, as picking its entry shows it.
bool PreviewShowsFile(const std::string& path);
// A process keeps the scale it was started with. At scale 1 this runs the test of that full
// name again in a child process at scale 2, once, and checks that it passed there: false, the
// test has nothing more to do here. True when this process runs at scale 2.
bool RunsAtScaleTwo(const std::string& test);

// Entries read in a test's failure message as they would on the page.
inline void PrintTo(const PictureEntry& entry, std::ostream* out) {
  *out << "{\"" << entry.fileName << "\", \"" << entry.caption << "\"}";
}
