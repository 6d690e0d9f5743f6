// bench/windows.cpp - the moments of start-up, Set order and browsing, in Quorel's window and
// in a bare toolkit window, each in a process of its own.
#include "bench/windows.h"

#include <QApplication>
#include <QLabel>
#include <QListWidget>
#include <QPixmap>
#include <QWindow>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>

#include "app/startup.h"
#include "toolkit/controls.h"
#include "toolkit/toolkit.h"
#include "ui/mainwindow.h"
#include "ui/setorder.h"
#include "workspace/previews.h"
#include "workspace/selection.h"

namespace {

long long Now() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

double MsSince(long long start) { return double(Now() - start) / 1e6; }

// The most memory the process has held, from the kernel's own count.
long PeakKb() {
  std::ifstream status("/proc/self/status");
  std::string word;
  long kb = 0;
  while (status >> word)
    if (word == "VmHWM:" && status >> kb) break;
  return kb;
}

// Waits, as the window's own start-up does, until the display shows the window.
void WaitUntilExposed(QWidget& w) {
  for (int i = 0; i < 200 && !(w.windowHandle() && w.windowHandle()->isExposed()); ++i)
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents, 5);
}

}  // namespace

void PrintMoment(const WindowMoment& m) {
  std::printf("moment %lld %lld %.3f %ld\n", m.mapped, m.shown, m.orderMs, m.peakKb);
  std::fflush(stdout);
}

bool ReadMoment(const std::string& line, WindowMoment& m) {
  return std::sscanf(line.c_str(), "moment %lld %lld %lf %ld", &m.mapped, &m.shown, &m.orderMs,
                     &m.peakKb) == 4;
}

// The window is on the screen before the first picture is read: the first read marks it.
int RunQuorelWindow(const std::string& folder, int clicks) {
  WindowMoment m;
  static std::atomic<long long> firstRead{0};
  WatchPreviewReads([](const std::string&) {
    long long none = 0;
    firstRead.compare_exchange_strong(none, Now());
  });
  int argc = 1;
  char name[] = "quorel";
  char* argv[] = {name, nullptr};
  if (OpenToolWindow(argc, argv, folder + "/") != AlbumOpen) return 1;
  RunPendingEvents();
  m.shown = Now();
  m.mapped = firstRead.load();

  // Set order: opened, an entry cut and pasted before the first, the order kept.
  long long start = Now();
  OpenSetOrderWindow();
  ShowWindowNow(SecondaryWindow);
  // Each step as its event handler takes it, and whatever the step queued handled after it.
  SetControlState(OrderList, 3);
  ShowClickedEntry();
  RunPendingEvents();
  CutEntry();
  RunPendingEvents();
  SetControlState(OrderList, 0);
  ShowClickedEntry();
  RunPendingEvents();
  PasteEntry();
  RunPendingEvents();
  ApplyOrder();
  CloseWindow(SecondaryWindow);
  EnableWindow(MainWindow, true);
  RunPendingEvents();
  m.orderMs = MsSince(start);

  for (int i = 1; i < clicks && i < CountItems(PictureList); ++i) {
    SetControlState(PictureList, i);
    SelectPictureEntry();
    RunPendingEvents();
  }
  WaitForPreparedPreviews();
  m.peakKb = PeakKb();
  PrintMoment(m);
  StopToolkit();
  return 0;
}

int RunBareWindow(int width, int height, const std::string& picture, int entries) {
  WindowMoment m;
  int argc = 1;
  char name[] = "bare";
  char* argv[] = {name, nullptr};
  QApplication app(argc, argv);
  QWidget window;
  window.resize(width, height);
  QLabel* label = new QLabel(&window);
  label->setGeometry(10, 10, 200, 150);
  window.show();
  WaitUntilExposed(window);
  m.mapped = Now();
  label->setPixmap(QPixmap(QString::fromStdString(picture)));
  window.repaint();
  QApplication::processEvents();
  m.shown = Now();

  long long start = Now();
  QWidget list;
  list.resize(250, 250);
  QListWidget* items = new QListWidget(&list);
  items->setGeometry(10, 10, 120, 200);
  for (int i = 0; i < entries; ++i) items->addItem(QString("picture%1.jpg").arg(i));
  list.show();
  WaitUntilExposed(list);
  items->insertItem(0, items->takeItem(3));
  items->setCurrentRow(0);
  list.close();
  QApplication::processEvents();
  m.orderMs = MsSince(start);
  m.peakKb = PeakKb();
  PrintMoment(m);
  return 0;
}
