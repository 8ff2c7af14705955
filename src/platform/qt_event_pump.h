#pragma once
// The program's event pump: the queued events of the Qt application's thread
// (Qt Core only, so the engine can use it without widgets).
#include "platform/event_pump.h"

namespace pm {

class QtEventPump final : public EventPump {
 public:
  void ProcessPendingEvents() override;
  bool ServesThisThread() const override;
};

}  // namespace pm
