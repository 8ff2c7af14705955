// One windowed copy per program folder: the local socket named after it.
#include "app/single_instance.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <atomic>
#include <filesystem>
#include <thread>

#include "platform/charset.h"
#include "support/temp_program_dir.h"

namespace pm {
namespace {

// Asks from another thread (as a second process would) while this one keeps
// its events turning for the listener.
bool AskToRaise(const QString& name) {
  std::atomic<int> answer{-1};
  std::thread second([&] { answer = RaiseRunningCopy(name, 3000) ? 1 : 0; });
  QElapsedTimer waited;
  waited.start();
  while (answer.load() < 0 && waited.elapsed() < 5000) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  second.join();
  return answer.load() == 1;
}

TEST(SingleInstanceTest, ASecondStartRaisesTheFirstCopyOfTheSameFolderOnly) {
  test::TempProgramDir dir("pm-instance");
  ASSERT_TRUE(dir.Ok());
  std::filesystem::create_directory(dir.OsFile("a"));
  std::filesystem::create_directory(dir.OsFile("b"));
  std::filesystem::create_directory_symlink(dir.OsFile("a"), dir.OsFile("link-to-a"));
  const QString a = InstanceName(dir.GbFile("a"));
  EXPECT_EQ(InstanceName(dir.GbFile("link-to-a")), a);  // one folder, one name
  EXPECT_NE(InstanceName(dir.GbFile("b")), a);

  EXPECT_FALSE(RaiseRunningCopy(a, 200));  // nobody runs yet: this copy starts
  int raised = 0;
  {
    InstanceListener first(a, [&] { ++raised; });
    ASSERT_TRUE(first.Listening());
    EXPECT_TRUE(AskToRaise(a));
    EXPECT_EQ(raised, 1);
    EXPECT_FALSE(AskToRaise(InstanceName(dir.GbFile("b"))));  // another folder starts its own copy
  }
  // The first copy ended: the next start is the only one again.
  EXPECT_FALSE(AskToRaise(a));
  InstanceListener again(a, [&] { ++raised; });
  EXPECT_TRUE(again.Listening());
  EXPECT_TRUE(AskToRaise(a));
  EXPECT_EQ(raised, 2);
}

}  // namespace
}  // namespace pm
