#pragma once
// An event pump a test scripts: it serves the thread that made it, counts its
// calls there and runs the test's handler in each. It installs itself for its
// lifetime (the pump before comes back afterwards).
#include <atomic>
#include <functional>
#include <thread>
#include <utility>

#include "platform/event_pump.h"

namespace pm::test {

class TestEventPump final : public EventPump {
 public:
  explicit TestEventPump(std::function<void()> handler = {})
      : handler_(std::move(handler)), thread_(std::this_thread::get_id()), before_(SetEventPump(this)) {}
  ~TestEventPump() override { SetEventPump(before_); }
  TestEventPump(const TestEventPump&) = delete;
  TestEventPump& operator=(const TestEventPump&) = delete;

  void ProcessPendingEvents() override {
    if (!ServesThisThread()) return;
    ++calls_;
    if (handler_) handler_();
  }
  bool ServesThisThread() const override { return std::this_thread::get_id() == thread_; }
  int Calls() const { return calls_.load(); }

 private:
  std::function<void()> handler_;
  std::thread::id thread_;
  std::atomic<int> calls_{0};
  EventPump* before_;
};

// Installs `pump` for a scope (e.g. the program's QtEventPump).
class ScopedEventPump {
 public:
  explicit ScopedEventPump(EventPump& pump) : before_(SetEventPump(&pump)) {}
  ~ScopedEventPump() { SetEventPump(before_); }
  ScopedEventPump(const ScopedEventPump&) = delete;
  ScopedEventPump& operator=(const ScopedEventPump&) = delete;

 private:
  EventPump* before_;
};

}  // namespace pm::test
