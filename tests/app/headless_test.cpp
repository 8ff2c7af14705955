// The pieces of a run without a window: interactions nobody answers, and
// stop signals delivered on the window's thread.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <csignal>
#include <string>
#include <vector>

#include "headless/headless_interactions.h"
#include "headless/stop_signals.h"

namespace pm {
namespace {

using ui::Answer;
using ui::Buttons;

// A box that nobody answers gets the answer that commits to least among its buttons: OK when that
// is the only one, otherwise Cancel or No.
TEST(HeadlessInteractionsTest, MessageBoxesBecomeOneLineNoticesAnsweredAsClosed) {
  std::vector<std::string> notices;
  HeadlessInteractions headless([&](const std::string& line) { notices.push_back(line); }, nullptr);
  struct Case {
    const char* text;
    const char* title;
    Buttons buttons;
    Answer answer;
    const char* notice;
  };
  // An empty title is replaced by 信息：, while a given one such as 删除 goes in front of the text. CR
  // and LF each become a space, so \r\n leaves two spaces and the notice stays on one line.
  const Case cases[] = {
      {"更新完成！总更新了 3 篇文章", "", Buttons::Ok, Answer::Ok, "信息： 更新完成！总更新了 3 篇文章"},
      {"确定要全部删除吗？", "删除", Buttons::OkCancel, Answer::Cancel, "删除 确定要全部删除吗？"},
      {"第一行\r\n第二行", "", Buttons::YesNo, Answer::No, "信息： 第一行  第二行"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.notice);
    EXPECT_EQ(headless.MessageBox(Gb(c.text), Gb(c.title), c.buttons, false), c.answer);
    // This has to be an ASSERT, because back() on an empty vector is undefined.
    ASSERT_FALSE(notices.empty());
    EXPECT_EQ(notices.back(), c.notice);
  }
  EXPECT_EQ(headless.OpenFile(Gb("导入"), Gb("文本|*.txt"), Text()), Text());
  EXPECT_TRUE(headless.OpenFiles(Text(), Text(), Text()).empty());
  EXPECT_EQ(headless.BrowseFolder(Text(), Text()), Text());
  EXPECT_FALSE(headless.ShiftDown() || headless.CtrlDown());
}

TEST(HeadlessInteractionsTest, PowerOffOnlyThroughTheAllowedAction) {
  std::vector<std::string> notices;
  // Without a power-off action the request returns false and leaves exactly one notice.
  HeadlessInteractions refused([&](const std::string& line) { notices.push_back(line); }, nullptr);
  EXPECT_FALSE(refused.PowerOff());
  EXPECT_EQ(notices, std::vector<std::string>{"power-off skipped: it needs --allow-poweroff"});

  int asked = 0;
  // The comma expression counts the call and then yields true as the action's result.
  HeadlessInteractions allowed(nullptr, [&] { return ++asked, true; });
  EXPECT_TRUE(allowed.PowerOff());
  EXPECT_EQ(asked, 1);
}

TEST(StopSignalsTest, EachSignalArrivesOnTheEventThreadAndTheOldHandlersReturn) {
  // SIG_IGN is set first as a recognisable old handler. Finding it again after the block shows
  // that StopSignals put back what it found, not merely the default.
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  struct sigaction saved {};
  ASSERT_EQ(::sigaction(SIGTERM, &ignore, &saved), 0);
  {
    std::vector<int> received;
    StopSignals stops([&](int signal) { received.push_back(signal); });
    ASSERT_TRUE(stops.Ok());
    // A second one at the same time is refused, the first keeps working.
    StopSignals second([](int) {});
    EXPECT_FALSE(second.Ok());

    std::raise(SIGTERM);
    std::raise(SIGINT);
    EXPECT_TRUE(received.empty());  // nothing runs inside the handler
    // Delivery needs the event loop to turn. The limit of 50 rounds makes a lost signal fail the
    // comparison below instead of hanging the test.
    for (int i = 0; i < 50 && received.size() < 2; ++i) QCoreApplication::processEvents();
    EXPECT_EQ(received, (std::vector<int>{SIGTERM, SIGINT}));
  }
  struct sigaction now {};
  // A null new action only reads the current one.
  ASSERT_EQ(::sigaction(SIGTERM, nullptr, &now), 0);
  EXPECT_EQ(now.sa_handler, SIG_IGN);
  ::sigaction(SIGTERM, &saved, nullptr);
}

}  // namespace
}  // namespace pm
