/*
 * Holds the process-wide pump in one atomic pointer and forwards calls to it; null means no pump.
 */
#include "platform/event_pump.h"

#include <atomic>

namespace pm {
namespace {

std::atomic<EventPump*> installed{nullptr};

}  // namespace

EventPump* SetEventPump(EventPump* pump) { return installed.exchange(pump, std::memory_order_acq_rel); }

EventPump* CurrentEventPump() { return installed.load(std::memory_order_acquire); }

void ProcessPendingEvents() {
  // Loaded once, so a concurrent SetEventPump(nullptr) cannot null the pointer between test and
  // call.
  if (EventPump* pump = installed.load(std::memory_order_acquire)) pump->ProcessPendingEvents();
}

bool PumpServesThisThread() {
  EventPump* pump = installed.load(std::memory_order_acquire);
  return pump != nullptr && pump->ServesThisThread();
}

}  // namespace pm
