#include "platform/qt_window_thread.h"

#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <QThread>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <utility>

namespace pm {
namespace {

// Hands jobs from worker threads to the application's thread. The jobs wait
// in a queue of our own under a std::mutex and a bare posted event only says
// "drain"; so every hand-over is a visible lock (thread checkers see it) and
// nothing of the job travels through Qt's event queue.
class Dispatcher final : public QObject {
 public:
  static Dispatcher& Instance() { return *instance_; }

  // Runs `job` there and waits until it is done.
  void RunAndWait(const std::function<void()>& job) {
    Pending pending{job, false, {}};
    if (Push(Item{&pending, {}})) Wake();
    std::unique_lock lock(mutex_);
    pending.ended.wait(lock, [&] { return pending.done; });
  }

  // The queued jobs, now (application's thread).
  void RunQueued() { Drain(); }

  // Queues `job` and returns at once.
  void Post(std::function<void()> job) {
    if (Push(Item{nullptr, std::move(job)})) Wake();
  }

 protected:
  // Only drain events reach this object; the event itself is not looked at
  // (it was made on the worker, outside anything a thread checker can see).
  bool event(QEvent* event) override {
    Drain();
    QObject::event(event);
    return true;
  }

 private:
  // A waiting worker's job; only that worker is woken when it has run.
  struct Pending {
    const std::function<void()>& job;
    bool done = false;
    std::condition_variable ended;
  };
  // Waited-for and posted jobs share one queue, so a worker's calls run in
  // the order it made them.
  struct Item {
    Pending* pending;
    std::function<void()> posted;
  };
  static constexpr QEvent::Type kDrain = static_cast<QEvent::Type>(QEvent::User + 0x2f1);

  // Queues `item`; true when the queue was empty, so that no drain is
  // on its way yet. One drain event serves every job queued before it runs
  // (a drain empties the queue), so a thousand log rows a second cost the
  // window's thread one event, not a thousand.
  bool Push(Item item) {
    std::lock_guard lock(mutex_);
    queue_.push_back(std::move(item));
    return queue_.size() == 1;
  }

  void Wake() { QCoreApplication::postEvent(this, new QEvent(kDrain)); }

  // On the application's thread; a job may process events and so drain again.
  void Drain() {
    for (;;) {
      Pending* pending = nullptr;
      std::function<void()> posted;
      {
        std::lock_guard lock(mutex_);
        if (queue_.empty()) return;
        pending = queue_.front().pending;
        posted = std::move(queue_.front().posted);
        queue_.pop_front();
      }
      if (pending != nullptr) {
        pending->job();
        // Woken under the lock: the waiter, and with it `pending`, cannot
        // be gone before the call.
        std::lock_guard lock(mutex_);
        pending->done = true;
        pending->ended.notify_one();
      } else {
        posted();
      }
    }
  }

  std::mutex mutex_;
  std::deque<Item> queue_;

  static Dispatcher* const instance_;
};

// Made while the program starts, on the main thread (the one that will run the
// application), before any worker exists; never destroyed, as workers may
// still post while the process ends.
Dispatcher* const Dispatcher::instance_ = new Dispatcher;

}  // namespace

QtWindowThread& QtWindowThread::Instance() {
  static QtWindowThread* const thread = new QtWindowThread;
  return *thread;
}

bool QtWindowThread::OnWindowThread() const {
  QCoreApplication* app = QCoreApplication::instance();
  return app != nullptr && QThread::currentThread() == app->thread();
}

void QtWindowThread::RunOnWindowThread(const std::function<void()>& job) {
  if (!job || QCoreApplication::instance() == nullptr) return;
  if (OnWindowThread()) {
    job();
  } else {
    Dispatcher::Instance().RunAndWait(job);
  }
}

void QtWindowThread::PostToWindowThread(std::function<void()> job) {
  if (QCoreApplication::instance() == nullptr || !job) return;
  Dispatcher::Instance().Post(std::move(job));
}

void QtWindowThread::RunQueuedJobs() {
  if (OnWindowThread()) Dispatcher::Instance().RunQueued();
}

}  // namespace pm
