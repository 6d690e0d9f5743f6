// toolkit/startup.cpp - StartToolkit and StopToolkit: the application started on the display,
// or one line on stderr when there is none, with the font configuration read on the second
// core meanwhile, and the filters the toolkit installs.
//
// Without a display Qt's platform start-up aborts the process after a page of plugin advice.
// A missing display is caught before Qt starts; one that is named but cannot be reached is
// caught by the fatal message of Qt's start-up. Either way the user reads one line on stderr
// and the tool ends with status 1.
#include <QAccessible>
#include <QApplication>
#include <cstdio>
#include <cstdlib>
#include <system_error>
#include <thread>
#include <utility>

#include <fontconfig/fontconfig.h>

#include "toolkit/accessibility.h"
#include "toolkit/fonts.h"
#include "toolkit/handback.h"
#include "toolkit/internal.h"
#include "toolkit/lists.h"
#include "toolkit/making.h"

namespace toolkit {

namespace {

bool DisplayIsNamed() {
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) {
    const char* value = std::getenv(name);
    if (value && *value) return true;
  }
  return false;
}

void SayNoWindowCanOpen(const QString& reason) {
  QByteArray line = "quorel: cannot open a window: " + reason.trimmed().toLocal8Bit() + "\n";
  std::fputs(line.constData(), stderr);
}

// Messages of the start are held back: when it fails, the first of them is the reason.
void HoldStartMessages(QtMsgType type, const QMessageLogContext&, const QString& text) {
  std::vector<std::pair<QtMsgType, QString>>& held = Kit().startMessages;
  if (type != QtFatalMsg) {
    held.emplace_back(type, text);
    return;
  }
  SayNoWindowCanOpen(held.empty() ? text : held.front().second);
  std::_Exit(1);
}

// The font configuration takes milliseconds to read, and the connection to the display leaves
// the second core idle meanwhile: read there, it is ready when the first text asks for a font.
// Without a thread to spare, the first text reads it.
std::thread ReadFontConfiguration() {
  try {
    return std::thread([] { FcInit(); });
  } catch (const std::system_error&) {
    return {};
  }
}

bool StartQt(int& argc, char** argv) {
  if (!DisplayIsNamed()) {
    SayNoWindowCanOpen(QStringLiteral("no display (DISPLAY and WAYLAND_DISPLAY are not set)"));
    return false;
  }
  ToolkitState& kit = Kit();
  kit.handlerBeforeStart = qInstallMessageHandler(HoldStartMessages);
  std::thread fonts = ReadFontConfiguration();
  new QApplication(argc, argv);
  if (fonts.joinable()) fonts.join();
  qInstallMessageHandler(kit.handlerBeforeStart);
  for (const auto& [type, text] : std::exchange(kit.startMessages, {}))
    if (kit.handlerBeforeStart) kit.handlerBeforeStart(type, QMessageLogContext(), text);
  return true;
}

}  // namespace

}  // namespace toolkit

using namespace toolkit;

bool StartToolkit(int& argc, char** argv) {
  // The desktop entry's name: a Wayland compositor ties the windows to the menu entry and its
  // icon by it (the app id), and so do X11 desktops that read it.
  QGuiApplication::setDesktopFileName(QStringLiteral("io.github.quorel.Quorel"));
  if (!qApp && !StartQt(argc, argv)) return false;
  QApplication::setQuitOnLastWindowClosed(false);
  UseInterfaceFont();
  ToolkitState& kit = Kit();
  // Installed once for the life of the process, like the application they watch.
  if (!kit.x11FocusWatcher) {
    QAccessible::installFactory(AccessibleOf);
    kit.x11FocusWatcher = new X11FocusWatcher;
    qApp->installNativeEventFilter(kit.x11FocusWatcher);
    auto* activationWatcher = new ActivationWatcher;
    activationWatcher->setParent(qApp);
    qApp->installEventFilter(activationWatcher);
  }
  if (!kit.focusWatcher) kit.focusWatcher = new FocusWatcher;
  if (!kit.listClickWatcher) kit.listClickWatcher = new ListClickWatcher;
  return true;
}

void StopToolkit() {
  CloseWindow(1);
  CloseWindow(0);
  Kit().queue.clear();
}
