#pragma once
// The synchronous mode's round: every site in list order publishes its next
// article, one post at a time. The posts go out on a thread of their own;
// while they are on their way the window's thread books the ones that ended
// and makes the next sites' articles ready and hands them over, up to
// kPostsAhead of them, so the local work of an article (reading the file, its
// keywords, the form, its log lines) overlaps the network time of the posts
// before it, the next post starts as soon as one ends, and the window keeps
// its events going throughout: a repaint that holds the window's thread for
// a few milliseconds leaves the posting thread articles to go on with.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include "run/article_pipeline.h"
#include "run/run_state.h"

namespace pm {

// One thread that runs the jobs handed to it one after the other, in the
// order they came, for the thread that hands them over. A job handed over
// while another runs starts the moment that one ends, without waiting for
// the handing thread to wake.
class PostingThread {
 public:
  PostingThread();
  ~PostingThread();
  PostingThread(const PostingThread&) = delete;
  PostingThread& operator=(const PostingThread&) = delete;

  // Queues `job` behind the jobs handed over before it.
  void Start(std::function<void()> job);
  // The jobs handed over that have not ended: the last ones handed over.
  int Unfinished() const { return unfinished_.load(); }
  // Returns once at most `leaving` of the jobs handed over have not ended
  // (the last ones: they end in order); with `orAnyEnded`, also at a tick
  // (every 5 ms) once any job has ended since the call. On the window's
  // thread its events are processed while it waits, at every tick, and the
  // run switches of `context` refreshed. Only the job that brings the count
  // down to `leaving` wakes the waiter: the ticks see to the others.
  void Wait(RunContext* context, int leaving = 0, bool orAnyEnded = false);

 private:
  void Loop();

  std::mutex mutex_;
  std::condition_variable work_;   // the thread waits for a job or the end
  std::condition_variable ended_;  // the handing thread waits for jobs to end
  std::deque<std::function<void()>> jobs_;
  // Handed over and not ended yet. Written under the mutex; atomic so that
  // the waiter may look before it takes the lock.
  std::atomic<int> unfinished_{0};
  int wakeAt_ = -1;  // the count the waiter waits for; -1 while none waits
  std::chrono::steady_clock::time_point lastEvents_;
  bool quit_ = false;
  std::thread thread_;
};

// The rounds of one synchronous run.
class SynchronousRounds {
 public:
  // Posts handed over at most before the first of them has ended. Each is
  // another site's (a site's next article depends on how its last one ended).
  static constexpr int kPostsAhead = 8;

  explicit SynchronousRounds(RunContext& run) : run_(run) {}

  // One round over the run's sites; a site whose step fails five times in a
  // row is finished. `nextRoundAtOnce`, asked when the round's last post goes
  // out, says the next round follows without a pause: the first site's next
  // article is then made ready during that post and handed over to go right
  // after it, and the round returns with it under way (NextRoundUnderWay);
  // the next round books the posts still unbooked.
  void Round(const std::function<bool()>& nextRoundAtOnce);
  bool NextRoundUnderWay() const { return earlyHanded_; }

 private:
  // An article handed to the posting thread: checked there once the post
  // before it has ended, then sent when due.
  struct Handed {
    int position = 0;
    PreparedArticle article;
    bool ahead = false;  // made ready while an earlier post was on its way
    bool due = false;
    bool published = false;
  };
  void HandOver(int position, PreparedArticle article, bool ahead);
  // Books (or settles, when they did not go) the handed articles whose posts
  // have ended, in order; the lines of the one after each may then show.
  void SettleEnded();
  // Waits until the post of the site at `position`, when one is handed over
  // and not booked yet (the round before's, in a short round), has ended,
  // and books it with those before it.
  void SettleSite(int position);

  RunContext& run_;
  PreparedArticle next_;  // made ready ahead for the site at nextFor_
  int nextFor_ = 0;       // 0: none
  // Handed over and not booked yet, in the order they go.
  std::deque<std::unique_ptr<Handed>> handed_;
  bool earlyHanded_ = false;  // the last of handed_ is the next round's first
  // Last: its jobs end before the articles they work on go.
  PostingThread poster_;
};

}  // namespace pm
