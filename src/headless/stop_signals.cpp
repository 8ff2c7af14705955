/*
 * Carries signals into Qt's event loop: OnSignal writes to a pipe, the notifier wakes Drain, and
 * Drain makes the call. A handler is given no object, so the pipe and the flag pointer are shared
 * by the whole process. That is why one StopSignals can be live at a time.
 */
#include "headless/stop_signals.h"

#include <fcntl.h>
#include <unistd.h>

#include <QSocketNotifier>
#include <cerrno>
#include <csignal>
#include <utility>

namespace pm {

namespace {

int g_pipe[2] = {-1, -1};
std::atomic<std::atomic<bool>*> g_raise{nullptr};
static_assert(std::atomic<bool>::is_always_lock_free && std::atomic<std::atomic<bool>*>::is_always_lock_free,
              "a signal handler may only touch lock-free atomics");

void OnSignal(int signal) {
  // The interrupted code may be about to read errno, which write can change.
  const int saved = errno;
  if (std::atomic<bool>* flag = g_raise.load()) flag->store(true);
  const unsigned char number = static_cast<unsigned char>(signal);
  // A full pipe already holds a wake-up; dropping this one loses nothing.
  [[maybe_unused]] const ssize_t written = ::write(g_pipe[1], &number, 1);
  errno = saved;
}

}  // namespace

StopSignals::StopSignals(std::function<void(int)> onSignal, std::vector<int> caught)
    : onSignal_(std::move(onSignal)), caught_(std::move(caught)) {
  // An open pipe belongs to another live object; notifier_ then stays null and the destructor
  // leaves that pipe alone.
  if (g_pipe[0] >= 0 || ::pipe2(g_pipe, O_CLOEXEC | O_NONBLOCK) != 0) return;
  struct sigaction action {};
  action.sa_handler = OnSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  previous_.resize(caught_.size());
  for (std::size_t i = 0; i < caught_.size(); ++i) ::sigaction(caught_[i], &action, &previous_[i]);
  notifier_ = new QSocketNotifier(g_pipe[0], QSocketNotifier::Read, this);
  connect(notifier_, &QSocketNotifier::activated, this, [this] { Drain(); });
}

void StopSignals::RaiseOnSignal(std::atomic<bool>* flag) { g_raise.store(flag); }

StopSignals::~StopSignals() {
  g_raise.store(nullptr);
  if (notifier_ == nullptr) return;
  // Handlers go back before the pipe closes, or a late signal could write to a reused descriptor.
  for (std::size_t i = 0; i < caught_.size(); ++i) ::sigaction(caught_[i], &previous_[i], nullptr);
  delete notifier_;
  ::close(g_pipe[0]);
  ::close(g_pipe[1]);
  g_pipe[0] = g_pipe[1] = -1;
}

void StopSignals::Drain() {
  unsigned char number = 0;
  while (::read(g_pipe[0], &number, 1) == 1) {
    if (onSignal_) onSignal_(number);
  }
}

}  // namespace pm
