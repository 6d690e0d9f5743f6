// bench/windows.cpp - the moments of start-up, Set order and browsing, in Quorel's window and
// in a bare toolkit window, each in a process of its own; and the main window's controls made
// again with the toolkit alone.
#include "bench/windows.h"

#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QGroupBox>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QWindow>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>

#include "app/startup.h"
#include "toolkit/controls.h"
#include "toolkit/toolkit.h"
#include "toolkit/toolkit_qt.h"
#include "ui/foldercaptions.h"
#include "ui/mainwindow.h"
#include "ui/selection.h"
#include "ui/setorder.h"
#include "workspace/previews.h"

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

// One control of a shown window as the toolkit alone would make it again: its kind, box,
// text, font, filled background, and a list's entries and current row.
QJsonObject DescribeControl(QWidget* w, QWidget* content) {
  QPoint at = w->mapTo(content, QPoint(0, 0));
  QJsonObject c{{"x", at.x()},
                {"y", at.y()},
                {"w", w->width()},
                {"h", w->height()},
                {"font", w->font().toString()}};
  if (w->autoFillBackground()) c["fill"] = w->palette().color(QPalette::Window).name();
  if (auto* g = qobject_cast<QGroupBox*>(w)) {
    c["kind"] = "frame", c["text"] = g->title();
  } else if (auto* b = qobject_cast<QCheckBox*>(w)) {
    c["kind"] = "check", c["text"] = b->text();
  } else if (auto* o = qobject_cast<QRadioButton*>(w)) {
    c["kind"] = "option", c["text"] = o->text();
  } else if (auto* p = qobject_cast<QPushButton*>(w)) {
    c["kind"] = "button", c["text"] = p->text();
  } else if (auto* f = qobject_cast<QLineEdit*>(w)) {
    c["kind"] = "field", c["text"] = f->text();
  } else if (auto* e = qobject_cast<QPlainTextEdit*>(w)) {
    c["kind"] = "editor", c["text"] = e->toPlainText();
  } else if (auto* l = qobject_cast<QListWidget*>(w)) {
    QJsonArray entries;
    for (int i = 0; i < l->count(); ++i) entries.append(l->item(i)->text());
    c["kind"] = "list", c["entries"] = entries, c["current"] = l->currentRow();
  } else if (auto* t = qobject_cast<QLabel*>(w)) {
    c["kind"] = "label", c["text"] = t->text();
  } else {
    c["kind"] = "widget";
  }
  return c;
}

QWidget* MakeControlAgain(const QJsonObject& c, QWidget* window) {
  QString kind = c["kind"].toString(), text = c["text"].toString();
  QWidget* w = nullptr;
  if (kind == "frame") {
    w = new QGroupBox(text, window);
    w->lower();
  } else if (kind == "check") {
    w = new QCheckBox(text, window);
  } else if (kind == "option") {
    w = new QRadioButton(text, window);
  } else if (kind == "button") {
    w = new QPushButton(text, window);
  } else if (kind == "field") {
    w = new QLineEdit(text, window);
  } else if (kind == "editor") {
    w = new QPlainTextEdit(text, window);
  } else if (kind == "list") {
    auto* l = new QListWidget(window);
    for (const QJsonValue& entry : c["entries"].toArray()) l->addItem(entry.toString());
    l->setCurrentRow(c["current"].toInt());
    w = l;
  } else if (kind == "label") {
    w = new QLabel(text, window);
  } else {
    w = new QWidget(window);
  }
  QFont font;
  if (font.fromString(c["font"].toString())) w->setFont(font);
  if (c.contains("fill")) {
    QPalette p = w->palette();
    p.setColor(QPalette::Window, QColor(c["fill"].toString()));
    w->setPalette(p);
    w->setAutoFillBackground(true);
  }
  w->setGeometry(c["x"].toInt(), c["y"].toInt(), c["w"].toInt(), c["h"].toInt());
  return w;
}

// Quorel started as from the command line on the folder, its window shown and what start-up
// queued handled.
bool StartQuorelOn(const std::string& folder) {
  int argc = 1;
  char name[] = "quorel";
  char* argv[] = {name, nullptr};
  if (OpenToolWindow(argc, argv, folder + "/") != AlbumOpen) return false;
  RunPendingEvents();
  return true;
}

}  // namespace

void PrintMoment(const WindowMoment& m) {
  std::printf("moment %lld %lld %.3f %ld %lld\n", m.mapped, m.shown, m.orderMs, m.peakKb,
              m.captioned);
  std::fflush(stdout);
}

bool ReadMoment(const std::string& line, WindowMoment& m) {
  return std::sscanf(line.c_str(), "moment %lld %lld %lf %ld %lld", &m.mapped, &m.shown, &m.orderMs,
                     &m.peakKb, &m.captioned) == 5;
}

// The window is on the screen before the first picture is read: the first read marks it.
int RunQuorelWindow(const std::string& folder, int clicks) {
  WindowMoment m;
  static std::atomic<long long> firstRead{0};
  WatchPreviewReads([](const std::string&) {
    long long none = 0;
    firstRead.compare_exchange_strong(none, Now());
  });
  if (!StartQuorelOn(folder)) return 1;
  m.shown = Now();
  m.mapped = firstRead.load();
  FinishFolderCaptions();
  m.captioned = Now();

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

int DescribeQuorelWindow(const std::string& folder, const std::string& file) {
  if (!StartQuorelOn(folder)) return 1;
  QWidget* shown = WindowWidget(MainWindow);
  // The controls sit on the window's one content widget.
  QWidget* content =
      shown ? shown->findChild<QWidget*>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
  if (!content) return 1;
  QJsonArray controls;
  // Controls inside a frame's box stand on the frame.
  for (QWidget* w : content->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
    controls.append(DescribeControl(w, content));
    if (qobject_cast<QGroupBox*>(w))
      for (QWidget* inner : w->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
        controls.append(DescribeControl(inner, content));
  }
  QJsonObject window{{"w", shown->width()},
                     {"h", shown->height()},
                     {"title", shown->windowTitle()},
                     {"controls", controls}};
  QFile out(QString::fromStdString(file));
  bool written = out.open(QIODevice::WriteOnly) &&
                 out.write(QJsonDocument(window).toJson(QJsonDocument::Compact)) > 0;
  StopFolderCaptions();
  StopToolkit();
  return written ? 0 : 1;
}

int RunControlsWindow(const std::string& file) {
  WindowMoment m;
  int argc = 1;
  char name[] = "controls";
  char* argv[] = {name, nullptr};
  QApplication app(argc, argv);
  QFile in(QString::fromStdString(file));
  if (!in.open(QIODevice::ReadOnly)) return 1;
  QJsonObject described = QJsonDocument::fromJson(in.readAll()).object();
  QWidget window;
  window.setWindowTitle(described["title"].toString());
  window.resize(described["w"].toInt(), described["h"].toInt());
  // Shown first, as Quorel's window is, so that the display maps it while the controls are
  // made.
  window.show();
  for (const QJsonValue& c : described["controls"].toArray())
    MakeControlAgain(c.toObject(), &window)->show();
  WaitUntilExposed(window);
  m.mapped = m.shown = Now();
  m.peakKb = PeakKb();
  PrintMoment(m);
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
