// toolkit/events.cpp - the event queue, filled by the controls and windows and read by the
// tool's loop between the window system's events.
#include "toolkit/events.h"

#include <QApplication>
#include <QMetaObject>
#include <utility>

#include "toolkit/internal.h"

namespace toolkit {

void Post(int control) { PostEvent({ControlEvent, control}); }

}  // namespace toolkit

using namespace toolkit;

void PostEvent(Event event) {
  std::deque<Event>& queue = Kit().queue;
  if (!queue.empty() && queue.back() == event) return;
  queue.push_back(event);
}

bool PollEvent(Event& event) {
  QApplication::processEvents();
  std::deque<Event>& queue = Kit().queue;
  if (queue.empty()) return false;
  event = queue.front();
  queue.pop_front();
  return true;
}

Event WaitEvent() {
  std::deque<Event>& queue = Kit().queue;
  while (queue.empty()) QApplication::processEvents(QEventLoop::WaitForMoreEvents);
  Event e = queue.front();
  queue.pop_front();
  return e;
}

void CallOnWindowThread(std::function<void()> work) {
  QCoreApplication* application = QCoreApplication::instance();
  if (application) QMetaObject::invokeMethod(application, std::move(work), Qt::QueuedConnection);
}
