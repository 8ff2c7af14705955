/*
 * Turns SIGINT and SIGTERM into callbacks run from the Qt event loop. The handler only writes the
 * signal's number into a non-blocking pipe; a notifier on the read end later drains it and calls
 * back outside signal context. The pipe and the saved actions are process-wide, so one object at a
 * time can own them.
 */
#include "app/stop_signals.h"

#include <fcntl.h>
#include <unistd.h>

#include <QSocketNotifier>
#include <cerrno>
#include <csignal>
#include <utility>

namespace pm {

namespace {

int g_pipe[2] = {-1, -1};
struct sigaction g_previousInt, g_previousTerm;

void OnSignal(int signal) {
  // write() may change errno, which the interrupted code may be about to read.
  const int saved = errno;
  const unsigned char number = static_cast<unsigned char>(signal);
  // A full pipe already holds a wake-up; dropping this one loses nothing.
  [[maybe_unused]] const ssize_t written = ::write(g_pipe[1], &number, 1);
  errno = saved;
}

}  // namespace

StopSignals::StopSignals(std::function<void(int)> onSignal) : onSignal_(std::move(onSignal)) {
  if (g_pipe[0] >= 0 || ::pipe2(g_pipe, O_CLOEXEC | O_NONBLOCK) != 0) return;
  struct sigaction action {};
  action.sa_handler = OnSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  ::sigaction(SIGINT, &action, &g_previousInt);
  ::sigaction(SIGTERM, &action, &g_previousTerm);
  notifier_ = new QSocketNotifier(g_pipe[0], QSocketNotifier::Read, this);
  connect(notifier_, &QSocketNotifier::activated, this, [this] { Drain(); });
}

StopSignals::~StopSignals() {
  // The old actions return before the pipe closes, so OnSignal cannot write to a closed
  // descriptor.
  if (notifier_ == nullptr) return;
  ::sigaction(SIGINT, &g_previousInt, nullptr);
  ::sigaction(SIGTERM, &g_previousTerm, nullptr);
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
