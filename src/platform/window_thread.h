#pragma once
// Handing work to the window's thread (the thread whose events the program
// processes), for logic that must not name a window: a worker queues what the
// window's thread owns (a site record, a row to show) instead of touching it.
// The installed window thread (platform/qt_window_thread.h, on Qt Core; the
// Qt toolkit hands its calls through the same one) carries the jobs;
// without one, nothing runs on a window's thread and queued jobs are dropped.
#include <functional>

namespace pm {

// What carries jobs to the window's thread.
class WindowThread {
 public:
  virtual ~WindowThread() = default;
  virtual bool OnWindowThread() const = 0;
  virtual void RunOnWindowThread(const std::function<void()>& job) = 0;
  virtual void PostToWindowThread(std::function<void()> job) = 0;
  // Runs only the jobs that other threads queued or wait for (window's
  // thread only): no input, no timers, no paints. A loop that serves workers
  // every millisecond calls this in between full processing of its events.
  virtual void RunQueuedJobs() {}
};

// Installs `thread` (not owned; nullptr: none) and returns the one before.
WindowThread* InstallWindowThread(WindowThread* thread);

// True on the window's thread.
bool OnWindowThread();
// Runs `job` on the window's thread and waits for it (at once when already there).
void RunOnWindowThread(const std::function<void()>& job);
// Queues `job` for the window's thread and returns without waiting; jobs run
// in the order they were queued.
void PostToWindowThread(std::function<void()> job);
// On the window's thread: runs the jobs queued or waited for so far, and
// nothing else of its events (no input, timers or paints).
void RunQueuedWindowJobs();

}  // namespace pm
