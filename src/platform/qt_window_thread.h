#pragma once
// The window-thread hand-off on Qt Core: the thread that runs the Qt
// application (a QCoreApplication is enough) is the window's thread. The
// program without a window installs it as it is; the Qt toolkit carries its
// jobs through it.
#include "platform/window_thread.h"

namespace pm {

class QtWindowThread final : public WindowThread {
 public:
  // The process's one; never destroyed, as workers may still post while the
  // process ends.
  static QtWindowThread& Instance();

  // Without a Qt application nothing is the window's thread: jobs waited for
  // return at once without running, posted ones are dropped.
  bool OnWindowThread() const override;
  void RunOnWindowThread(const std::function<void()>& job) override;
  void PostToWindowThread(std::function<void()> job) override;
  void RunQueuedJobs() override;

 private:
  QtWindowThread() = default;
};

}  // namespace pm
