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

void PostingThread::Wait(RunContext* context, int leaving, bool orAnyEnded) {
  const bool pump = PumpServesThisThread();
  auto processEvents = [this, context, pump] {
    if (!pump) return;
    ProcessPendingEvents();
    if (context != nullptr) context->RefreshSwitches();
    lastEvents_ = Steady::now();
  };
  const int atStart = unfinished_.load();
  auto settled = [this, leaving] { return unfinished_.load() <= leaving; };
  // The window's own work (a repaint above all) is done while the job goes
  // on, not when it has ended.
  if (!settled() || Steady::now() - lastEvents_ >= kEventsEvery) processEvents();
  // Both sides sleep until the other wakes them: a yielding loop would cost
  // more processor time than the posts themselves.
  std::unique_lock lock(mutex_);
  wakeAt_ = leaving;
  while (!settled()) {
    if (ended_.wait_for(lock, kEventsEvery, settled)) break;
    if (orAnyEnded && unfinished_.load() < atStart) break;
    lock.unlock();
    processEvents();
    lock.lock();
  }
  wakeAt_ = -1;
}

void PostingThread::Loop() {
  std::function<void()> job;
  for (;;) {
    {
      std::unique_lock lock(mutex_);
      work_.wait(lock, [this] { return quit_ || !jobs_.empty(); });
      if (jobs_.empty()) return;  // asked to quit with nothing left to do
      job = std::move(jobs_.front());
    }
    // The jobs that are queued run back to back. A job stays at the front
    // while it runs, so one handed over meanwhile leaves the waking to here.
    for (bool more = true; more;) {
      job();
      job = nullptr;  // what the job holds goes before the waiter hears of its end
      bool wake = false;
      {
        std::lock_guard lock(mutex_);
        jobs_.pop_front();
        wake = unfinished_.fetch_sub(1) - 1 <= wakeAt_;
        more = !jobs_.empty();
        if (more) job = std::move(jobs_.front());
      }
      // Outside the lock: the waiter it wakes finds the lock free and the
      // next job is not held up by it. A wake-up costs this thread as much
      // as the waiter, so none that the waiter does not need.
      if (wake) ended_.notify_one();
    }
  }
}

void SynchronousRounds::HandOver(int position, PreparedArticle article, bool ahead) {
  auto handed = std::make_unique<Handed>();
  handed->position = position;
  handed->article = std::move(article);
  handed->ahead = ahead;
  // Its lines wait for the booking of the article before it.
  handed->article.holdLines = true;
  // Its note is not written between the posts, where the file work would
  // hold up this post when its turn comes.
  NoteBeforeItsTurn(run_, position, handed->article);
  // Its turn is looked at on the posting thread, right after the post
  // before it has ended (that post may have deleted its file, or a stop
  // may have come meanwhile).
  RunContext& run = run_;
  Handed* going = handed.get();
  poster_.Start([&run, going] {
    going->due = ArticleIsDue(run, going->position, going->article, going->ahead);
    if (going->due) going->published = SendArticle(run, going->position, going->article);
  });
  handed_.push_back(std::move(handed));
  if (handed_.size() == 1) ReleaseHeldLines(run_, position, going->article);
}

void SynchronousRounds::SettleEnded() {
  // The jobs end in the order they were handed over.
  for (std::size_t ended = handed_.size() - static_cast<std::size_t>(poster_.Unfinished()); ended > 0; --ended) {
    Handed& h = *handed_.front();
    if (!h.due) {
      SettleUnsentArticle(run_, h.position, h.article);
      ProcessPendingEvents();
    } else if (!BookArticle(run_, h.position, h.article, h.published, /*synchronous=*/true)) {
      FinishSite(run_, h.position);
    }
    handed_.pop_front();
    if (!handed_.empty()) ReleaseHeldLines(run_, handed_.front()->position, handed_.front()->article);
  }
}

void SynchronousRounds::SettleSite(int position) {
  for (std::size_t i = 0; i < handed_.size(); ++i) {
    if (handed_[i]->position != position) continue;
    poster_.Wait(&run_, static_cast<int>(handed_.size() - i - 1));
    SettleEnded();
    return;
  }
}

void SynchronousRounds::Round(const std::function<bool()>& nextRoundAtOnce) {
  const int count = run_.SiteCount();
  for (int p = 1; p <= count; ++p) {
    if (earlyHanded_ && p == 1) {
      earlyHanded_ = false;  // under way since the round before
    } else {
      // Its next article depends on how its last one ended.
      SettleSite(p);
      const bool ahead = nextFor_ == p || poster_.Unfinished() > 0;
      PreparedArticle article = nextFor_ == p ? std::move(next_) : PrepareArticle(run_, p);
      nextFor_ = 0;
      if (article.kind != PreparedArticle::Kind::Post) {
        // Nothing to send: settled here once the posts before it have ended.
        poster_.Wait(&run_);
        SettleEnded();
        ArticleIsDue(run_, p, article, ahead);
        SettleUnsentArticle(run_, p, article);
        ProcessPendingEvents();
        continue;
      }
      HandOver(p, std::move(article), ahead);
    }
    // While they go: the ended ones are booked and the next sites' made
    // ready. Once enough are on their way, it waits for half of them (or
    // the next tick after one has ended): one wake-up for several posts.
    if (poster_.Unfinished() >= kPostsAhead) poster_.Wait(&run_, kPostsAhead / 2, /*orAnyEnded=*/true);
    SettleEnded();
    if (p < count || count == 1 || !nextRoundAtOnce()) continue;
    // The first site's next article, once its last one is booked.
    SettleSite(1);
    PreparedArticle first = PrepareArticle(run_, 1);
    if (first.kind == PreparedArticle::Kind::Post) {
      HandOver(1, std::move(first), /*ahead=*/true);
      earlyHanded_ = true;
    } else {
      next_ = std::move(first);
      nextFor_ = 1;
    }
  }
  if (earlyHanded_) return;
  poster_.Wait(&run_);
  SettleEnded();
  ProcessPendingEvents();
}

}  // namespace pm
