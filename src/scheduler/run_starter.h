#pragma once
// What the scheduler needs of the publishing run: whether one is going, and
// starting one as a scheduled run. The program passes the run controller's
// entry point; tests pass a fake.
namespace pm {

class RunStarter {
 public:
  virtual ~RunStarter() = default;
  // True while a run is going (also while a start asked for has not begun).
  virtual bool RunGoing() const = 0;
  // Starts a scheduled run; called only when RunGoing() is false. It may
  // return at once (the run then goes on from the event loop) or only when
  // the run has ended.
  virtual void StartScheduledRun() = 0;
};

}  // namespace pm
