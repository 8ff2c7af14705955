#pragma once
// The one stop flag of the batch tool window: every operation of the window
// clears it when it starts and tests it between requests and between sites,
// so a stop click on any of them stops whichever is running.
#include <atomic>

namespace pm {

class BatchStopFlag {
 public:
  void Set() { flag_.store(true); }
  void Clear() { flag_.store(false); }
  bool IsSet() const { return flag_.load(); }
  const std::atomic<bool>& Raw() const { return flag_; }

 private:
  std::atomic<bool> flag_{false};
};

}  // namespace pm
