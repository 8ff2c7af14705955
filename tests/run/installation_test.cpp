// The lock that keeps posts to one TWCMS installation apart, between
// copies of the program: another copy's post is waited for in steps that a
// stop ends.
#include "run/installation.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <optional>
#include <string>

#include "platform/filesystem.h"

namespace pm {
namespace {

Text UniqueKey() {
  return "127.0.0.1:" + std::to_string(::getpid()) + "/admin" +
         std::to_string(std::chrono::steady_clock::now().time_since_epoch().count());
}

TEST(PostingGuardTest, AnotherCopysPostIsWaitedForInStepsThatAStopEnds) {
  const std::shared_ptr<InstallationLock> lock = PostingLock(UniqueKey());
  // Every user's copies meet in the shared folder when the machine has one.
  EXPECT_EQ(lock->sharedFile.empty(), fs::SharedLockFolder().empty());
  const Text file = lock->sharedFile.empty() ? lock->userFile : lock->sharedFile;
  std::optional<fs::ExclusiveFileLock> otherCopy(std::in_place, file);
  ASSERT_TRUE(otherCopy->TryLock());

  int busy = 0, steps = 0;
  {
    PostingGuard stopped(*lock, [&](int) { return ++steps < 3; }, [&] { ++busy; });
    EXPECT_FALSE(stopped.held());
  }
  EXPECT_EQ(busy, 1);
  EXPECT_EQ(steps, 3);

  busy = steps = 0;
  {
    PostingGuard waited(
        *lock,
        [&](int) {
          if (++steps == 2) otherCopy.reset();  // the other copy's post has ended
          return true;
        },
        [&] { ++busy; });
    EXPECT_TRUE(waited.held());
    // While it holds the lock, another copy finds it taken.
    EXPECT_FALSE(fs::ExclusiveFileLock(file).TryLock());
  }
  EXPECT_EQ(busy, 1);
  EXPECT_EQ(steps, 2);
  {
    PostingGuard free(*lock, [&](int) { return false; }, [&] { ++busy; });
    EXPECT_TRUE(free.held());
  }
  EXPECT_EQ(busy, 1);
  fs::DeleteFile(file);
}

}  // namespace
}  // namespace pm
