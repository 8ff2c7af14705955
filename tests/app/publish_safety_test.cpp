// Publishing an operator can trust, against fake sites: a lost answer never
// gives a second post, the publish record holds exactly what went out, files
// a site has are skipped, and a preview changes nothing.
#include <gtest/gtest.h>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QPushButton>
#include <QTimer>
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <random>
#include <set>
#include <sstream>

#include "headless/command_line.h"
#include "headless/headless.h"
#include "app/run_test_support.h"
#include "gui/main_window/site_list_editing.h"
#include "gui/main_window/site_list_store.h"
#include "run/installation.h"
#include "run/publish_record.h"
#include "support/program_fixture.h"
#include "support/test_clock.h"

namespace pm::test {
namespace {

using ui::Ui;

std::map<std::string, int> TitleCounts(const FakeTwcms& site) {
  std::map<std::string, int> counts;
  for (const FakeArticle& a : site.Articles()) ++counts[a.title];
  return counts;
}

std::map<std::string, int> Once(int files) {
  std::map<std::string, int> counts;
  for (int i = 1; i <= files; ++i) counts["article" + std::to_string(i)] = 1;
  return counts;
}

std::vector<PublishRecordLine> RecordOf(RunHarness& run, int position) {
  return ReadPublishRecord(
      fs::JoinPath(PublishRecordFolder(run.dir().Path()), PublishRecordFileName(PublishRecordName(run.Site(position)))));
}

int Starting(const std::vector<std::string>& messages, const std::string& prefix) {
  int n = 0;
  for (const std::string& m : messages) n += m.rfind(prefix, 0) == 0;
  return n;
}

void UseAccessMethod(int method) { Ui().SetCurrentIndex(RunHarness::W(), Gb("组合框访问方式"), method); }

TEST(PublishSafetyTest, PostsWhoseAnswerIsLostAreFoundOnTheSiteAndNeverSentTwice) {
  for (int method : {0, 1}) {
    for (bool synchronous : {true, false}) {
      for (bool retry : {true, false}) {
        SCOPED_TRACE(testing::Message() << "method " << method << " synchronous " << synchronous << " retry " << retry);
        RunHarness run;
        TestClock clock;
        UseAccessMethod(method);
        run.Synchronous(synchronous);
        run.SetChecked("选择框失败时重复尝试", retry);
        const int a = run.AddSite({.files = 4});
        const int b = run.AddSite({.files = 3});
        run.Site(a).deletePublishedFiles = true;
        // Every post is stored, and then the connection drops.
        run.Fake(a).SetFault("article-add-ajax-1", FakeFault::StoreThenDrop());
        run.Fake(b).SetFault("article-add-ajax-1", FakeFault::StoreThenDrop(), 2);
        run.Run();
        EXPECT_EQ(TitleCounts(run.Fake(a)), Once(4));
        EXPECT_EQ(TitleCounts(run.Fake(b)), Once(3));
        EXPECT_EQ(run.Fake(a).RequestsTo("article-add-ajax-1").size(), 4u);
        EXPECT_EQ(run.Fake(b).RequestsTo("article-add-ajax-1").size(), 3u);
        const std::vector<std::string> la = run.MessagesOf(run.Label(a));
        EXPECT_EQ(Starting(la, "站点上已有该文章，不再重复发布：article"), 4);
        EXPECT_EQ(Starting(run.MessagesOf(run.Label(b)), "站点上已有该文章，不再重复发布："), 2);
        EXPECT_EQ(run.Count(run.Label(a), "实际更新 4 篇（设置更新 4 篇，读取文章数 4 篇）"), 1);
        EXPECT_EQ(RecordOf(run, a).size(), 4u);
        for (int i = 1; i <= 4; ++i)
          EXPECT_FALSE(run.dir().Exists(run.Folder(a) + "/article" + std::to_string(i) + ".txt"));
      }
    }
  }
}

// Not found at once, nor after the time the site may still store it in:
// only then the post goes again.
TEST(PublishSafetyTest, LostAnswerThatTheSiteDoesNotListIsPostedAgain) {
  RunHarness run;
  TestClock clock;
  run.Synchronous(true);
  run.SetChecked("选择框失败时重复尝试", true);
  const int a = run.AddSite({.files = 1});
  // An empty answer and nothing stored: the post never arrived.
  run.Fake(a).SetFault("article-add-ajax-1", FakeFault::Hang(std::chrono::milliseconds(1)), 1);
  run.Run();
  EXPECT_EQ(TitleCounts(run.Fake(a)), Once(1));
  EXPECT_EQ(run.Fake(a).RequestsTo("article-add-ajax-1").size(), 2u);
  EXPECT_EQ(run.Count(run.Label(a), "站点上没有找到该文章：article1"), 2);
  EXPECT_EQ(run.Count(run.Label(a), "站点未答复上次发布，等待 60 秒后再查找该文章：article1"), 1);
  EXPECT_EQ(run.Count(run.Label(a), "已成功更新 1 篇文章[分类:1]"), 1);
  EXPECT_EQ(RecordOf(run, a).size(), 1u);
}

// A site whose article list or edit page cannot be read cannot tell whether
// a post whose answer was lost is there: the file is not posted again in
// this run, its note stays and it is kept, and the next run, which can read
// the site, settles it (posts it when it is not there, else records it).
TEST(PublishSafetyTest, LostAnswerIsNotPostedAgainWhileTheSiteCannotBeRead) {
  const struct {
    const char* name;
    FakeFault postFault;
    const char* unreadableRoute;
    std::size_t postsInAll;
  } cases[] = {
      {"article list unreadable, post not stored", FakeFault::Hang(std::chrono::milliseconds(1)),
       "article-index-keyword-article1", 2u},
      {"edit page unreadable, post stored", FakeFault::StoreThenDrop(), "article-edit-id-1", 1u},
  };
  for (const auto& c : cases) {
    for (bool synchronous : {true, false}) {
      SCOPED_TRACE(testing::Message() << c.name << " synchronous " << synchronous);
      RunHarness run;
      TestClock clock;
      run.Synchronous(synchronous);
      run.SetChecked("选择框失败时重复尝试", true);
      const int a = run.AddSite({.files = 1});
      run.Site(a).deletePublishedFiles = true;
      run.Fake(a).SetFault("article-add-ajax-1", c.postFault, 1);
      run.Fake(a).SetFault(c.unreadableRoute, FakeFault::Answer("{\"err\":1}"));
      run.Run();
      EXPECT_EQ(run.Fake(a).RequestsTo("article-add-ajax-1").size(), 1u);
      EXPECT_EQ(run.Count(run.Label(a),
                          "无法读取站点的文章列表或编辑页，不知该文章是否已在站点上，本次不再发布，文件保留：article1"),
                1);
      EXPECT_EQ(run.Count(run.Label(a), "更新失败：article1[分类:1]"), 1);
      EXPECT_TRUE(RecordOf(run, a).empty());
      EXPECT_TRUE(run.dir().Exists(run.Folder(a) + "/article1.txt"));
      EXPECT_EQ(HeadlessExitCode(TallyOfLastRun(run.sites())), kExitSomeFailed);

      run.Fake(a).ClearFaults();
      run.Run();
      EXPECT_EQ(TitleCounts(run.Fake(a)), Once(1));
      EXPECT_EQ(run.Fake(a).RequestsTo("article-add-ajax-1").size(), c.postsInAll);
      EXPECT_EQ(RecordOf(run, a).size(), 1u);
      EXPECT_FALSE(run.dir().Exists(run.Folder(a) + "/article1.txt"));
      EXPECT_EQ(HeadlessExitCode(TallyOfLastRun(run.sites())), kExitPublished);
    }
  }
}

// A site that stores a post 33 s after it lost the post's answer gets one
// copy: the post goes again only after a look a minute after the loss.
TEST(PublishSafetyTest, PostStoredLateAfterItsAnswerWasLostIsNotPostedAgain) {
  for (bool synchronous : {true, false}) {
    SCOPED_TRACE(synchronous);
    RunHarness run;
    TestClock clock;
    run.Synchronous(synchronous);
    run.SetChecked("选择框失败时重复尝试", true);
    const int a = run.AddSite({.files = 2});
    run.Fake(a).SetFault("article-add-ajax-1", FakeFault::DropThenStore(std::chrono::seconds(33)), 1);
    run.Run();
    EXPECT_EQ(TitleCounts(run.Fake(a)), Once(2));
    EXPECT_EQ(run.Fake(a).RequestsTo("article-add-ajax-1").size(), 2u);
    EXPECT_EQ(run.Count(run.Label(a), "实际更新 2 篇（设置更新 2 篇，读取文章数 2 篇）"), 1);
    EXPECT_EQ(RecordOf(run, a).size(), 2u);
    // The wait shows in the log while it lasts, not when it is over.
    std::string waiting, found;  // when they were logged
    std::istringstream log(GbToUtf8(run.ReadLogFile()));
    for (std::string line; std::getline(log, line);) {
      const std::size_t tab = line.find('\t'), tab2 = line.find('\t', tab + 1);
      if (tab2 == std::string::npos) continue;
      const std::string message = line.substr(tab2 + 1);
      if (message.rfind("站点未答复上次发布", 0) == 0) waiting = line.substr(0, tab);
      if (message.rfind("站点上已有该文章", 0) == 0) found = line.substr(0, tab);
    }
    ASSERT_FALSE(waiting.empty());
    EXPECT_LT(waiting, found);
  }
}

// A run started again soon after a post lost its answer (the site stores
// it 33 s after the loss) waits out the rest of the minute the site may
// still take, from the time its note keeps, before it decides: one copy.
TEST(PublishSafetyTest, NewRunSoonAfterALostAnswerWaitsOutTheRestBeforePostingAgain) {
  for (bool synchronous : {true, false}) {
    SCOPED_TRACE(synchronous);
    RunHarness run;
    TestClock clock;
    run.Synchronous(synchronous);
    const int a = run.AddSite({.files = 1});
    run.Site(a).deletePublishedFiles = true;
    run.Fake(a).SetFault("article-add-ajax-1", FakeFault::DropThenStore(std::chrono::seconds(33)), 1);
    run.Run();
    EXPECT_EQ(run.Count(run.Label(a), "站点上没有找到该文章：article1"), 1);
    EXPECT_TRUE(RecordOf(run, a).empty());

    clock.Advance(10'000);  // the operator starts it again ten seconds later
    const std::int64_t before = clock.UptimeMs();
    run.Run();
    EXPECT_EQ(TitleCounts(run.Fake(a)), Once(1));
    EXPECT_EQ(run.Fake(a).RequestsTo("article-add-ajax-1").size(), 1u);
    const std::vector<std::string> said = run.MessagesOf(run.Label(a));
    EXPECT_EQ(Starting(said, "站点上已有该文章，不再重复发布：article1"), 1);
    // The wait ends a minute after the loss, not a minute after the start:
    // what it says it waits is the rest (at most 50 s, the loss being at
    // least 10 s back), and it did wait that long. (The run's whole time is
    // no measure: while a worker thread works, the window thread's waits
    // move the test clock on.)
    const std::string kWaiting = "站点未答复上次发布，等待 ";
    ASSERT_EQ(Starting(said, kWaiting), 1);
    const auto waitLine =
        std::find_if(said.begin(), said.end(), [&](const std::string& m) { return m.rfind(kWaiting, 0) == 0; });
    const int waitedSeconds = std::atoi(waitLine->c_str() + kWaiting.size());
    EXPECT_GT(waitedSeconds, 0);
    EXPECT_LE(waitedSeconds, 50);
    EXPECT_GE(clock.UptimeMs() - before, (waitedSeconds - 1) * 1000);
    EXPECT_EQ(RecordOf(run, a).size(), 1u);
    EXPECT_FALSE(run.dir().Exists(run.Folder(a) + "/article1.txt"));
    EXPECT_EQ(HeadlessExitCode(TallyOfLastRun(run.sites())), kExitPublished);
  }
}

// The same without a window: the program ends after the lost answer and is
// started again (`--run`) ten seconds later.
class HeadlessRestartTest : public ProgramFixture {
 protected:
  HeadlessRestartTest() : ProgramFixture("pm-restart") {}

  void Prepare(FakeTwcms& fake, bool synchronous) {
    std::filesystem::remove(dir_.OsFile("Tovrik·Pressmill.ini"));
    Start();
    std::filesystem::create_directories(dir_.OsFile("articles"));
    dir_.Write("articles/1.txt", Gb("第一篇文章\r\n这是正文，内容足够长，可以发布。"));
    const Text w = RunHarness::W();
    Ui().SetText(w, Gb("编辑框域名"), fake.Domain());
    Ui().SetText(w, Gb("编辑框用户"), Gb("admin"));
    Ui().SetText(w, Gb("编辑框密码"), Gb("admin888"));
    Ui().SetText(w, Gb("编辑框文章目录"), dir_.GbFile("articles"));
    Ui().SetText(w, Gb("编辑框文件过滤"), Gb("*.txt"));
    Ui().SetText(w, Gb("编辑框更新数量"), Gb("0"));
    Ui().SetChecked(w, Gb("选择框删除已更新文章"), true);
    ASSERT_GE(StoreFormIntoSite(false), 0);
    SiteConfig& config = SiteList::Main().Config(SiteList::Main().Count());
    config.chosenCategoryIds = "1";
    config.enabled = true;
    Ui().SetChecked(w, Gb(synchronous ? "单选框同步循环" : "单选框先后独立"), true);
    ASSERT_TRUE(SaveAllSettings());
    Stop();
  }
  // A start of the program: the settings as the file has them.
  int Run() {
    Stop();
    CommandLine line;
    line.mode = LaunchMode::Run;
    return RunHeadless(line, dir_.Path());
  }
};

TEST_F(HeadlessRestartTest, RunStartedAgainSoonAfterALostAnswerWaitsOutTheRestBeforePostingAgain) {
  for (bool synchronous : {true, false}) {
    SCOPED_TRACE(synchronous);
    TestClock clock;
    FakeTwcms fake;
    fake.AddCategory("新闻");
    fake.Start();
    Prepare(fake, synchronous);
    fake.SetFault("article-add-ajax-1", FakeFault::DropThenStore(std::chrono::seconds(33)), 1);
    EXPECT_EQ(Run(), kExitSomeFailed);
    EXPECT_TRUE(fake.Articles().empty());
    clock.Advance(10'000);
    EXPECT_EQ(Run(), kExitPublished);
    EXPECT_EQ(fake.Articles().size(), 1u);
    EXPECT_EQ(fake.RequestsTo("article-add-ajax-1").size(), 1u);
    EXPECT_FALSE(dir_.Exists("articles/1.txt"));
  }
}

// "Alias in use" may be the post's own earlier copy; an older article with
// the same title and other content is not, and the new file goes out.
TEST(PublishSafetyTest, TakenAliasIsThePostsOwnCopyOnlyWhenTheContentIsTheSame) {
  const struct {
    const char* name;
    std::string earlierContent;
    std::size_t articles;
  } cases[] = {{"own copy", "first article body", 1u}, {"other article", "another body entirely", 2u}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    RunHarness run;
    run.Synchronous(true);
    const int a = run.AddSite({.files = 0});
    FakeArticle earlier;
    earlier.cid = 1;
    earlier.title = "ab";
    earlier.alias = "ab";
    earlier.content = c.earlierContent;
    run.Fake(a).AddArticle(earlier);
    run.WriteArticle(a, "ab.txt", "first article body");
    run.Site(a).aliasMode = kAliasTitleInitials;
    run.Site(a).deletePublishedFiles = true;
    run.Run();
    EXPECT_EQ(run.Fake(a).Articles().size(), c.articles);
    EXPECT_EQ(run.Fake(a).RequestsTo("article-add-ajax-1").size(), c.articles);
    EXPECT_EQ(run.Count(run.Label(a), "站点上已有该文章，不再重复发布：ab"), c.articles == 1 ? 1 : 0);
    EXPECT_EQ(run.Count(run.Label(a), "已成功更新 1 篇文章[分类:1]"), 1);
    EXPECT_EQ(RecordOf(run, a).size(), 1u);
    EXPECT_FALSE(run.dir().Exists(run.Folder(a) + "/ab.txt"));
  }
}

// "Alias in use" while the site's article list cannot be read: the alias
// may be held by this file's own copy, so no suffix goes out; the note
// stays and the next run, reading the site, finds the copy.
TEST(PublishSafetyTest, TakenAliasWhileTheSiteCannotBeReadGetsNoSuffixUntilALookCanTell) {
  RunHarness run;
  TestClock clock;
  run.Synchronous(true);
  const int a = run.AddSite({.files = 0});
  FakeArticle earlier;
  earlier.cid = 1;
  earlier.title = "ab";
  earlier.alias = "ab";
  earlier.content = "first article body";
  run.Fake(a).AddArticle(earlier);
  run.WriteArticle(a, "ab.txt", "first article body");
  run.Site(a).aliasMode = kAliasTitleInitials;
  run.Site(a).deletePublishedFiles = true;
  run.Fake(a).SetFault("article-index-keyword-ab", FakeFault::Answer("<html>502 Bad Gateway</html>"));
  run.Run();
  EXPECT_EQ(run.Fake(a).RequestsTo("article-add-ajax-1").size(), 1u);
  EXPECT_EQ(run.Count(run.Label(a),
                      "无法读取站点的文章列表或编辑页，不知该文章是否已在站点上，本次不再发布，文件保留：ab"),
            1);
  EXPECT_TRUE(run.dir().Exists(run.Folder(a) + "/ab.txt"));
  EXPECT_TRUE(RecordOf(run, a).empty());

  run.Fake(a).ClearFaults();
  run.Run();
  EXPECT_EQ(run.Fake(a).RequestsTo("article-add-ajax-1").size(), 1u);
  EXPECT_EQ(run.Fake(a).Articles().size(), 1u);
  EXPECT_EQ(run.Count(run.Label(a), "站点上已有该文章，不再重复发布：ab"), 1);
  EXPECT_EQ(RecordOf(run, a).size(), 1u);
  EXPECT_FALSE(run.dir().Exists(run.Folder(a) + "/ab.txt"));
}

// What the site did with a post decides its pending note: a refusal stored
// nothing and withdraws it, a lost answer keeps it for the next look.
TEST(PublishSafetyTest, OnlyAPostWhoseAnswerWasLostKeepsItsPendingNote) {
  const struct {
    const char* name;
    FakeFault fault;
    bool open;
  } cases[] = {
      {"refused", FakeFault::Answer("{\"err\":1, \"msg\":\"亲，您没有选择分类哦！\", \"name\":\"\"}"), false},
      {"answer lost", FakeFault::Hang(std::chrono::milliseconds(1)), true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    RunHarness run;
    run.Synchronous(true);
    const int a = run.AddSite({.files = 1});
    run.Fake(a).SetFault("article-add-ajax-1", c.fault);
    run.Run();
    EXPECT_TRUE(run.Fake(a).Articles().empty());
    PublishRecord record;
    record.Open(run.dir().Path(), PublishRecordName(run.Site(a)));
    EXPECT_EQ(record.MaybeSent(ContentHash("第1篇文章的内容，中国人民的生活。")).empty(), !c.open);
  }
}

// Posts lost in pass 1, one of which the site stores 33 s later: pass 2
// finds that one and posts it no more; the others (too short for the site)
// go again once not found, and are refused.
TEST(PublishSafetyTest, PendingNoteOfThisRunIsHonouredInTheNextPass) {
  RunHarness run;
  TestClock clock;
  run.Synchronous(false);
  const int a = run.AddSite({.files = 0});
  run.WriteArticle(a, "late.txt", "这篇文章的答复丢失了，站点稍后才存下它。");
  for (int i = 1; i <= 4; ++i) run.WriteArticle(a, "short" + std::to_string(i) + ".txt", "ab" + std::to_string(i));
  // Every post of pass 1 loses its answer; the site stores what it takes
  // (not the short ones) 33 s later.
  run.Fake(a).SetFault("article-add-ajax-1", FakeFault::DropThenStore(std::chrono::seconds(33)), 5);
  run.Run();
  EXPECT_EQ(TitleCounts(run.Fake(a)), (std::map<std::string, int>{{"late", 1}}));
  int latePosts = 0;
  for (const FakeRequest& r : run.Fake(a).RequestsTo("article-add-ajax-1")) latePosts += r.Field("title") == "late";
  EXPECT_EQ(latePosts, 1);
  EXPECT_EQ(run.Fake(a).RequestsTo("article-add-ajax-1").size(), 9u);
  EXPECT_EQ(run.Count(run.Label(a), "开始登录(第 2 次尝试)"), 1);
  EXPECT_EQ(run.Count(run.Label(a), "站点上已有该文章，不再重复发布：late"), 1);

  EXPECT_EQ(RecordOf(run, a).size(), 1u);
  EXPECT_EQ(HeadlessExitCode(TallyOfLastRun(run.sites())), kExitSomeFailed);  // the short files
}

// An article that failed in pass 1 and went out in pass 2 is a success, and
// the files pass 1 posted are neither posted again nor counted as skipped.
TEST(PublishSafetyTest, LaterPassPostsWhatFailedAndPassesOverWhatWentOut) {
  RunHarness run;
  run.Synchronous(false);
  const int a = run.AddSite({.files = 7});
  run.Site(a).skipPublished = true;
  run.Fake(a).SetFault("article-add-ajax-1", FakeFault::Answer("{\"err\":1, \"msg\":\"忙\", \"name\":\"\"}"), 5, 1);
  run.Run();
  EXPECT_EQ(TitleCounts(run.Fake(a)), Once(7));
  EXPECT_EQ(run.Count(run.Label(a), "开始登录(第 2 次尝试)"), 1);
  EXPECT_EQ(run.Count(run.Label(a), "实际更新 7 篇（设置更新 7 篇，读取文章数 7 篇，跳过已发布 0 篇）"), 1);
  EXPECT_EQ(run.Count(run.Label(a), "站点拒绝发布：忙"), 5);
  EXPECT_EQ(HeadlessExitCode(TallyOfLastRun(run.sites())), kExitPublished);
}

// The record is the guarantee: a site whose record cannot be written posts
// nothing more, says why, and the run fails.
TEST(PublishSafetyTest, RecordThatCannotBeWrittenStopsTheSiteAndFailsTheRun) {
  for (bool synchronous : {true, false}) {
    SCOPED_TRACE(synchronous);
    RunHarness run;
    run.Synchronous(synchronous);
    const int a = run.AddSite({.files = 3});
    const int b = run.AddSite({.files = 2});
    run.dir().Write("发布记录", "a file where the folder should be");
    run.Run();
    EXPECT_TRUE(run.Fake(a).Articles().empty());
    EXPECT_TRUE(run.Fake(b).Articles().empty());
    int said = 0;
    for (const std::string& m : run.MessagesOf(run.Label(a))) said += m.rfind("发布记录无法写入，本站点停止发布：", 0) == 0;
    EXPECT_EQ(said, 1);
    EXPECT_EQ(TallyOfLastRun(run.sites()).sitesShort, 2);
    EXPECT_EQ(HeadlessExitCode(TallyOfLastRun(run.sites())), kExitSomeFailed);
  }
}

// Two entries for one installation, each on its own thread: their posts
// never overlap, so the site's unlocked id counter never gives one id twice.
TEST(PublishSafetyTest, EntriesOfOneInstallationNeverPostAtTheSameMoment) {
  RunHarness run;
  run.Synchronous(false);
  run.SetText("编辑框同时站点数", "3");
  const int a = run.AddSite({.files = 4});
  run.AddEntryFor(a, 4);
  const int other = run.AddSite({.files = 4});
  run.Fake(a).SetPostDuration(std::chrono::milliseconds(30));
  run.Fake(other).SetPostDuration(std::chrono::milliseconds(30));
  run.Run();
  EXPECT_EQ(run.Fake(a).Articles().size(), 8u);
  EXPECT_EQ(run.Fake(a).Overlaps(), 0);
  EXPECT_EQ(run.Fake(other).Articles().size(), 4u);
}

// Another copy of the program posting to the same installation holds its
// lock file: the run says so and waits, the window taking its events
// meanwhile (here the timer that lets the other copy's lock go), and posts
// once the lock is free; a stop ends the wait with nothing sent.
TEST(PublishSafetyTest, AnotherCopysPostToTheInstallationIsWaitedForAndAStopEndsTheWait) {
  for (bool stopWhileWaiting : {false, true}) {
    SCOPED_TRACE(stopWhileWaiting);
    RunHarness run;
    run.Synchronous(true);
    const int a = run.AddSite({.files = 1});
    const std::shared_ptr<InstallationLock> lock = PostingLock(InstallationKey(run.Site(a)));
    auto otherCopy = std::make_unique<fs::ExclusiveFileLock>(lock->sharedFile.empty() ? lock->userFile
                                                                                         : lock->sharedFile);
    ASSERT_TRUE(otherCopy->TryLock());
    QTimer::singleShot(300, [&] {
      if (stopWhileWaiting) {
        run.controller().StartOrStopRun(false);
      } else {
        otherCopy.reset();
      }
    });
    run.Run();
    EXPECT_EQ(run.Count(run.Label(a), "另一个程序正在向同一站点发布，等它发完再发布：article1"), 1);
    EXPECT_EQ(run.Fake(a).Articles().size(), stopWhileWaiting ? 0u : 1u);
    EXPECT_EQ(RecordOf(run, a).size(), stopWhileWaiting ? 0u : 1u);
    PublishRecord record;
    record.Open(run.dir().Path(), PublishRecordName(run.Site(a)));
    EXPECT_EQ(record.MaybeSent(ContentHash("第1篇文章的内容，中国人民的生活。")), "");  // nothing is on its way
  }
}

// With "发布后核对" a post counts only when the site shows it: a "发布完成"
// for a post the site did not keep is a failure, and the file stays.
TEST(PublishSafetyTest, CheckAfterPostCountsOnlyWhatTheSiteShows) {
  const struct {
    const char* name;
    bool stored;
  } cases[] = {{"stored", true}, {"answered but not kept", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    RunHarness run;
    run.Synchronous(true);
    const int a = run.AddSite({.files = 1});
    run.Site(a).checkAfterPost = true;
    run.Site(a).deletePublishedFiles = true;
    if (!c.stored)
      run.Fake(a).SetFault("article-add-ajax-1", FakeFault::Answer("{\"err\":0, \"msg\":\"发布完成\", \"name\":\"\"}"));
    run.Run();
    EXPECT_EQ(run.Count(run.Label(a), c.stored ? "发布后核对：站点上已有该文章：article1"
                                               : "发布后核对：站点上没有找到该文章，按失败处理，文件保留：article1"),
              1);
    EXPECT_EQ(run.Count(run.Label(a), c.stored ? "已成功更新 1 篇文章[分类:1]" : "更新失败：article1[分类:1]"), 1);
    EXPECT_EQ(RecordOf(run, a).size(), c.stored ? 1u : 0u);
    EXPECT_EQ(run.dir().Exists(run.Folder(a) + "/article1.txt"), !c.stored);
  }
}

TEST(PublishSafetyTest, RecordHoldsALineForEverySuccessfulPostAndNoOther) {
  RunHarness run;
  run.Synchronous(true);
  const int a = run.AddSite({.files = 0});
  run.WriteArticle(a, "good.txt", "一篇可以发布的文章正文");
  run.WriteArticle(a, "short.txt", "abc");  // refused: content too short
  run.WriteArticle(a, "empty.txt", "");
  run.Site(a).aliasMode = kAliasTitleInitials;
  run.Run();
  const std::vector<PublishRecordLine> lines = RecordOf(run, a);
  ASSERT_EQ(lines.size(), 1u);
  const std::string body = "一篇可以发布的文章正文";
  EXPECT_EQ(lines[0].path, run.Site(a).articleDirectory + "/good.txt");
  EXPECT_EQ(lines[0].size, static_cast<std::int64_t>(body.size()));
  EXPECT_EQ(lines[0].hash, ContentHash(body));
  EXPECT_EQ(lines[0].title, "good");
  EXPECT_EQ(lines[0].alias, "good");
  EXPECT_EQ(lines[0].categoryId, 1);
  EXPECT_EQ(lines[0].time.size(), 19u);
  EXPECT_EQ(run.Count(run.Label(a), "更新失败：short[分类:1]"), 1);
}

TEST(PublishSafetyTest, SkippedFilesAreNotPostedAgainAndCountApart) {
  for (bool synchronous : {true, false}) {
    SCOPED_TRACE(synchronous);
    RunHarness run;
    run.Synchronous(synchronous);
    const int a = run.AddSite({.files = 3});
    const int b = run.AddSite({.files = 2});
    run.Run();  // box off: everything goes out and is recorded
    run.WriteArticle(a, "article4.txt", "第四篇文章的内容。");
    run.WriteArticle(a, "article5.txt", "第五篇文章的内容。");
    run.Site(a).skipPublished = true;
    run.Run();
    EXPECT_EQ(TitleCounts(run.Fake(a)), Once(5));
    EXPECT_EQ(TitleCounts(run.Fake(b)), (std::map<std::string, int>{{"article1", 2}, {"article2", 2}}));
    const std::string dir = GbToUtf8(run.Site(a).articleDirectory);
    for (int i = 1; i <= 3; ++i)
      EXPECT_EQ(run.Count(run.Label(a), "本站点已发布过此文章，跳过：" + dir + "/article" + std::to_string(i) + ".txt"),
                1);
    EXPECT_EQ(run.Count(run.Label(a), "实际更新 2 篇（设置更新 5 篇，读取文章数 5 篇，跳过已发布 3 篇）"), 1);
    EXPECT_EQ(run.Count(run.Label(b), "实际更新 2 篇（设置更新 2 篇，读取文章数 2 篇）"), 1);
    EXPECT_EQ(run.Count("全局", "跳过已发布文章 3 篇"), 1);
    // A third run has nothing left for the site; the quota counts posts only.
    run.Site(a).updateQuantity = 1;
    run.Run();
    EXPECT_EQ(run.Fake(a).Articles().size(), 5u);
    EXPECT_EQ(run.Count(run.Label(a), "实际更新 0 篇（设置更新 1 篇，读取文章数 5 篇，跳过已发布 5 篇）"), 1);
    EXPECT_EQ(run.Count(run.Label(a), "已停止更新，本次成功更新 0 篇"), 1);
  }
}

TEST(PublishSafetyTest, PreviewShowsEachArticleAndChangesNothingOnTheSiteOrOnDisk) {
  for (bool synchronous : {true, false}) {
    SCOPED_TRACE(synchronous);
    RunHarness run;
    run.Synchronous(synchronous);
    const int a = run.AddSite({.files = 0});
    const int b = run.AddSite({.files = 2});
    std::string body = "正文\r\n";
    for (int i = 0; i < 30; ++i) body += "中文字母ab";
    run.WriteArticle(a, "长文章.txt", body);
    SiteConfig& site = run.Site(a);
    site.deletePublishedFiles = true;
    site.randomAttributes = true;
    site.autoThumbnail = true;
    site.aliasMode = kAliasTitleInitials;
    site.tagMethod = kMethodTitle;
    site.authorGroup = Gb("作者甲");
    run.SetChecked("选择框完成关机", true);
    {  // an earlier run's record and its resolved note, which a real run tidies
      PublishRecord earlier;
      earlier.Open(run.dir().Path(), PublishRecordName(site));
      earlier.MarkSending(ContentHash("earlier"), "x");
      earlier.Append(PublishRecordLine{{}, "/x.txt", 7, ContentHash("earlier"), "x", "", 1});
    }
    const SiteConfig before = site;
    const auto disk = run.dir().Contents();

    run.controller().SetListingMethod(ListingMethod::Pattern);
    run.controller().StartDryRun();
    QApplication::processEvents();

    for (int p : {a, b}) EXPECT_TRUE(run.Fake(p).Requests().empty()) << p;
    EXPECT_EQ(run.dir().Contents(), disk);
    EXPECT_EQ(run.Site(a), before);
    EXPECT_EQ(run.shutdownWindows(), 0);
    // The log window shows what would go out: 100 characters of the body.
    std::string preview =
        "预览：文件 " + GbToUtf8(site.articleDirectory) +
        "/长文章.txt | 标题 长文章 | 别名 cwz | 关键词  | 标签 长文章 | 作者 作者甲 | 分类 1 | 正文 正文  ";
    int chars = 4;
    for (int i = 0; chars < 100; ++i) {
      const std::string piece[] = {"中", "文", "字", "母", "a", "b"};
      preview += piece[i % 6];
      ++chars;
    }
    const Text log = Gb(ui::names::kLogWindow), list = Gb("列表框");
    std::vector<std::string> messages;
    for (int row = 0; row < Ui().ListRowCount(log, list); ++row)
      messages.push_back(GbToUtf8(Ui().ListRow(log, list, row)[2]));
    EXPECT_EQ(std::count(messages.begin(), messages.end(), preview), 1);
    EXPECT_EQ(Starting(messages, "预览：文件 "), 3);
    EXPECT_EQ(Starting(messages, "已成功更新"), 0);
    EXPECT_EQ(Starting(messages, "开始登录"), 0);
    EXPECT_EQ(
        std::count(messages.begin(), messages.end(), "预览发布：不登录站点，不发布文章，不删除文件，不写发布记录"), 1);
    EXPECT_EQ(messages.back().rfind("总预览了 3 篇文章，更新耗费 ", 0), 0u);
    EXPECT_EQ(GbToUtf8(run.scripted().LastMessage()).rfind("预览完成！总预览了 3 篇文章", 0), 0u);
    EXPECT_EQ(GbToUtf8(Ui().GetText(RunHarness::W(), Gb("按钮开始更新"))), "开始站群更新");
  }
}

TEST(PublishSafetyTest, PreviewButtonStartsAPreviewAndIsIgnoredDuringARun) {
  RunHarness run;
  run.Synchronous(true);
  const int a = run.AddSite({.files = 2});
  auto* preview = run.main().findChild<QPushButton*>(QStringLiteral("按钮预览发布"));
  ASSERT_NE(preview, nullptr);
  preview->click();
  EXPECT_TRUE(run.Fake(a).Requests().empty());
  EXPECT_EQ(GbToUtf8(run.scripted().LastMessage()).rfind("预览完成！总预览了 2 篇文章", 0), 0u);
  run.Fake(a).SetFault("article-add-ajax-1", FakeFault::Slow(std::chrono::milliseconds(100)));
  QTimer::singleShot(50, preview, [preview] { preview->click(); });
  run.Run();
  EXPECT_EQ(run.Fake(a).Articles().size(), 2u);
  EXPECT_EQ(GbToUtf8(run.scripted().LastMessage()).rfind("更新完成！总更新了 2 篇文章", 0), 0u);
}

// A run killed with SIGKILL at random moments (mostly just after a post was
// stored, the moment a record line could be missing) and started again with
// "跳过已发布文章" on, in both run modes, until one run ends by itself: every
// article is then on every site exactly once.
TEST(PublishResumeTest, RunsKilledAtRandomMomentsAndStartedAgainPostEveryArticleOnce) {
  constexpr int kSites = 3, kFiles = 12;
  TempProgramDir dir;
  std::vector<std::unique_ptr<FakeTwcms>> fakes;
  std::vector<std::string> args = {PRESSMILL_RESUME_CHILD, dir.Path(), "0"};
  for (int s = 1; s <= kSites; ++s) {
    FakeTwcmsOptions options;
    options.cookiePrefix = "site" + std::to_string(s) + "_";
    fakes.push_back(std::make_unique<FakeTwcms>(options));
    fakes.back()->AddCategory("News");
    fakes.back()->SetAnswerDelay(std::chrono::milliseconds(2));
    fakes.back()->Start();
    const std::string folder = "site" + std::to_string(s);
    std::filesystem::create_directories(dir.OsFile(folder));
    for (int i = 1; i <= kFiles; ++i)
      dir.Write(folder + "/article" + std::to_string(i) + ".txt", "第" + std::to_string(i) + "篇文章的内容。");
    args.push_back(fakes.back()->Domain());
    args.push_back(dir.OsFile(folder));
  }
  auto posted = [&] {
    std::size_t n = 0;
    for (const auto& fake : fakes) n += fake->Articles().size();
    return static_cast<int>(n);
  };
  auto spawn = [&](bool synchronous) {
    args[2] = synchronous ? "1" : "0";
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t child = 0;
    EXPECT_EQ(::posix_spawn(&child, argv[0], nullptr, nullptr, argv.data(), environ), 0);
    return child;
  };

  std::mt19937 random(std::random_device{}());
  int killedMidRun = 0;
  for (int round = 0; round < 8 && posted() < kSites * kFiles; ++round) {
    const int target = std::min(kSites * kFiles, posted() + 1 + static_cast<int>(random() % 6));
    const pid_t child = spawn(round % 2 == 1);
    int status = 0;
    bool ended = false;
    for (int waited = 0; posted() < target && waited < 100000; ++waited) {
      if (::waitpid(child, &status, WNOHANG) == child) {
        ended = true;
        break;
      }
      ::usleep(200);
    }
    if (ended) continue;
    ::usleep(random() % 500);
    ::kill(child, SIGKILL);
    ::waitpid(child, &status, 0);
    killedMidRun += WIFSIGNALED(status) && posted() < kSites * kFiles;
  }
  EXPECT_GE(killedMidRun, 3);
  // The last run goes to its end.
  const pid_t child = spawn(false);
  int status = 0;
  ::waitpid(child, &status, 0);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  for (int s = 0; s < kSites; ++s) EXPECT_EQ(TitleCounts(*fakes[static_cast<std::size_t>(s)]), Once(kFiles)) << s;
}

}  // namespace
}  // namespace pm::test
