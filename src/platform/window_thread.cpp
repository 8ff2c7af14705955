/*
 * Keeps one process-wide WindowThread pointer and forwards the free functions to whichever object
 * it holds at that moment.
 */
#include "platform/window_thread.h"

#include <atomic>
#include <utility>

namespace pm {
namespace {

std::atomic<WindowThread*> installed{nullptr};

}  // namespace

WindowThread* InstallWindowThread(WindowThread* thread) {
  // The exchange does not wait for calls still running on the previous object, which must outlive
  // them.
  return installed.exchange(thread, std::memory_order_acq_rel);
}

bool OnWindowThread() {
  // Loaded once, so a concurrent exchange cannot slip a null between the test and the call.
  WindowThread* thread = installed.load(std::memory_order_acquire);
  return thread != nullptr && thread->OnWindowThread();
}

void RunOnWindowThread(const std::function<void()>& job) {
  if (WindowThread* thread = installed.load(std::memory_order_acquire)) thread->RunOnWindowThread(job);
}

void PostToWindowThread(std::function<void()> job) {
  if (WindowThread* thread = installed.load(std::memory_order_acquire)) thread->PostToWindowThread(std::move(job));
}

void RunQueuedWindowJobs() {
  if (WindowThread* thread = installed.load(std::memory_order_acquire)) thread->RunQueuedJobs();
}

}  // namespace pm
