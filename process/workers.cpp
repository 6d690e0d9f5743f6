// process/workers.cpp - worker threads for the passes of Process.
#include "process/workers.h"

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>
#include <vector>

namespace {

int chosenWorkers;  // 0: one per core

int CountWorkers() {
  if (chosenWorkers > 0) return chosenWorkers;
  return std::max(1, int(std::thread::hardware_concurrency()));
}

// A picture too large for the memory at hand fails like a bad one, on any thread.
// Each piece of work is one picture's job: however many workers run, one large picture at a
// time is in memory. The work's own pictures are gone before the job ends.
PictureRef DoWork(const PictureWork& work, int index) {
  try {
    PictureJob job;
    return work(index);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

// What the workers and the showing thread share during one RunInOrder.
struct Run {
  Run(const PictureWork& w, int n, int a)
      : work(w), count(n), ahead(a), results(size_t(n)), done(size_t(n)) {}
  const PictureWork& work;
  int count;
  int ahead;  // how far past the shown picture work may start
  std::mutex lock;
  std::condition_variable changed;
  int next = 0;   // the next picture to start on
  int shown = 0;  // pictures already handed to show
  std::vector<PictureRef> results;
  std::vector<char> done;
};

void WorkUntilDone(Run& run) {
  for (;;) {
    int index;
    {
      std::unique_lock<std::mutex> hold(run.lock);
      run.changed.wait(hold,
                       [&] { return run.next >= run.count || run.next < run.shown + run.ahead; });
      if (run.next >= run.count) return;
      index = run.next++;
    }
    PictureRef result = DoWork(run.work, index);
    {
      std::lock_guard<std::mutex> hold(run.lock);
      run.results[size_t(index)] = std::move(result);
      run.done[size_t(index)] = 1;
    }
    run.changed.notify_all();
  }
}

PictureRef TakeResult(Run& run, int index) {
  std::unique_lock<std::mutex> hold(run.lock);
  run.changed.wait(hold, [&] { return run.done[size_t(index)] != 0; });
  PictureRef result = std::move(run.results[size_t(index)]);
  run.shown = index + 1;
  hold.unlock();
  run.changed.notify_all();
  return result;
}

// Threads that cannot be had leave the work to those that could, or to the calling thread.
std::vector<std::thread> StartWorkers(Run& run, int workers) {
  std::vector<std::thread> threads;
  try {
    for (int i = 0; i < workers; ++i) threads.emplace_back(WorkUntilDone, std::ref(run));
  } catch (const std::system_error&) {
  } catch (const std::bad_alloc&) {
  }
  return threads;
}

// Pictures not yet started are left alone.
void StopWorkers(Run& run, std::vector<std::thread>& threads) {
  {
    std::lock_guard<std::mutex> hold(run.lock);
    run.next = run.count;
  }
  run.changed.notify_all();
  for (std::thread& t : threads) t.join();
}

}  // namespace

void SetProcessWorkers(int workers) { chosenWorkers = std::max(workers, 0); }

void RunInOrder(int count, const PictureWork& work, const ShowResult& show) {
  int workers = std::min(count, CountWorkers());
  if (workers <= 1) {
    for (int index = 0; index < count; ++index) show(index, DoWork(work, index));
    return;
  }
  Run run(work, count, 2 * workers);
  std::vector<std::thread> threads = StartWorkers(run, workers);
  if (threads.empty()) {
    for (int index = 0; index < count; ++index) show(index, DoWork(work, index));
    return;
  }
  try {
    for (int index = 0; index < count; ++index) show(index, TakeResult(run, index));
  } catch (...) {
    StopWorkers(run, threads);
    throw;
  }
  StopWorkers(run, threads);
}
