#include "platform/window_thread.h"

#include <utility>

#include "platform/toolkit.h"

namespace pm {

bool OnWindowThread() { return ui::Ui().OnWindowThread(); }

void RunOnWindowThread(const std::function<void()>& job) { ui::Ui().RunOnWindowThread(job); }

void PostToWindowThread(std::function<void()> job) { ui::Ui().PostToWindowThread(std::move(job)); }

}  // namespace pm
