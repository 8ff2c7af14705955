#pragma once
// Processing pending events while a long operation waits. Logic that lets the
// window handle its events between steps calls ProcessPendingEvents(); the
// program installs its pump once at start-up, tests install their own (or
// none). Handlers run inside the pump may re-enter the caller.
namespace pm {

class EventPump {
 public:
  virtual ~EventPump() = default;
  // Handles what is queued for the thread it serves and returns; called on
  // another thread it does nothing.
  virtual void ProcessPendingEvents() = 0;
  // True on the thread whose events it processes (the window's thread).
  virtual bool ServesThisThread() const = 0;
};

// Installs `pump` process-wide (not owned; it must outlive its use) and
// returns the one installed before. nullptr: no pump, waits process nothing.
EventPump* SetEventPump(EventPump* pump);
EventPump* CurrentEventPump();

// Runs the installed pump once; nothing when none is installed.
void ProcessPendingEvents();
// Whether the calling thread has events that a wait should keep processing.
bool PumpServesThisThread();

}  // namespace pm
