// Whole publishing runs against fake TWCMS sites, in both run modes: the log
// lines and the summary, quotas, repeats, failures, stops, deletion of
// published files and the completion action.
#include <gtest/gtest.h>

#include <QApplication>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>
#include <algorithm>
#include <functional>
#include <set>

#include "app/run_test_support.h"
#include "run/installation.h"
#include "run/publish_record.h"
#include "run/run_end_message.h"
#include "text/word_segmenter.h"
#include "support/test_clock.h"

namespace pm::test {
namespace {

using ui::Ui;

const std::string kGlobal = "全局";

// Time stamps and the elapsed time vary: cut them off.
std::vector<LoggedLine> Normalised(std::vector<LoggedLine> lines) {
  for (LoggedLine& l : lines) {
    for (const char* prefix : {"站群更新开始，当前时间点是：", "站群更新结束，当前时间点是："})
      if (l.message.rfind(prefix, 0) == 0) l.message = std::string(prefix) + "<time>";
    const std::size_t spent = l.message.find("更新耗费 ");
    if (spent != std::string::npos) l.message = l.message.substr(0, spent) + "更新耗费 <elapsed>";
  }
  return lines;
}

class RunTest : public ::testing::Test {
 protected:
  RunHarness run_;
};

TEST_F(RunTest, SynchronousRunLogsItsStepsAndSummaryExactly) {
  run_.Synchronous(true);
  const int a = run_.AddSite({.files = 2});
  const int b = run_.AddSite({.files = 1});
  run_.AddSite({.files = 1, .enabled = false});
  const std::string la = run_.Label(a), lb = run_.Label(b);
  run_.Run();

  const std::vector<LoggedLine> expected = {
      {kGlobal, "站群更新开始，当前时间点是：<time>"},
      {kGlobal, "正在进行更新前的准备工作(如登录站点、读取待更新文章列表等等)..."},
      {la, "开始登录"},
      {la, "登录成功！"},
      {la, "读取待更新文章列表成功，总共 2 篇文章！当前设置本站点更新本次读取到的所有文章"},
      {lb, "开始登录"},
      {lb, "登录成功！"},
      {lb, "读取待更新文章列表成功，总共 1 篇文章！当前设置本站点更新本次读取到的所有文章"},
      {kGlobal, "更新前的准备工作已就绪"},
      {la, "已成功更新 1 篇文章[分类:1]"},
      {lb, "已成功更新 1 篇文章[分类:1]"},
      {la, "已成功更新 2 篇文章[分类:1]"},
      {lb, "刷新XML地图.."},
      {lb, "已停止更新，本次成功更新 1 篇"},
      {la, "刷新XML地图.."},
      {la, "已停止更新，本次成功更新 2 篇"},
      {kGlobal, "站群更新结束，当前时间点是：<time>"},
      {kGlobal, "下面是本次更新的站点情况一览表"},
      {la, "实际更新 2 篇（设置更新 2 篇，读取文章数 2 篇）"},
      {lb, "实际更新 1 篇（设置更新 1 篇，读取文章数 1 篇）"},
      {kGlobal, "总更新了 3 篇文章，更新耗费 <elapsed>"},
  };
  EXPECT_EQ(Normalised(run_.Lines()), expected);
  EXPECT_EQ(run_.Fake(a).Articles().size(), 2u);
  EXPECT_EQ(run_.Fake(b).Articles().size(), 1u);
  EXPECT_EQ(run_.Fake(3).LoginCount(), 0);
  // The rows of the log window are the lines of the file.
  EXPECT_EQ(Ui().ListRowCount(Gb(ui::names::kLogWindow), Gb("列表框")), static_cast<int>(expected.size()));
  // The end: controls back, message box with the total.
  EXPECT_EQ(GbToUtf8(Ui().GetText(RunHarness::W(), Gb("按钮开始更新"))), "开始站群更新");
  EXPECT_TRUE(Ui().GetEnabled(RunHarness::W(), Gb("按钮添加")));
  EXPECT_FALSE(Ui().GetVisible(RunHarness::W(), Gb("按钮停止更新")));
  for (int row = 0; row < 3; ++row) EXPECT_FALSE(Ui().RowGreyed(RunHarness::W(), Gb("列表框"), row));
  EXPECT_EQ(GbToUtf8(run_.scripted().LastMessage()).rfind("更新完成！总更新了 3 篇文章，更新耗费 ", 0), 0u);
  EXPECT_FALSE(run_.controller().RunUnderWay());
}

TEST_F(RunTest, IndependentRunGivesEverySiteItsOwnLinesAndTheSameSummary) {
  const int a = run_.AddSite({.files = 3});
  const int b = run_.AddSite({.files = 2});
  const std::string la = run_.Label(a), lb = run_.Label(b);
  run_.Run();

  EXPECT_EQ(
      run_.MessagesOf(la),
      (std::vector<std::string>{
          "开始登录", "登录成功！", "读取待更新文章列表成功，总共 3 篇文章！当前设置本站点更新本次读取到的所有文章",
          "已成功更新 1 篇文章[分类:1]", "已成功更新 2 篇文章[分类:1]", "已成功更新 3 篇文章[分类:1]", "刷新XML地图..",
          "已停止更新，本次成功更新 3 篇", "实际更新 3 篇（设置更新 3 篇，读取文章数 3 篇）"}));
  EXPECT_EQ(run_.MessagesOf(lb).back(), "实际更新 2 篇（设置更新 2 篇，读取文章数 2 篇）");
  const auto lines = Normalised(run_.Lines());
  ASSERT_GE(lines.size(), 4u);
  EXPECT_EQ(lines.front(), (LoggedLine{kGlobal, "站群更新开始，当前时间点是：<time>"}));
  EXPECT_EQ(lines.back(), (LoggedLine{kGlobal, "总更新了 5 篇文章，更新耗费 <elapsed>"}));
  EXPECT_EQ(run_.Count(kGlobal, "正在进行更新前的准备工作(如登录站点、读取待更新文章列表等等)..."), 0);
  // Every file went out once: each title once.
  std::set<std::string> titles;
  for (const FakeArticle& article : run_.Fake(a).Articles()) titles.insert(article.title);
  EXPECT_EQ(titles, (std::set<std::string>{"article1", "article2", "article3"}));
  EXPECT_EQ(run_.Fake(a).Articles()[0].author, run_.Fake(a).Domain());  // no author list
}

TEST_F(RunTest, NoEnabledSiteStillLogsTheFrameAndCompletes) {
  for (bool synchronous : {false, true}) {
    RunHarness run;
    run.Synchronous(synchronous);
    run.AddSite({.enabled = false});
    run.Run();
    std::vector<LoggedLine> expected = {{kGlobal, "站群更新开始，当前时间点是：<time>"}};
    if (synchronous) {
      expected.push_back({kGlobal, "正在进行更新前的准备工作(如登录站点、读取待更新文章列表等等)..."});
      expected.push_back({kGlobal, "更新前的准备工作已就绪"});
    }
    expected.push_back({kGlobal, "站群更新结束，当前时间点是：<time>"});
    expected.push_back({kGlobal, "下面是本次更新的站点情况一览表"});
    expected.push_back({kGlobal, "总更新了 0 篇文章，更新耗费 <elapsed>"});
    EXPECT_EQ(Normalised(run.Lines()), expected) << synchronous;
    EXPECT_EQ(run.scripted().CountOf("MessageBox"), 1);
  }
}

TEST_F(RunTest, GlobalQuotaReplacesTheSitesOwnInBothModes) {
  for (bool synchronous : {false, true}) {
    RunHarness run;
    run.Synchronous(synchronous);
    const int a = run.AddSite({.files = 5});
    const int b = run.AddSite({.files = 4});
    const int c = run.AddSite({.files = 12});
    run.Site(a).updateQuantity = 10;
    run.Site(b).updateQuantity = 0;
    run.Site(c).updateQuantity = 0;
    run.SetChecked("选择框全局更新数量", true);
    run.SetText("编辑框全局更新数量", "3");
    run.Run();
    for (int p : {a, b, c}) {
      EXPECT_EQ(run.Fake(p).Articles().size(), 3u) << synchronous << p;
      EXPECT_EQ(run.MessagesOf(run.Label(p))[2], "读取待更新文章列表成功，总共 " +
                                                     std::to_string(p == a   ? 5
                                                                    : p == b ? 4
                                                                             : 12) +
                                                     " 篇文章！当前设置本站点更新 3 篇");
    }
    EXPECT_EQ(run.Count(run.Label(a), "实际更新 3 篇（设置更新 3 篇，读取文章数 5 篇）"), 1);
    EXPECT_EQ(run.Count(run.Label(b), "实际更新 3 篇（设置更新 3 篇，读取文章数 4 篇）"), 1);
  }
  // Without the global box a quantity of 0 means every file, shown as the count.
  RunHarness run;
  const int c = run.AddSite({.files = 12});
  run.Run();
  EXPECT_EQ(run.Count(run.Label(c), "实际更新 12 篇（设置更新 12 篇，读取文章数 12 篇）"), 1);
}

TEST_F(RunTest, RepeatedFailuresStartANewPassOrEndTheSite) {
  const std::string refused = "{\"err\":1, \"msg\":\"亲，您没有选择分类哦！\", \"name\":\"\"}";
  for (bool synchronous : {false, true}) {
    RunHarness run;
    TestClock clock;  // the waits between repeats pass at once
    run.Synchronous(synchronous);
    const int a = run.AddSite({.files = 30});
    run.Fake(a).SetFault("article-add-ajax-1", FakeFault::Answer(refused));
    run.SetChecked("选择框失败时重复尝试", true);
    run.Run();
    const std::string la = run.Label(a);
    const int passes = synchronous ? 1 : 3;
    // Three attempts per article, five articles per pass.
    EXPECT_EQ(run.Fake(a).RequestsTo("article-add-ajax-1").size(), static_cast<std::size_t>(15 * passes))
        << synchronous;
    int loginPosts = 0;
    for (const FakeRequest& r : run.Fake(a).RequestsTo("index-login")) loginPosts += r.method == "POST";
    EXPECT_EQ(loginPosts, passes);
    int failures = 0;
    for (const std::string& m : run.MessagesOf(la)) failures += m.rfind("更新失败：", 0) == 0;
    EXPECT_EQ(failures, 5 * passes);
    EXPECT_EQ(run.Count(la, "开始登录(第 2 次尝试)"), synchronous ? 0 : 1);
    EXPECT_EQ(run.Count(la, "开始登录(第 3 次尝试)"), synchronous ? 0 : 1);
    EXPECT_EQ(run.Count(la, "已停止更新，本次成功更新 0 篇"), 1);
    EXPECT_EQ(run.Count(la, "实际更新 0 篇（设置更新 30 篇，读取文章数 30 篇）"), 1);
  }
  // Without the retry box one attempt per article.
  RunHarness run;
  const int a = run.AddSite({.files = 3});
  run.Fake(a).SetFault("article-add-ajax-1", FakeFault::Answer(refused));
  run.Run();
  EXPECT_EQ(run.Fake(a).RequestsTo("article-add-ajax-1").size(), 3u);
}

TEST_F(RunTest, EveryRefusalOfTheSiteIsAFailedPost) {
  const char* const answers[] = {
      "{\"err\":1, \"msg\":\"别名只能是 英文 数字 _\", \"name\":\"\"}",
      "{\"err\":1, \"msg\":\"亲，您的内容字数太少了哦！\", \"name\":\"\"}",
      "{\"err\":1, \"msg\":\"亲，您的标题忘了填哦！\", \"name\":\"\"}",
      "{\"kong_status\":0,\"message\":\"\\u975e\\u6cd5\\u8bbf\\u95ee\\uff0c\\u8bf7\\u767b\\u9646\\u540e\\u518d\\u8bd5"
      "\\uff01\",\"jumpurl\":\"index.php?u=index-login\",\"delay\":2}",
      "garbage that is no answer at all",
  };
  for (const char* answer : answers) {
    RunHarness run;
    run.Synchronous(true);
    const int a = run.AddSite({.files = 2});
    run.Fake(a).SetFault("article-add-ajax-1", FakeFault::Answer(answer), 1);
    run.Run();
    EXPECT_EQ(run.Count(run.Label(a), "已成功更新 1 篇文章[分类:1]"), 1) << answer;
    EXPECT_EQ(run.Count(run.Label(a), "实际更新 1 篇（设置更新 2 篇，读取文章数 2 篇）"), 1) << answer;
  }
}

TEST_F(RunTest, AFailingSiteCostsOnlyItsOwnTimeAndTheCountsStayExact) {
  const int good = run_.AddSite({.files = 4});
  const int garbage = run_.AddSite({.files = 4});
  const int dropping = run_.AddSite({.files = 4});
  const int wrongPassword = run_.AddSite({.files = 4});
  run_.Fake(garbage).SetFault("index-login", FakeFault::Answer("\x01\x02 not a page"));
  run_.Fake(dropping).SetFault("article-add-ajax-1", FakeFault::Hang(std::chrono::milliseconds(100)), 2);
  run_.Site(wrongPassword).password = "wrong";
  run_.Run();
  EXPECT_EQ(run_.Fake(good).Articles().size(), 4u);
  EXPECT_EQ(run_.Fake(garbage).Articles().size(), 0u);
  EXPECT_EQ(run_.Fake(dropping).Articles().size(), 2u);
  // Neither a page without a login form nor a refusal is tried again.
  EXPECT_EQ(run_.Count(run_.Label(garbage), "登录失败，正在重试.."), 0);
  EXPECT_EQ(run_.Count(run_.Label(garbage),
                       "登录页面上没有登录表单，请检查域名和后台目录！页面显示：\x01\x02 not a page 将被忽略更新！"),
            1);
  EXPECT_EQ(run_.Count(run_.Label(wrongPassword), "网站拒绝了登录：啊哦，帐号或密码不正确！ "
                                                  "不再重试（网站会锁定登录失败过多的地址），将被忽略更新！"),
            1);
  EXPECT_EQ(run_.Fake(wrongPassword).RequestsTo("index-login").size(), 2u);  // one page, one post
  EXPECT_EQ(run_.Count(run_.Label(dropping), "实际更新 2 篇（设置更新 4 篇，读取文章数 4 篇）"), 1);
  // The table names why a site never got to its articles.
  EXPECT_EQ(run_.Count(run_.Label(garbage),
                       "实际更新 0 篇（设置更新 0 篇，读取文章数 0 篇），未能更新：登录页面上没有登录表单，请检查域名和后台目录！页面显示："
                       "\x01\x02 not a page 将被忽略更新！"),
            1);
  EXPECT_EQ(Normalised(run_.Lines()).back(), (LoggedLine{kGlobal, "总更新了 6 篇文章，更新耗费 <elapsed>"}));
  // The failed login left its page for the operator.
  EXPECT_TRUE(run_.dir().Exists("登录失败.htm"));
}

TEST_F(RunTest, IncompleteSiteAndEmptyFolderAreLoggedAndSkipped) {
  const int noPassword = run_.AddSite({.files = 2});
  const int noFiles = run_.AddSite({.files = 0});
  run_.Site(noPassword).password.clear();
  run_.Run();
  EXPECT_EQ(run_.MessagesOf(run_.Label(noPassword))[0],
            "站点配置信息不足，请检查域名、用户名、密码是否正确！将被忽略更新！");
  EXPECT_EQ(run_.Fake(noPassword).LoginCount(), 0);
  const std::string folder = GbToUtf8(run_.Site(noFiles).articleDirectory);
  EXPECT_EQ(run_.Count(run_.Label(noFiles),
                       "待更新文章数量为 0，请检查文章目录或文件过滤选项！将被忽略更新！"
                       "当前的文件过滤为“*.txt”，文章目录为“" +
                           folder + "”"),
            1);
  EXPECT_EQ(run_.Count(run_.Label(noFiles), "已停止更新，本次成功更新 0 篇"), 1);
}

TEST_F(RunTest, EmptyFilesAreLoggedAndOnlyPublishedFilesAreDeleted) {
  run_.Synchronous(true);
  const int a = run_.AddSite({.files = 2});
  run_.WriteArticle(a, "empty.txt", "");
  run_.WriteArticle(a, "refused.txt", "abc");  // under 5 bytes: the site refuses it
  run_.Site(a).deletePublishedFiles = true;
  run_.Run();
  const std::string empty = GbToUtf8(run_.Site(a).articleDirectory) + "/empty.txt";
  EXPECT_EQ(run_.Count(run_.Label(a), "文章不存在：" + empty), 1);
  EXPECT_EQ(run_.Count(run_.Label(a), "更新失败：refused[分类:1]"), 1);
  EXPECT_FALSE(run_.dir().Exists(run_.Folder(a) + "/article1.txt"));
  EXPECT_FALSE(run_.dir().Exists(run_.Folder(a) + "/article2.txt"));
  EXPECT_TRUE(run_.dir().Exists(run_.Folder(a) + "/refused.txt"));
  EXPECT_TRUE(run_.dir().Exists(run_.Folder(a) + "/empty.txt"));
  EXPECT_EQ(run_.Count(run_.Label(a), "实际更新 2 篇（设置更新 4 篇，读取文章数 4 篇）"), 1);
}

// Files copied from Windows keep GBK names: they are listed, previewed and
// posted under their names read as GB18030, and deleted by their own bytes;
// a name that is no GB18030 either goes out too, with one line that says so.
TEST_F(RunTest, FilesWithGbkNamesArePublishedAndDeletedByTheirBytes) {
  run_.Synchronous(true);
  const int a = run_.AddSite({.files = 1});
  const std::string gbk = "\xD6\xD0\xCE\xC4.txt";         // 中文.txt
  const std::string damaged = "\xB1\xEA\xFF\xCC\xE2.txt";  // 标 0xFF 题.txt
  run_.WriteArticle(a, gbk, "中文名的文章，中国人民的生活。");
  run_.WriteArticle(a, damaged, "名字坏了的文章，中国人民的生活。");
  run_.Site(a).deletePublishedFiles = true;
  const std::string la = run_.Label(a), folder = GbToUtf8(run_.Site(a).articleDirectory);
  const std::string damagedLine =
      "1 个文件的文件名含有无法识别的字节（既不是 UTF-8 也不是 GBK），以“\uFFFD”代替，文件照常发布。例如：" + folder +
      "/标\uFFFD题.txt";

  // A preview writes no log file: its lines are the log window's rows.
  run_.controller().SetListingMethod(ListingMethod::Pattern);
  run_.controller().StartDryRun();
  QApplication::processEvents();
  const Text log = Gb(ui::names::kLogWindow), list = Gb("列表框");
  std::vector<std::string> shown;
  for (int row = 0; row < Ui().ListRowCount(log, list); ++row)
    shown.push_back(GbToUtf8(Ui().ListRow(log, list, row)[2]));
  const auto count = [&](const std::string& line) { return std::count(shown.begin(), shown.end(), line); };
  EXPECT_EQ(count("读取待更新文章列表成功，总共 3 篇文章！当前设置本站点更新本次读取到的所有文章"), 1);
  EXPECT_EQ(count(damagedLine), 1);
  EXPECT_EQ(std::count_if(shown.begin(), shown.end(),
                          [&](const std::string& m) {
                            return m.rfind("预览：文件 " + folder + "/中文.txt | 标题 中文 |", 0) == 0;
                          }),
            1);
  EXPECT_TRUE(run_.dir().Exists(run_.Folder(a) + "/" + gbk));

  run_.Run();
  EXPECT_EQ(run_.Count(la, "读取待更新文章列表成功，总共 3 篇文章！当前设置本站点更新本次读取到的所有文章"), 1);
  EXPECT_EQ(run_.Count(la, damagedLine), 1);
  std::set<std::string> titles;
  for (const FakeArticle& article : run_.Fake(a).Articles()) titles.insert(article.title);
  EXPECT_EQ(titles, (std::set<std::string>{"article1", "中文", "标\uFFFD题"}));
  for (const std::string& name : {gbk, damaged, std::string("article1.txt")})
    EXPECT_FALSE(run_.dir().Exists(run_.Folder(a) + "/" + name)) << name;
}

TEST_F(RunTest, ArticleFieldsComeFromTheFileAndTheSiteSettings) {
  run_.Synchronous(true);
  const int a = run_.AddSite({.files = 0});
  for (int i = 2; i <= 12; ++i) run_.Fake(a).AddCategory("C" + std::to_string(i));
  run_.WriteArticle(a, "[#12#]News.txt",
                    "<html><body>\r\n\r\n<b>第一行标题</b>\r\n第二行正文。\r\n第三行。</body></html>");
  SiteConfig& site = run_.Site(a);
  site.firstLineAsTitle = false;
  site.paragraphTags = true;
  site.keywordMethod = kMethodTitle;
  site.tagMethod = kMethodRandomPhrases;
  site.tagGroup = Gb("标签一\r\n标签二");
  site.tagCountMin = site.tagCountMax = 2;
  site.authorGroup = Gb("作者甲");
  site.aliasMode = kAliasTitleInitials;
  site.source = "src";
  site.randomAttributes = true;
  run_.Run();
  ASSERT_EQ(run_.Fake(a).Articles().size(), 1u);
  const FakeArticle article = run_.Fake(a).Articles()[0];
  EXPECT_EQ(article.cid, 12);
  EXPECT_EQ(article.title, "News");
  EXPECT_EQ(article.seoKeywords, "[#12#]News");  // chosen before the marker went
  EXPECT_EQ(article.alias, "News");
  EXPECT_EQ(article.content, "<p><b>第一行标题</b></p>\r\n<p>第二行正文。</p>\r\n<p>第三行。</p>\r\n");
  const std::set<std::string> tags = {"标签一,标签二", "标签二,标签一"};
  EXPECT_TRUE(tags.count(article.tags)) << article.tags;
  EXPECT_EQ(article.author, "作者甲");
  EXPECT_EQ(article.source, "src");
  EXPECT_EQ(run_.Count(run_.Label(a), "已成功更新 1 篇文章[分类:12]"), 1);
  // The drawn attribute flags are now the site's settings.
  QApplication::processEvents();
  const SiteConfig& after = run_.Site(a);
  const std::set<int> sent = article.flags;
  EXPECT_EQ(after.recommend, sent.count(1) > 0);
  EXPECT_EQ(after.hot, sent.count(2) > 0);
  EXPECT_EQ(after.headline, sent.count(3) > 0);
  EXPECT_EQ(after.featured, sent.count(4) > 0);
}

TEST_F(RunTest, AutomaticKeywordsAndTagsTakeTheHeadOfOneRanking) {
  run_.Synchronous(true);
  const int a = run_.AddSite({.files = 0});
  run_.WriteArticle(a, "a.txt", "经济发展经济发展经济发展，社会文化社会文化，科技创新，城市历史。");
  SiteConfig& site = run_.Site(a);
  site.keywordMethod = kMethodSegmentation;
  site.keywordCountMin = site.keywordCountMax = 2;
  site.tagMethod = kMethodSegmentation;
  site.tagCountMin = site.tagCountMax = 4;
  run_.Run();
  ASSERT_EQ(run_.Fake(a).Articles().size(), 1u);
  const FakeArticle article = run_.Fake(a).Articles()[0];
  EXPECT_EQ(article.tags,
            GbToUtf8(TopWords(Utf8ToGb("经济发展经济发展经济发展，社会文化社会文化，科技创新，城市历史。a"), 4)));
  EXPECT_EQ(article.seoKeywords,
            GbToUtf8(TopWords(Utf8ToGb("经济发展经济发展经济发展，社会文化社会文化，科技创新，城市历史。a"), 2)));
}

// Ten articles whose aliases collide, with the alias and its first suffixes
// in use by an article, a category and the tag address: every one goes out,
// each with an alias of its own, and every refusal is logged as the site
// said it.
TEST_F(RunTest, TenArticlesWhoseAliasesCollideAllGoOut) {
  run_.Synchronous(true);
  const int a = run_.AddSite({.files = 0});
  FakeArticle existing;
  existing.title = "earlier";
  existing.alias = "ab";
  run_.Fake(a).AddArticle(existing);
  run_.Fake(a).AddCategory("Taken", 0, false, "ab_2");
  run_.Fake(a).ReserveTagUrl("ab_3");
  const char* const names[] = {"ab", "a b", "a-b", "a,b", "ab！", "(ab)", "ab。", "ab、", "《ab》", "“ab”"};
  for (const char* name : names) run_.WriteArticle(a, std::string(name) + ".txt", std::string(name) + " 的正文内容");
  run_.Site(a).aliasMode = kAliasTitleInitials;
  run_.Site(a).deletePublishedFiles = true;
  run_.Run();
  std::set<std::string> aliases;
  for (const FakeArticle& article : run_.Fake(a).Articles()) {
    EXPECT_EQ(article.alias.rfind("ab", 0), 0u) << article.alias;
    aliases.insert(article.alias);
  }
  EXPECT_EQ(aliases.size(), 11u);
  EXPECT_EQ(run_.Count(run_.Label(a), "实际更新 10 篇（设置更新 10 篇，读取文章数 10 篇）"), 1);
  EXPECT_EQ(run_.Count(run_.Label(a), "别名已被占用，改用别名 ab_2 重新发布"), 10);
  EXPECT_EQ(run_.Count(run_.Label(a), "站点拒绝发布：已经被其它分类别名使用"), 10);
  EXPECT_EQ(run_.Count(run_.Label(a), "站点拒绝发布：已经被标签URL使用"), 10);
  EXPECT_GE(run_.Count(run_.Label(a), "站点拒绝发布：已经被其它内容别名使用"), 10);
}

// In the synchronous mode the next site's post goes out while the one before
// is booked: every article's lines still come together, in site order, even
// when the booking takes long (a quota reached, the site's slow sitemap).
TEST_F(RunTest, SynchronousLinesKeepTheOrderOfTheSteps) {
  run_.Synchronous(true);
  const int a = run_.AddSite({.files = 0});
  const int b = run_.AddSite({.files = 0});
  for (auto [site, taken] : {std::pair{a, "ab"}, std::pair{b, "cd"}}) {
    FakeArticle existing;
    existing.alias = taken;
    run_.Fake(site).AddArticle(existing);
    run_.WriteArticle(site, std::string(taken) + ".txt", "an article body");
    run_.Site(site).aliasMode = kAliasTitleInitials;
  }
  run_.Site(a).updateQuantity = 1;
  run_.Fake(a).SetFault("sitemap-index-ajax-1", FakeFault::Slow(std::chrono::milliseconds(200)));
  run_.Run();
  const std::string la = run_.Label(a), lb = run_.Label(b);
  std::vector<LoggedLine> loop;
  bool inLoop = false;
  for (const LoggedLine& l : run_.Lines()) {
    if (l.message.rfind("已停止更新", 0) == 0 && l.site == lb) break;
    if (inLoop) loop.push_back(l);
    inLoop = inLoop || l.message == "更新前的准备工作已就绪";
  }
  const std::vector<LoggedLine> expected = {
      {la, "站点拒绝发布：已经被其它内容别名使用"},
      {la, "站点上没有找到该文章：ab"},
      {la, "别名已被占用，改用别名 ab_2 重新发布"},
      {la, "已成功更新 1 篇文章[分类:1]"},
      {la, "刷新XML地图.."},
      {la, "已停止更新，本次成功更新 1 篇"},
      {lb, "站点拒绝发布：已经被其它内容别名使用"},
      {lb, "站点上没有找到该文章：cd"},
      {lb, "别名已被占用，改用别名 cd_2 重新发布"},
      {lb, "已成功更新 1 篇文章[分类:1]"},
      {lb, "刷新XML地图.."},
  };
  EXPECT_EQ(loop, expected);
}

// Sites that share a folder and delete what they publish: a file one site
// has posted is not posted by the next, though that one had already read it.
TEST_F(RunTest, SitesSharingAFolderPostADeletedFileOnce) {
  run_.Synchronous(true);
  const int a = run_.AddSite({.files = 1});
  const int b = run_.AddSite({.files = 0});
  run_.Site(b).articleDirectory = run_.Site(a).articleDirectory;
  for (int p : {a, b}) run_.Site(p).deletePublishedFiles = true;
  run_.Run();
  EXPECT_EQ(run_.Fake(a).Articles().size() + run_.Fake(b).Articles().size(), 1u);
  const std::string file = GbToUtf8(run_.Site(a).articleDirectory) + "/article1.txt";
  EXPECT_EQ(run_.Count(run_.Label(b), "文章不存在：" + file), 1);
  EXPECT_FALSE(run_.dir().Exists(run_.Folder(a) + "/article1.txt"));
}

namespace {

// Does `act` on the window's thread as soon as `ready` holds, checked every
// few milliseconds while the run keeps the window's events going. A press
// tied to what the fake site has seen lands in the same step of the run
// however loaded the machine is; a fixed delay does not.
void WhenReady(std::function<bool()> ready, std::function<void()> act) {
  auto* timer = new QTimer(qApp);
  timer->setInterval(2);
  QObject::connect(timer, &QTimer::timeout, [timer, ready = std::move(ready), act = std::move(act)] {
    if (!ready()) return;
    timer->stop();
    timer->deleteLater();
    act();
  });
  timer->start();
}

}  // namespace

// A booking that holds the window's thread (a site whose quota is reached
// refreshes its sitemap) does not hold up the posts of the sites after it
// that were made ready while the post before it went: they go on meanwhile,
// and their lines still follow in site order.
TEST_F(RunTest, SynchronousPostsGoOnWhileABookingHoldsTheWindow) {
  run_.Synchronous(true);
  const int a = run_.AddSite({.files = 1});
  std::vector<int> later;
  for (int i = 0; i < 3; ++i) later.push_back(run_.AddSite({.files = 1}));
  run_.Site(a).updateQuantity = 1;
  // The others are made ready while this post goes out.
  run_.Fake(a).SetPostDuration(std::chrono::milliseconds(300));
  run_.Fake(a).SetFault("sitemap-index-ajax-1", FakeFault::Hang(), 1);
  // Once the booking waits for the sitemap: do the later sites get their posts
  // meanwhile? Let go either way after a while.
  std::atomic<bool> postedMeanwhile{false}, ended{false};
  std::thread watcher([&] {
    auto allPosted = [&] {
      return std::all_of(later.begin(), later.end(), [&](int p) { return run_.Fake(p).Articles().size() == 1; });
    };
    while (!ended.load() && run_.Fake(a).RequestsTo("sitemap-index-ajax-1").empty())
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    for (int i = 0; i < 1500 && !ended.load() && !allPosted(); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    postedMeanwhile.store(allPosted());
    run_.Fake(a).ReleaseHangs();
  });
  run_.Run();
  ended.store(true);
  watcher.join();
  EXPECT_TRUE(postedMeanwhile.load());
  std::vector<std::string> published;
  for (const LoggedLine& l : run_.Lines())
    if (l.message == "已成功更新 1 篇文章[分类:1]") published.push_back(l.site);
  std::vector<std::string> expected = {run_.Label(a)};
  for (int p : later) expected.push_back(run_.Label(p));
  EXPECT_EQ(published, expected);
}

// A site's next article is made ready only once its last one is booked,
// though the posts of other sites are still under way: a quota reached by
// a slow post is kept.
TEST_F(RunTest, SynchronousNextRoundWaitsForTheSiteBooking) {
  run_.Synchronous(true);
  const int a = run_.AddSite({.files = 2});
  const int b = run_.AddSite({.files = 2});
  run_.Site(b).updateQuantity = 1;
  run_.Fake(b).SetPostDuration(std::chrono::milliseconds(200));
  run_.SetText("编辑框循环间隔", "0");  // the next round's first post goes during this one's last
  run_.Run();
  EXPECT_EQ(run_.Fake(a).Articles().size(), 2u);
  EXPECT_EQ(run_.Fake(b).Articles().size(), 1u);
}

// The articles handed over ahead have their pending notes written before
// their turn; a stop that keeps them from going withdraws those notes, so
// the next run does not ask the sites about posts that never went.
TEST_F(RunTest, SynchronousStopWithdrawsTheNotesOfArticlesHandedAhead) {
  run_.Synchronous(true);
  const int a = run_.AddSite({.files = 1});
  const int b = run_.AddSite({.files = 1});
  const int c = run_.AddSite({.files = 1});
  run_.Fake(a).SetPostDuration(std::chrono::milliseconds(300));
  WhenReady([&] { return !run_.Fake(a).RequestsTo("article-add-ajax-1").empty(); },
            [] { Ui().FindWindow(RunHarness::W())->findChild<QPushButton*>(QStringLiteral("按钮开始更新"))->click(); });
  run_.Run();
  for (int p : {b, c}) {
    EXPECT_TRUE(run_.Fake(p).Articles().empty()) << p;
    PublishRecord record;
    record.Open(run_.dir().Path(), PublishRecordName(run_.Site(p)));
    EXPECT_TRUE(record.MaybeSent(ContentHash("第1篇文章的内容，中国人民的生活。")).empty()) << p;
  }
}

TEST_F(RunTest, StopDuringSynchronousPreparationSkipsTheLoop) {
  run_.Synchronous(true);
  const int a = run_.AddSite({.files = 2});
  const int b = run_.AddSite({.files = 2});
  run_.Fake(b).SetFault("index-login", FakeFault::Slow(std::chrono::milliseconds(300)), 1);
  // The second press while the second site logs in.
  WhenReady([&] { return !run_.Fake(b).RequestsTo("index-login").empty(); },
            [] { Ui().FindWindow(RunHarness::W())->findChild<QPushButton*>(QStringLiteral("按钮开始更新"))->click(); });
  run_.Run();
  EXPECT_EQ(run_.Count(kGlobal, "已强制全部停止更新"), 1);
  EXPECT_EQ(run_.Count(kGlobal, "更新前的准备工作已就绪"), 0);
  EXPECT_EQ(run_.Fake(a).Articles().size(), 0u);
  // The prepared site is not finished one by one.
  EXPECT_EQ(run_.Count(run_.Label(a), "刷新XML地图.."), 0);
  EXPECT_EQ(run_.Count(run_.Label(a), "实际更新 0 篇（设置更新 2 篇，读取文章数 2 篇）"), 1);
  EXPECT_EQ(run_.Fake(a).RequestsTo("sitemap-index-ajax-1").size(), 0u);
}

TEST_F(RunTest, StopDuringPublishingEndsEverySiteAndTheRun) {
  // The synchronous mode's window waits for each post on another thread and
  // keeps its events going, so the press lands mid-post in both modes.
  for (bool synchronous : {false, true}) {
    SCOPED_TRACE(synchronous ? "synchronous" : "independent");
    RunHarness run;
    run.Synchronous(synchronous);
    const int a = run.AddSite({.files = 50});
    const int b = run.AddSite({.files = 50});
    for (int p : {a, b}) run.Fake(p).SetFault("article-add-ajax-1", FakeFault::Slow(std::chrono::milliseconds(20)));
    WhenReady([&] { return !run.Fake(a).Articles().empty() && !run.Fake(b).Articles().empty(); }, [] {
      auto* start = Ui().FindWindow(RunHarness::W())->findChild<QPushButton*>(QStringLiteral("按钮开始更新"));
      start->click();
      EXPECT_EQ(GbToUtf8(Ui().GetText(RunHarness::W(), Gb("按钮开始更新"))), "正在停止中..");
      start->click();  // a third press changes nothing
      EXPECT_EQ(GbToUtf8(Ui().GetText(RunHarness::W(), Gb("按钮开始更新"))), "正在停止中..");
    });
    run.Run();
    EXPECT_EQ(run.Count(kGlobal, "已强制全部停止更新"), synchronous ? 0 : 1);
    int total = 0;
    for (int p : {a, b}) {
      const int published = static_cast<int>(run.Fake(p).Articles().size());
      EXPECT_LT(published, 50);
      total += published;
      EXPECT_EQ(run.Count(run.Label(p), "已停止更新，本次成功更新 " + std::to_string(published) + " 篇"), 1);
      EXPECT_EQ(
          run.Count(run.Label(p), "实际更新 " + std::to_string(published) + " 篇（设置更新 50 篇，读取文章数 50 篇）"),
          1);
    }
    EXPECT_EQ(Normalised(run.Lines()).back(),
              (LoggedLine{kGlobal, "总更新了 " + std::to_string(total) + " 篇文章，更新耗费 <elapsed>"}));
    EXPECT_EQ(GbToUtf8(Ui().GetText(RunHarness::W(), Gb("按钮开始更新"))), "开始站群更新");
  }
}

TEST_F(RunTest, StopSelectedEndsOnlyThatSite) {
  const int a = run_.AddSite({.files = 40});
  const int b = run_.AddSite({.files = 10});
  for (int p : {a, b}) run_.Fake(p).SetFault("article-add-ajax-1", FakeFault::Slow(std::chrono::milliseconds(20)));
  bool enabledOnSelect = false;
  WhenReady([&] { return !run_.Fake(a).Articles().empty(); }, [&] {
    auto* list = Ui().FindWindow(RunHarness::W())->findChild<QListWidget*>(QStringLiteral("列表框"));
    list->setCurrentRow(a - 1);
    enabledOnSelect = Ui().GetEnabled(RunHarness::W(), Gb("按钮停止更新"));
    Ui().FindWindow(RunHarness::W())->findChild<QPushButton*>(QStringLiteral("按钮停止更新"))->click();
  });
  run_.Run();
  EXPECT_TRUE(enabledOnSelect);
  EXPECT_LT(run_.Fake(a).Articles().size(), 40u);
  EXPECT_EQ(run_.Fake(b).Articles().size(), 10u);
  EXPECT_EQ(run_.Count(kGlobal, "已强制全部停止更新"), 0);
  EXPECT_EQ(run_.Count(run_.Label(a), "刷新XML地图.."), 1);
}

TEST_F(RunTest, OneSiteAtATimeRunsTheSitesInListOrder) {
  run_.SetText("编辑框同时站点数", "1");
  for (int i = 0; i < 3; ++i) run_.AddSite({.files = 2});
  run_.Run();
  std::vector<std::string> order;
  for (const LoggedLine& l : run_.Lines())
    if (l.message == "开始登录" || l.message.rfind("已停止更新", 0) == 0) order.push_back(l.site + l.message);
  EXPECT_EQ(order,
            (std::vector<std::string>{run_.Label(1) + "开始登录", run_.Label(1) + "已停止更新，本次成功更新 2 篇",
                                      run_.Label(2) + "开始登录", run_.Label(2) + "已停止更新，本次成功更新 2 篇",
                                      run_.Label(3) + "开始登录", run_.Label(3) + "已停止更新，本次成功更新 2 篇"}));
  // A count below one is one at a time too, not a wait for ever.
  RunHarness run;
  run.SetText("编辑框同时站点数", "0");
  run.AddSite({.files = 1});
  run.AddSite({.files = 1});
  run.Run();
  EXPECT_EQ(Normalised(run.Lines()).back(), (LoggedLine{kGlobal, "总更新了 2 篇文章，更新耗费 <elapsed>"}));
}

TEST_F(RunTest, CompletionActionInItsOrderOfPrecedence) {
  {  // shutdown when done: settings saved, shutdown window, no message
    RunHarness run;
    run.AddSite({.files = 1});
    run.SetChecked("选择框完成关机", true);
    run.Run(/*scheduled=*/true);
    EXPECT_EQ(run.settingsSaved(), 1);
    EXPECT_EQ(run.shutdownWindows(), 1);
    EXPECT_EQ(run.scripted().CountOf("MessageBox"), 0);
  }
  {  // a scheduled run closes the log window it opened, without a message
    RunHarness run;
    run.AddSite({.files = 1});
    run.Run(/*scheduled=*/true);
    EXPECT_FALSE(Ui().GetVisible(Gb(ui::names::kLogWindow), Text()));
    EXPECT_EQ(GbToUtf8(Ui().GetText(RunHarness::W(), Gb("按钮查看日志"))), "查看日志");
    EXPECT_EQ(run.scripted().CountOf("MessageBox"), 0);
    EXPECT_EQ(run.shutdownWindows(), 0);
  }
  {  // a manual run leaves the log window shown and says it is done
    RunHarness run;
    run.AddSite({.files = 1});
    run.Run();
    EXPECT_TRUE(Ui().GetVisible(Gb(ui::names::kLogWindow), Text()));
    EXPECT_EQ(GbToUtf8(Ui().GetText(RunHarness::W(), Gb("按钮查看日志"))), "关闭日志");
    EXPECT_EQ(run.scripted().CountOf("MessageBox"), 1);
  }
}

TEST_F(RunTest, TheClosingMessageTellsWhatHappened) {
  {  // every login refused: no "更新完成", and no shutdown countdown for nothing
    RunHarness run;
    const int a = run.AddSite({.files = 2});
    const int b = run.AddSite({.files = 2});
    run.Site(a).password = "wrong";
    run.Site(b).password = "wrong";
    run.SetChecked("选择框完成关机", true);
    run.Run();
    EXPECT_EQ(run.shutdownWindows(), 0);
    const std::string message = GbToUtf8(run.scripted().LastMessage());
    EXPECT_EQ(message.rfind("更新未能进行：打勾的 2 个站点都没能开始更新", 0), 0u) << message;
    EXPECT_NE(message.find("有 2 个站点未能完成：" + run.Label(a) + "、" + run.Label(b)), std::string::npos) << message;
  }
  {  // one site of two falls short: done, and which one
    RunHarness run;
    run.AddSite({.files = 1});
    const int b = run.AddSite({.files = 1});
    run.Site(b).password = "wrong";
    run.Run();
    const std::string message = GbToUtf8(run.scripted().LastMessage());
    EXPECT_EQ(message.rfind("更新完成！总更新了 1 篇文章", 0), 0u) << message;
    EXPECT_NE(message.find("有 1 个站点未能完成：" + run.Label(b) + "（原因见日志）"), std::string::npos) << message;
  }
}

TEST(RunEndMessageTest, NamesAtMostFiveSitesAndCountsTheRest) {
  RunEndFacts facts;
  facts.ticked = 7;
  facts.started = 7;
  facts.published = 12;
  facts.failedPosts = 3;
  for (const char* label : {"a", "b", "c", "d", "e", "f"}) facts.fellShort.push_back(label);
  const std::string message = GbToUtf8(RunEndMessage(facts));
  EXPECT_NE(message.find("发布失败 3 篇。\r\n有 6 个站点未能完成：a、b、c、d、e 等（原因见日志）"), std::string::npos)
      << message;
  facts.stopped = true;
  EXPECT_EQ(GbToUtf8(RunEndMessage(facts)).rfind("已停止更新！本次更新了 12 篇文章，更新耗费 ", 0), 0u);
}

TEST_F(RunTest, StartButtonClicksChooseTheListingMethod) {
  const int a = run_.AddSite({.files = 0});
  run_.WriteArticle(a, "alpha.txt", "a text of the article");
  run_.WriteArticle(a, "beta.txt", "another text of an article");
  // Find-file listing matches whole names; pattern listing finds the pattern
  // anywhere in a name.
  run_.Site(a).fileFilter = "a*";
  auto* start = run_.main().findChild<QPushButton*>(QStringLiteral("按钮开始更新"));
  emit start->customContextMenuRequested(QPoint(1, 1));
  EXPECT_EQ(run_.controller().listingMethod(), ListingMethod::FindFile);
  EXPECT_EQ(run_.Count(run_.Label(a), "实际更新 1 篇（设置更新 1 篇，读取文章数 1 篇）"), 1);
  start->click();
  EXPECT_EQ(run_.controller().listingMethod(), ListingMethod::Pattern);
  EXPECT_EQ(run_.Count(run_.Label(a), "实际更新 2 篇（设置更新 2 篇，读取文章数 2 篇）"), 1);
  EXPECT_EQ(run_.Fake(a).Articles().size(), 3u);
}

TEST_F(RunTest, NoPasswordCookieOrFormHashReachesTheLog) {
  FakeTwcmsOptions options;
  options.password = "S3cretPass";
  options.formHash = "f0f0hashvalue";
  const int a = run_.AddSite({.files = 2, .options = options});
  run_.Site(a).password = "S3cretPass";
  run_.Run();
  ASSERT_EQ(run_.Fake(a).Articles().size(), 2u);
  const std::string log = run_.ReadLogFile();
  EXPECT_EQ(log.find("S3cretPass"), std::string::npos);
  EXPECT_EQ(log.find("f0f0hashvalue"), std::string::npos);
  EXPECT_EQ(log.find("admauth"), std::string::npos);
  const auto cookies = run_.Fake(a).RequestsTo("article-add-ajax-1")[0].cookies;
  for (const auto& [name, value] : cookies) EXPECT_EQ(log.find(value), std::string::npos) << name;
}

// Twenty sites, five at once, each on its own thread: the shared state is
// what a thread checker looks at (build with PRESSMILL_TSAN).
TEST_F(RunTest, TwentySitesFiveAtOnceCountExactly) {
  run_.SetText("编辑框同时站点数", "5");
  for (int i = 0; i < 20; ++i) run_.AddSite({.files = 4});
  run_.Site(3).updateQuantity = 2;
  run_.SetChecked("选择框失败时重复尝试", true);
  run_.Fake(7).SetFault("article-add-ajax-1", FakeFault::Answer("no"), 2);
  run_.Run();
  int total = 0;
  for (int p = 1; p <= 20; ++p) {
    const int expected = p == 3 ? 2 : 4;
    EXPECT_EQ(run_.Fake(p).Articles().size(), static_cast<std::size_t>(expected)) << p;
    EXPECT_EQ(run_.Count(run_.Label(p), "已停止更新，本次成功更新 " + std::to_string(expected) + " 篇"), 1) << p;
    total += expected;
  }
  EXPECT_EQ(Normalised(run_.Lines()).back(),
            (LoggedLine{kGlobal, "总更新了 " + std::to_string(total) + " 篇文章，更新耗费 <elapsed>"}));
}

}  // namespace
}  // namespace pm::test
