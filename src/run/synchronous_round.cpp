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
  work_.notify_all();
  thread_.join();
}

namespace {

using Steady = std::chrono::steady_clock;

constexpr auto kEventsEvery = std::chrono::milliseconds(5);

}  // namespace

void PostingThread::Start(std::function<void()> job) {
  bool idle = false;
  {
    std::lock_guard lock(mutex_);
    idle = jobs_.empty();
    jobs_.push_back(std::move(job));
    unfinished_.fetch_add(1);
  }
  // A thread with a job queued before this one takes this one by itself.
  if (idle) work_.notify_one();
}

void PostingThread::Wait(RunContext* context, int leaving) {
  const bool pump = PumpServesThisThread();
  auto processEvents = [this, context] {
    ProcessPendingEvents();
    if (context != nullptr) context->RefreshSwitches();
    lastEvents_ = Steady::now();
  };
  auto settled = [this, leaving] { return unfinished_.load() <= leaving; };
  // The window's own work (a repaint above all) is done while the job goes
  // on, not when it has ended.
  if (pump && (!settled() || Steady::now() - lastEvents_ >= kEventsEvery)) processEvents();
  // Both sides sleep until the other wakes them: a yielding loop would cost
  // more processor time than the posts themselves.
  std::unique_lock lock(mutex_);
  while (!settled()) {
    if (!pump) {
      ended_.wait(lock, settled);
      break;
    }
    if (ended_.wait_for(lock, kEventsEvery, settled)) break;
    lock.unlock();
    processEvents();
    lock.lock();
  }
}

void PostingThread::Loop() {
  std::unique_lock lock(mutex_);
  for (;;) {
    work_.wait(lock, [this] { return quit_ || !jobs_.empty(); });
    if (jobs_.empty()) return;  // asked to quit with nothing left to do
    std::function<void()> job = std::move(jobs_.front());
    lock.unlock();
    job();
    job = nullptr;  // what the job holds goes before the waiter hears of its end
    lock.lock();
    // Taken off only now: a job handed over meanwhile saw one queued and
    // left the waking to this loop.
    jobs_.pop_front();
    unfinished_.fetch_sub(1);
    ended_.notify_one();
  }
}

void SynchronousRounds::Round(const std::function<bool()>& nextRoundAtOnce) {
  RunContext& run = run_;
  // An article handed to the posting thread: checked there once the post
  // before it has ended, then sent when due.
  struct Handed {
    int position = 0;
    PreparedArticle article;
    bool ahead = false;  // made ready during an earlier post
    bool due = false;
    bool published = false;
  };
  // The article handed over before the newest one; its job has ended once
  // the posting thread has at most one job left.
  std::unique_ptr<Handed> before;
  auto settleBefore = [&run, &before] {
    if (!before) return;
    Handed& h = *before;
    if (!h.due) {
      SettleUnsentArticle(run, h.position, h.article);
      ProcessPendingEvents();
    } else if (!BookArticle(run, h.position, h.article, h.published, /*synchronous=*/true)) {
      FinishSite(run, h.position);
    }
    before.reset();
  };

  const int count = run.SiteCount();
  for (int p = 1; p <= count; ++p) {
    auto current = std::make_unique<Handed>();
    current->position = p;
    current->ahead = nextFor_ == p;
    current->article = current->ahead ? std::move(next_) : PrepareArticle(run, p);
    nextFor_ = 0;
    if (current->article.kind != PreparedArticle::Kind::Post) {
      // Nothing to send: settled here once the posts before it have ended.
      poster_.Wait(&run);
      settleBefore();
      ArticleIsDue(run, p, current->article, current->ahead);
      SettleUnsentArticle(run, p, current->article);
      ProcessPendingEvents();
      continue;
    }
    // Its lines wait for the booking of the article before it.
    current->article.holdLines = true;
    Handed* going = current.get();
    // Its turn is looked at on the posting thread, right after the post
    // before it has ended (that post may have deleted its file, or a stop
    // may have come meanwhile).
    poster_.Start([&run, going] {
      going->due = ArticleIsDue(run, going->position, going->article, going->ahead);
      if (going->due) going->published = SendArticle(run, going->position, going->article);
    });
    // While it goes: the article before is booked and the next site's made
    // ready. Not the same site's: its next article depends on how this one ends.
    poster_.Wait(&run, /*leaving=*/1);
    settleBefore();
    ReleaseHeldLines(run, p, going->article);
    before = std::move(current);
    const int following = p < count ? p + 1 : (count > 1 && nextRoundAtOnce() ? 1 : 0);
    if (following != 0) {
      next_ = PrepareArticle(run, following);
      nextFor_ = following;
    }
  }
  poster_.Wait(&run);
  settleBefore();
  ProcessPendingEvents();
}

}  // namespace pm
