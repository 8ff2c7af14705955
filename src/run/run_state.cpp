/*
 * Keeps the run's switches readable from every thread and keeps the window's thread responsive
 * while it waits. On the thread that the event pump serves, Switches first copies the settings
 * into atomics; on other threads it only loads them, so a worker sees the values of the last
 * refresh. RunWait loops over ServeWindowThread, which repeats that refresh when it is given a
 * context, so changed settings reach the workers during long waits.
 */
#include "run/run_state.h"

#include <algorithm>
#include <chrono>
#include <thread>
#include <utility>

#include "platform/clock.h"
#include "platform/event_pump.h"
#include "platform/gbtext.h"
#include "platform/window_thread.h"
#include "run/article_steps.h"
#include "text/text_numbers.h"

namespace pm {

RunContext::RunContext(SiteList& siteList, RunLog& runLog, Text dir, SettingsSource settings)
    : sites(siteList), log(runLog), programDir(std::move(dir)), settings_(std::move(settings)) {}

GlobalSettings RunContext::Settings() const { return settings_ ? settings_() : GlobalSettings{}; }

void RunContext::RefreshSwitches() {
  const GlobalSettings s = Settings();
  // The stores are separate, so a reader on another thread may see some values new and others
  // still old. Relaxed order is enough because no other data is published through them.
  quotaOn_.store(s.globalQuotaOn, std::memory_order_relaxed);
  quota_.store(s.globalQuota, std::memory_order_relaxed);
  retry_.store(s.retryOnFailure, std::memory_order_relaxed);
  accessMethod_->store(static_cast<int>(s.accessMethod), std::memory_order_relaxed);
}

AccessMethodProvider RunContext::AccessMethodSource() const {
  // The provider takes its own share of the atomic and a copy of the settings source, not `this`,
  // so it can outlive the context.
  std::shared_ptr<std::atomic<int>> snapshot = accessMethod_;
  return [settings = settings_, snapshot] {
    if (PumpServesThisThread()) return settings ? settings().accessMethod : GlobalSettings{}.accessMethod;
    return static_cast<AccessMethod>(snapshot->load(std::memory_order_relaxed));
  };
}

RunSwitches RunContext::Switches() {
  if (PumpServesThisThread()) RefreshSwitches();
  return RunSwitches{quotaOn_.load(std::memory_order_relaxed), quota_.load(std::memory_order_relaxed),
                     retry_.load(std::memory_order_relaxed)};
}

int RunContext::Quota(const SiteConfig& site) {
  const RunSwitches s = Switches();
  // With the global box ticked at 5, a site set to 20 gets 5. A ticked 0 is returned as 0 and does
  // not fall back to the site's number.
  return s.globalQuotaOn ? s.globalQuota : site.updateQuantity;
}

bool RunWait(std::int64_t ms, const std::atomic<bool>* stop, RunContext* context) {
  if (!PumpServesThisThread()) return SleepMs(ms, stop, false);
  // Short steps: a worker that needs the window's thread (a control read, a
  // log row) is served within a millisecond, not at the end of a 10 ms step.
  const std::int64_t end = UptimeMs() + std::max<std::int64_t>(ms, 0);
  for (;;) {
    // Tested before the time left, so a set stop gives false even when `ms` is 0.
    if (stop != nullptr && stop->load()) return false;
    ServeWindowThread(context);
    const std::int64_t left = end - UptimeMs();
    if (left <= 0) return true;
    TheClock().Sleep(std::min<std::int64_t>(left, 1));
  }
}

void ServeWindowThread(RunContext* context) {
  constexpr std::int64_t kEventsEveryMs = 10;
  thread_local std::int64_t lastEvents = 0;
  const std::int64_t now = UptimeMs();
  // A clock set back (a test's) counts as due.
  if (now - lastEvents >= kEventsEveryMs || now < lastEvents) {
    ProcessPendingEvents();
    if (context != nullptr) context->RefreshSwitches();
    // The clock is read again because handling the events may itself take long; the 10 ms count
    // from their end.
    lastEvents = UptimeMs();
  } else {
    RunQueuedWindowJobs();
  }
}

void NoteSiteFailure(SiteRun& site, const Text& reason, bool post) {
  if (post) ++site.failedCount;
  constexpr std::size_t kMaxReasons = 50;
  // A full list drops new reasons, but the failed post has already been counted above.
  if (site.failures.size() >= kMaxReasons) return;
  if (std::find(site.failures.begin(), site.failures.end(), reason) == site.failures.end())
    site.failures.push_back(reason);
}

}  // namespace pm
