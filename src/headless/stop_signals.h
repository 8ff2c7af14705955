#pragma once
// Stop signals (SIGINT and SIGTERM unless told otherwise) as a call on the
// window's thread, so a signal stops a headless run exactly as the stop
// button does and ends the windowed program through its closing path. The
// handler only writes the signal's number to a pipe (all a handler may safely
// do); the pipe is read on the thread that created the object, whenever its
// events are processed, also inside the run's own waits.
#include <QObject>
#include <atomic>
#include <csignal>
#include <functional>
#include <vector>

class QSocketNotifier;

namespace pm {

class StopSignals final : public QObject {
 public:
  // One at a time. Until it is destroyed, each of `caught` calls `onSignal`
  // with the signal's number; the previous handlers come back after.
  explicit StopSignals(std::function<void(int signal)> onSignal, std::vector<int> caught = {SIGINT, SIGTERM});
  ~StopSignals() override;
  StopSignals(const StopSignals&) = delete;
  StopSignals& operator=(const StopSignals&) = delete;

  // False when the pipe or the handlers could not be set up.
  bool Ok() const { return notifier_ != nullptr; }

  // Every caught signal also sets `flag` in the handler itself (null: none),
  // before the call on the window's thread: a run's stop flag, so requests
  // under way end even while that thread waits in one of them. The flag
  // must outlive this object or the next call.
  void RaiseOnSignal(std::atomic<bool>* flag);

 private:
  void Drain();

  std::function<void(int)> onSignal_;
  std::vector<int> caught_;
  std::vector<struct sigaction> previous_;
  QSocketNotifier* notifier_ = nullptr;
};

}  // namespace pm
