// tests/support/window.cpp - a fresh main window for each test, and input as a person gives it.
#include "tests/support/window.h"

#include <unistd.h>

#include <QApplication>
#include <QListWidget>
#include <QMouseEvent>
#include <QTest>
#include <cstdlib>

#include "page/writer.h"
#include "toolkit/controls.h"
#include "toolkit/toolkit_qt.h"
#include "ui/foldercaptions.h"
#include "ui/mainwindow.h"
#include "workspace/previews.h"
#include "workspace/workspace.h"

namespace {

// A fresh run: the main window as start-up builds it, active, with nothing waiting.
bool OpenFreshMainWindow() {
  ResetWorkspace();
  ResetCaptionSlots();
  LoadWindowFonts();
  if (!BuildMainWindow()) return false;
  QWidget* w = WindowWidget(0);
  // Activation is waited for up to 1000 ms, and a window that never becomes active does not fail
  // the start.
  w->activateWindow();
  (void)QTest::qWaitForWindowActive(w, 1000);
  // Every pending event is handled here, so the test's first input is the next thing the window
  // sees.
  Event e;
  while (PollEvent(e)) {
  }
  return true;
}

}  // namespace

void WindowTest::SetUp() {
  int argc = 0;
  StartToolkit(argc, nullptr);
  // Modal choosers take their answers from this fixture's `answers` until TearDown clears the seam
  // with nullptr.
  AnswerDialogsWith(&answers);
  ASSERT_TRUE(OpenFreshMainWindow());
}

bool RestartTool() {
  // Stops in the same order as TearDown, but leaves the dialog answers set, so they carry over
  // into the new run.
  StopFolderCaptions();
  StopToolkit();
  return OpenFreshMainWindow();
}

void WindowTest::TearDown() {
  StopFolderCaptions();
  StopToolkit();
  AnswerDialogsWith(nullptr);
}

void WindowTest::UseAlbumFolder(const std::string& folder) { Workspace.albumFolder = folder; }

void Click(int control) {
  QWidget* w = ControlWidget(control);
  ASSERT_NE(w, nullptr) << "no control " << control;
  QTest::mouseClick(w, Qt::LeftButton, Qt::NoModifier, w->rect().center());
}

// Posted events wait behind those the window system already queued, where QTest::mouseClick would
// deliver them at once.
void QueueClick(int control) {
  QWidget* w = ControlWidget(control);
  ASSERT_NE(w, nullptr) << "no control " << control;
  QPointF centre = w->rect().center();
  for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease})
    QCoreApplication::postEvent(w, new QMouseEvent(type, centre, w->mapToGlobal(centre),
                                                   Qt::LeftButton, Qt::LeftButton, Qt::NoModifier));
}

void ClickItem(int list, int row) {
  auto* l = qobject_cast<QListWidget*>(ControlWidget(list));
  ASSERT_NE(l, nullptr) << "no list view " << list;
  ASSERT_LT(row, l->count());
  QRect r = l->visualItemRect(l->item(row));
  // An item scrolled out of view cannot take a click at its centre, so the list scrolls to it and
  // its rectangle is measured again.
  if (!l->viewport()->rect().contains(r.center())) {
    l->scrollToItem(l->item(row));
    r = l->visualItemRect(l->item(row));
  }
  QTest::mouseClick(l->viewport(), Qt::LeftButton, Qt::NoModifier, r.center());
}

void PressKey(int control, int qtKey) {
  QWidget* w = ControlWidget(control);
  ASSERT_NE(w, nullptr) << "no control " << control;
  QTest::keyClick(w, static_cast<Qt::Key>(qtKey));
}

void TypeText(int control, const std::string& text) {
  QWidget* w = ControlWidget(control);
  ASSERT_NE(w, nullptr) << "no control " << control;
  w->setFocus();
  QTest::keyClicks(w, ToQt(text));
}

bool Pump() { return RunPendingEvents(); }

std::vector<std::string> ListItems(int list) {
  std::vector<std::string> items;
  for (int i = 0, n = CountItems(list); i < n; i++) items.push_back(ItemText(list, i));
  return items;
}

std::vector<std::string> AlbumNames() {
  std::vector<std::string> names;
  for (const PictureEntry& entry : Workspace.entries) names.push_back(entry.fileName);
  return names;
}

bool PreviewShowsFile(const std::string& path) {
  PictureRef shown = ShownPicture(PicturePreview);
  // The file's preview is made at the shown size so the pixels compare one to one; with nothing
  // shown the result is false.
  PictureRef file = PreviewOf(path, shown ? shown->width : 0, shown ? shown->height : 0);
  return shown && file && shown->channels == file->channels && shown->pixels == file->pixels;
}

void AppendAlbumEntry(const PictureEntry& entry) {
  // The entries are copied and handed to SetAlbumEntries, not pushed onto Workspace.entries
  // directly.
  std::vector<PictureEntry> entries = Workspace.entries;
  entries.push_back(entry);
  SetAlbumEntries(entries);
}

bool RunsAtScaleTwo(const std::string& test) {
  // Once only: a child that still runs at scale 1 goes on, and fails its checks of scale 2,
  // rather than starting another.
  if (ControlPixelRatio(PicturePreview) != 1 || std::getenv("QT_SCALE_FACTOR")) {
    EXPECT_EQ(ControlPixelRatio(PicturePreview), 2);
    return true;
  }
  // readlink writes no terminator; the zeroed buffer and the size less one keep the path
  // terminated.
  char self[4096] = {};
  EXPECT_GT(readlink("/proc/self/exe", self, sizeof self - 1), 0);
  // For example: QT_SCALE_FACTOR=2 '/path/to/tests' --gtest_filter=Suite.Name, with the path
  // quoted in case it holds spaces.
  std::string command = std::string("QT_SCALE_FACTOR=2 '") + self + "' --gtest_filter=" + test;
  EXPECT_EQ(std::system(command.c_str()), 0) << test << " failed at scale 2";
  return false;
}
