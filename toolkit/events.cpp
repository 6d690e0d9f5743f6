// toolkit/events.cpp - the event queue, filled by the controls and windows and read by the
// tool's loop between the window system's events; work handed to the window's thread, and
// work run beside it while the windows go on answering.
#include "toolkit/events.h"

#include <QApplication>
#include <QEventLoop>
#include <QMetaObject>
#include <QPointer>
#include <exception>
#include <memory>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "toolkit/internal.h"

namespace toolkit {

void Post(int control) { PostEvent({ControlEvent, control}); }

namespace {

// Input that reaches a widget by other ways than the window system's queue (posted or sent
// to it) waits too: each event is kept, a copy, and posted to its receiver afterwards.
class InputHolder : public QObject {
 public:
  ~InputHolder() override {
    for (auto& [receiver, event] : held)
      if (receiver) QCoreApplication::postEvent(receiver, event.release());
  }

 protected:
  bool eventFilter(QObject* receiver, QEvent* e) override {
    if (!IsUserInput(e)) return false;
    held.emplace_back(receiver, e->clone());
    return true;
  }

 private:
  std::vector<std::pair<QPointer<QObject>, std::unique_ptr<QEvent>>> held;
};

// On the window's thread. Held while a wait lasts: the work may change what the waiting
// procedure is in the middle of changing (a caption arriving for the entry being shown).
void RunOrHold(const std::function<void()>& work) {
  if (Kit().waitsForWork > 0)
    Kit().heldWork.push_back(work);
  else
    work();
}

// The work held while waiting goes back to the end of the queue, in the order it came.
void PostHeldWork() {
  std::vector<std::function<void()>> held;
  held.swap(Kit().heldWork);
  for (std::function<void()>& work : held) CallOnWindowThread(std::move(work));
}

}  // namespace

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
  if (application)
    QMetaObject::invokeMethod(
        application, [work = std::move(work)] { RunOrHold(work); }, Qt::QueuedConnection);
}

// The window's thread turns through its events, user input left waiting in the window
// system's queue, until the work's thread posts that it is done.
void RunWhileWindowsAnswer(const std::function<void()>& work) {
  ToolkitState& kit = Kit();
  if (!qApp || kit.waitsForWork > 0) {
    work();
    return;
  }
  QEventLoop loop;
  std::exception_ptr failure;
  std::thread worker;
  try {
    worker = std::thread([&] {
      try {
        work();
      } catch (...) {
        failure = std::current_exception();
      }
      QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
    });
  } catch (const std::system_error&) {
    work();
    return;
  }
  ++kit.waitsForWork;
  {
    InputHolder holder;
    qApp->installEventFilter(&holder);
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    worker.join();
    qApp->removeEventFilter(&holder);
  }
  --kit.waitsForWork;
  PostHeldWork();
  if (failure) std::rethrow_exception(failure);
}
