// tests/support/album.h - an album folder inside a scratch folder, with the main window
// pointed at it, for tests of commands that work on the album's files.
#pragma once
#include <QTest>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "page/writer.h"
#include "system/text.h"
#include "tests/support/fixtures.h"
#include "tests/support/window.h"
#include "toolkit/controls.h"
#include "toolkit/toolkit.h"
#include "toolkit/toolkit_qt.h"
#include "ui/mainwindow.h"
#include "workspace/scan.h"
#include "workspace/workspace.h"
#include "ui/commands.h"

class AlbumTest : public WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    album = scratch / "album/";
    MakeFolder(album);
    UseAlbumFolder(album);
  }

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

  // Fills the picture list with these names as a scan shows them, in this order.
  void ListPictures(const std::vector<std::string>& names) {
    std::vector<PictureEntry> entries;
    for (const std::string& name : names) entries.push_back(MakePictureEntry(name, ""));
    SetAlbumEntries(entries);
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

  std::string Path(const std::string& name) const { return album + name; }

  TempFolder scratch;
  std::string album;  // scratch + "album/", so that a test sees what lands beside the album
};
