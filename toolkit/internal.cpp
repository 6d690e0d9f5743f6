// toolkit/internal.cpp - the toolkit's state, controls and windows found by number, and the
// text conversions between the tool's UTF-8 and Qt.
#include "toolkit/internal.h"

#include <QStringDecoder>

#include "toolkit/toolkit_qt.h"
#include "toolkit/windows.h"

namespace toolkit {

ToolkitState& Kit() {
  static ToolkitState state;
  return state;
}

ControlRecord* Find(int control) {
  auto it = Kit().controls.find(control);
  if (it == Kit().controls.end() || !it->second.widget) return nullptr;
  return &it->second;
}

bool IsWindowNumber(int window) { return window == 0 || window == 1; }

ToolWindow* WindowOf(int window) {
  return IsWindowNumber(window) ? Kit().windows[window] : nullptr;
}

void DestroyControl(int control) {
  auto it = Kit().controls.find(control);
  if (it == Kit().controls.end()) return;
  delete it->second.widget.data();
  Kit().controls.erase(it);
}

}  // namespace toolkit

using namespace toolkit;

QString ToQt(const std::string& text) {
  // Text that is not UTF-8 (pages from elsewhere) is taken as Latin-1 rather than mangled.
  QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  QString s = utf8(QByteArrayView(text.data(), static_cast<qsizetype>(text.size())));
  if (utf8.hasError()) return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
  return s;
}

std::string FromQt(const QString& text) { return text.toUtf8().toStdString(); }

QWidget* WindowWidget(int window) { return WindowOf(window); }

QWidget* ControlWidget(int control) {
  ControlRecord* r = Find(control);
  return r ? r->widget.data() : nullptr;
}
