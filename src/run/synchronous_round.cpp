#include "run/synchronous_round.h"

#include <chrono>
#include <memory>
#include <utility>

#include "platform/event_pump.h"
#include "run/article_pipeline.h"
#include "run/site_worker.h"

namespace pm {

PostingThread::PostingThread() : thread_([this] { Loop(); }) {}

PostingThread::~PostingThread() {
  {
    std::lock_guard lock(mutex_);
    quit_ = true;
  }
  changed_.notify_all();
  thread_.join();
}

namespace {

using Steady = std::chrono::steady_clock;

constexpr auto kEventsEvery = std::chrono::milliseconds(5);

}  // namespace

void PostingThread::Start(std::function<void()> job) {
  {
    std::lock_guard lock(mutex_);
    job_ = std::move(job);
    done_ = false;
  }
  changed_.notify_one();
}

void PostingThread::Wait(RunContext* context) {
  const bool pump = PumpServesThisThread();
  auto processEvents = [this, context] {
    ProcessPendingEvents();
    if (context != nullptr) context->RefreshSwitches();
    lastEvents_ = Steady::now();
  };
  // The window's own work (a repaint above all) is done while the job goes
  // on, not when it has ended and the next could start.
  if (pump && (!done_ || Steady::now() - lastEvents_ >= kEventsEvery)) processEvents();
  // Both sides sleep until the other wakes them: a yielding loop would cost
  // more processor time than the posts themselves.
  std::unique_lock lock(mutex_);
  while (!done_) {
    if (!pump) {
      changed_.wait(lock, [this] { return done_.load(); });
      break;
    }
    if (changed_.wait_for(lock, kEventsEvery, [this] { return done_.load(); })) break;
    lock.unlock();
    processEvents();
    lock.lock();
  }
}

void PostingThread::Loop() {
  for (;;) {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return quit_ || job_ != nullptr; });
    if (job_ == nullptr) return;  // asked to quit with nothing left to do
    std::function<void()> job = std::move(job_);
    job_ = nullptr;
    lock.unlock();
    job();
    job = nullptr;  // what the job holds goes before the waiter hears of its end
    lock.lock();
    done_ = true;
    lock.unlock();
    changed_.notify_one();
  }
}

void SynchronousRounds::Round(const std::function<bool()>& nextRoundAtOnce) {
  RunContext& run = run_;
  // An article on its way, or sent and not booked yet.
  struct Sent {
    int position = 0;
    PreparedArticle article;
    bool published = false;
  };
  std::unique_ptr<Sent> sent;
  auto bookSent = [&run, &sent] {
    if (!sent) return;
    if (!BookArticle(run, sent->position, sent->article, sent->published, /*synchronous=*/true))
      FinishSite(run, sent->position);
    sent.reset();
  };

  const int count = run.SiteCount();
  for (int p = 1; p <= count; ++p) {
    auto current = std::make_unique<Sent>();
    current->position = p;
    const bool ahead = nextFor_ == p;
    current->article = ahead ? std::move(next_) : PrepareArticle(run, p);
    nextFor_ = 0;
    // The post before has ended: its record line is written and its file
    // deleted when asked to.
    poster_.Wait(&run);
    if (!ArticleIsDue(run, p, current->article, ahead)) {
      bookSent();
      SettleUnsentArticle(run, p, current->article);
      ProcessPendingEvents();
      continue;
    }
    // Its lines wait for the booking of the article before it.
    current->article.holdLines = true;
    Sent* going = current.get();
    poster_.Start([&run, going] { going->published = SendArticle(run, going->position, going->article); });
    // While it goes: the article before is booked and the next site's made
    // ready. Not the same site's: its next article depends on how this one ends.
    bookSent();
    ReleaseHeldLines(run, p, going->article);
    sent = std::move(current);
    const int following = p < count ? p + 1 : (count > 1 && nextRoundAtOnce() ? 1 : 0);
    if (following != 0) {
      next_ = PrepareArticle(run, following);
      nextFor_ = following;
    }
  }
  poster_.Wait(&run);
  bookSent();
  ProcessPendingEvents();
}

}  // namespace pm
