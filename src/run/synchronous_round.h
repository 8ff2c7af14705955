#pragma once
// The synchronous mode's round: every site in list order publishes its next
// article, one post at a time. The posts go out on a thread of their own;
// while one is on its way the window's thread makes the next site's article
// ready, so the local work of an article (reading the file, its keywords, the
// form) overlaps the network time of the post before it, and the window
// keeps its events going throughout.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

#include "run/article_pipeline.h"
#include "run/run_state.h"

namespace pm {

// One thread that runs one job at a time for the thread that hands it over.
class PostingThread {
 public:
  PostingThread();
  ~PostingThread();
  PostingThread(const PostingThread&) = delete;
  PostingThread& operator=(const PostingThread&) = delete;

  // Hands `job` over; the job before must have ended (Wait).
  void Start(std::function<void()> job);
  // Returns once the job has ended. On the window's thread its events are
  // processed while the job goes on, at least every 5 ms, and the run
  // switches of `context` refreshed.
  void Wait(RunContext* context);

 private:
  void Loop();

  std::mutex mutex_;
  std::condition_variable changed_;
  std::function<void()> job_;
  // Written under the mutex; atomic so that the waiter may look before it
  // takes the lock.
  std::atomic<bool> done_{true};
  std::chrono::steady_clock::time_point lastEvents_;
  bool quit_ = false;
  std::thread thread_;
};

// The rounds of one synchronous run.
class SynchronousRounds {
 public:
  explicit SynchronousRounds(RunContext& run) : run_(run) {}

  // One round over the run's sites; a site whose step fails five times in a
  // row is finished. `nextRoundAtOnce`, asked when the round's last post goes
  // out, says the next round follows without a pause: the first site's next
  // article is then made ready during that post.
  void Round(const std::function<bool()>& nextRoundAtOnce);

 private:
  RunContext& run_;
  PostingThread poster_;
  PreparedArticle next_;  // made ready ahead for the site at nextFor_
  int nextFor_ = 0;       // 0: none
};

}  // namespace pm
