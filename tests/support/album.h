// tests/support/album.h - an album folder inside a scratch folder: for Process run on the
// album's data, and for tests of commands that work on the album's files with the main window
// pointed at the folder.
#pragma once
#include <QTest>
#include <filesystem>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "page/writer.h"
#include "process/process.h"
#include "system/text.h"
#include "tests/support/fixtures.h"
#include "tests/support/window.h"
#include "toolkit/controls.h"
#include "toolkit/toolkit.h"
#include "toolkit/toolkit_qt.h"
#include "ui/commands.h"
#include "ui/mainwindow.h"
#include "workspace/scan.h"
#include "workspace/workspace.h"

// The scratch folder and the album folder in it, so that a test sees what lands beside the
// album.
struct ScratchAlbum {
  ScratchAlbum() : album(scratch / "album/") { MakeFolder(album); }

  // Every file under the scratch folder, by path relative to it: its bytes, or "<folder>".
  std::map<std::string, std::string> Snapshot() const {
    namespace fs = std::filesystem;
    std::map<std::string, std::string> files;
    for (const auto& e : fs::recursive_directory_iterator(scratch.path())) {
      std::string relative = fs::relative(e.path(), scratch.path()).string();
      files[relative] = e.is_directory() ? "<folder>" : ReadBytes(e.path().string());
    }
    return files;
  }

  std::string Path(const std::string& name) const { return album + name; }

  TempFolder scratch;
  std::string album;  // scratch + "album/"
};

// What each step of a run came to, one line each, in the report's order.
inline std::vector<std::string> StepLines(const ProcessReport& report) {
  std::vector<std::string> lines;
  for (const StepReport& step : report.steps) lines.push_back(DescribeStep(step));
  return lines;
}

// Process run on the album's data, no window anywhere.
class ProcessRunTest : public ::testing::Test, protected ScratchAlbum {
 protected:
  // A run on this album with the options of the window's start-up prefix, making no preview.
  ProcessSettings Settings(bool rename, int reduceTarget, bool thumbnails) const {
    ProcessSettings s;
    s.albumFolder = album;
    s.rename = rename;
    s.renamePrefix = "pic";
    s.reduceTarget = reduceTarget;
    s.thumbnails = thumbnails;
    return s;
  }

  static std::vector<PictureEntry> Listed(const std::vector<std::string>& names) {
    return EntriesOfNames(names);
  }
  // The album's entries as a scan lists its folder.
  std::vector<PictureEntry> Scanned() const { return EntriesOfNames(ListPictureNames(album)); }

  static ProcessReport Run(const ProcessSettings& s, const std::vector<PictureEntry>& entries) {
    return ProcessAlbum(s, entries, nullptr);
  }
};

class AlbumTest : public WindowTest, protected ScratchAlbum {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    UseAlbumFolder(album);
  }

  // Fills the picture list with these names as a scan shows them, in this order.
  void ListPictures(const std::vector<std::string>& names) {
    SetAlbumEntries(EntriesOfNames(names));
  }

  // Rename check, reduce option (NoAdjustOption for none) and thumbnails check.
  void ChooseProcessOptions(bool rename, int reduceOption, bool thumbnails) {
    SetControlState(RenameCheck, rename ? 1 : 0);
    SetControlState(reduceOption, 1);
    SetControlState(ThumbnailsCheck, thumbnails ? 1 : 0);
  }

  void PressProcess() {
    Click(ProcessButton);
    EXPECT_TRUE(Pump());
  }
};
