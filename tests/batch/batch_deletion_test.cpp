// Deleting articles and categories by id range on the sites of a scope.
#include <gtest/gtest.h>

#include <chrono>

#include "batch_test_support.h"
#include "support/test_event_pump.h"

namespace pm::test {
namespace {

using DeletionTest = BatchFixture;

std::vector<std::string> DeletedIds(const FakeTwcms& site, const std::string& route, const std::string& field) {
  std::vector<std::string> ids;
  for (const FakeRequest& r : site.RequestsTo(route)) ids.push_back(r.Field(field));
  return ids;
}

TEST_F(DeletionTest, DescendingRangeOnEverySiteWithItsResultLines) {
  for (int i : {0, 2}) {
    const int cid = Fake(i).AddCategory("C");
    for (int n = 0; n < 10; ++n) {
      FakeArticle a;
      a.cid = cid;
      Fake(i).AddArticle(a);
    }
  }
  window_.Choose(BatchScope::All);
  window_.Set(&BatchOptions::articleFrom, "10");
  window_.Set(&BatchOptions::articleTo, "7");
  tools_.DeleteArticles();

  EXPECT_EQ(GbToUtf8(dialogs_->LastMessage()), "确定要删除 ID 从 10 到 7 的文章吗？\r\n\r\n共 4 个 ID，网站：" +
                                                   Domain(0) + "(admin)、" + Domain(1) + "(admin)、" + Domain(2) +
                                                   "(admin)");
  EXPECT_EQ(dialogs_->CallsOf("MessageBox").back().buttons, ui::Buttons::OkCancelDefaultCancel);
  for (int i : {0, 2}) {
    SCOPED_TRACE(i);
    EXPECT_EQ(DeletedIds(Fake(i), "article-del-ajax-1", "id"), (std::vector<std::string>{"10", "9", "8", "7"}));
    EXPECT_EQ(Fake(i).RequestsTo("article-del-ajax-1")[0].body, "id=10&cid=1");  // the article's own category
    EXPECT_EQ(Fake(i).Articles().size(), 6u);
    EXPECT_EQ(Fake(i).RebuildCount(), 1);
    EXPECT_EQ(Fake(i).CacheClearCount(), 1);
  }
  EXPECT_TRUE(Fake(1).RequestsTo("article-del-ajax-1").empty());
  EXPECT_EQ(Fake(1).RebuildCount(), 0);

  ASSERT_EQ(TextListsShown(*dialogs_, false).size(), 1u);
  EXPECT_EQ(TextListsShown(*dialogs_, false)[0].title, "全部删除完成！");
  EXPECT_EQ(TextListsShown(*dialogs_, false)[0].prompt, "<none>");
  EXPECT_EQ(TextListsShown(*dialogs_, false)[0].owner, "");
  EXPECT_EQ(TextListsShown(*dialogs_, false)[0].text, Domain(0) + " 已删除成功 4 ;失败 0\r\n" + Domain(1) +
                                                          " 登录失败\r\n" + Domain(2) + " 已删除成功 4 ;失败 0\r\n");
  EXPECT_EQ(sites_.shown, (std::vector<int>{0, 1, 2}));
  EXPECT_EQ(sites_.groupStates, (std::vector<bool>{false, true}));
  EXPECT_EQ(window_.Caption(BatchButton::DeleteArticles), "批量删除文章");
  EXPECT_TRUE(window_.scopeEnabled);
  // The sites stay as they were.
  EXPECT_EQ(sites_.rows.size(), 3u);
  EXPECT_TRUE(sites_.stored.empty());
}

TEST_F(DeletionTest, MissingIdsAreFailuresAndNothingIsDeleted) {
  const int kept = Fake(0).AddCategory("Kept");
  window_.Set(&BatchOptions::categoryFrom, "5");
  window_.Set(&BatchOptions::categoryTo, "5");
  sites_.ShowSite(0);  // the operator's choice, already in the form
  sites_.shown.clear();
  tools_.DeleteCategories();
  EXPECT_EQ(GbToUtf8(dialogs_->LastMessage()),
            "确定要删除 ID 从 5 到 5 的分类吗？\r\n\r\n共 1 个 ID，网站：" + Domain(0) + "(admin)");
  EXPECT_EQ(DeletedIds(Fake(0), "category-get_category_json-ajax-1", "cid"), (std::vector<std::string>{"5"}));
  EXPECT_TRUE(Fake(0).RequestsTo("category-del-ajax-1").empty());
  ASSERT_EQ(TextListsShown(*dialogs_, false).size(), 1u);
  EXPECT_EQ(TextListsShown(*dialogs_, false)[0].text, Domain(0) + " 删除成功 0；失败 1\r\n");
  EXPECT_TRUE(sites_.shown.empty());  // the current site is already in the form

  // Articles that do not exist: no delete is sent either.
  Fake(0).ClearRequests();
  window_.Set(&BatchOptions::articleFrom, "1");
  window_.Set(&BatchOptions::articleTo, "2");
  tools_.DeleteArticles();
  EXPECT_TRUE(Fake(0).RequestsTo("article-del-ajax-1").empty());
  EXPECT_EQ(TextListsShown(*dialogs_, false).back().text, Domain(0) + " 已删除成功 0 ;失败 2\r\n");

  // One id that exists.
  window_.Set(&BatchOptions::categoryFrom, std::to_string(kept));
  window_.Set(&BatchOptions::categoryTo, std::to_string(kept));
  tools_.DeleteCategories();
  EXPECT_EQ(TextListsShown(*dialogs_, false).back().text, Domain(0) + " 删除成功 1；失败 0\r\n");
  EXPECT_TRUE(Fake(0).Categories().empty());
}

// The range boxes take plain whole numbers only; anything else is refused
// before any question or request, and the question names what will be used.
TEST_F(DeletionTest, OnlyPlainIntegersAreUsedAndTheQuestionNamesThem) {
  struct Case {
    const char* start;
    const char* end;
    const char* shown;  // the numbers in the question; nullptr: refused
  };
  const Case cases[] = {
      {"1,000", "1005", nullptr},
      {"1e3", "1005", nullptr},
      {"-5", "3", nullptr},
      {"1.5", "3", nullptr},
      {"", "3", nullptr},
      {"abc", "3", nullptr},
      {"１０００", "1002", "从 1000 到 1002"},
      {" 7 ", "9", "从 7 到 9"},
  };
  window_.Choose(BatchScope::All);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.start);
    dialogs_->ClearCalls();
    window_.Set(&BatchOptions::articleFrom, c.start);
    window_.Set(&BatchOptions::articleTo, c.end);
    dialogs_->QueueAnswer(ui::Answer::Cancel);
    tools_.DeleteArticles();
    const std::string asked = GbToUtf8(dialogs_->LastMessage());
    if (c.shown == nullptr) {
      EXPECT_TRUE(asked.starts_with("起始ID和终止ID只能填写整数")) << asked;
    } else {
      EXPECT_NE(asked.find(c.shown), std::string::npos) << asked;
    }
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(Fake(i).RequestsTo("article-del-ajax-1").empty());
    EXPECT_EQ(window_.Caption(BatchButton::DeleteArticles), "批量删除文章");
  }
}

TEST_F(DeletionTest, ScopesChooseTheSites) {
  window_.Set(&BatchOptions::categoryFrom, "1");
  window_.Set(&BatchOptions::categoryTo, "1");
  // 当前网站 with nothing selected: no login anywhere, an empty result.
  tools_.DeleteCategories();
  ASSERT_EQ(TextListsShown(*dialogs_, false).size(), 1u);
  EXPECT_EQ(TextListsShown(*dialogs_, false)[0].text, "");
  for (int i = 0; i < 3; ++i) EXPECT_EQ(Fake(i).RequestsTo("index-login").size(), 0u);

  // 勾选网站 skips the unticked row.
  sites_.rows[0].ticked = false;
  window_.Choose(BatchScope::Ticked);
  tools_.DeleteCategories();
  EXPECT_EQ(sites_.shown, (std::vector<int>{1, 2}));
  EXPECT_EQ(Fake(0).RequestsTo("index-login").size(), 0u);
  EXPECT_EQ(Fake(2).LoginCount(), 1);

  // Cancel at the question: nothing happens.
  dialogs_->QueueAnswer(ui::Answer::Cancel);
  tools_.DeleteCategories();
  EXPECT_EQ(TextListsShown(*dialogs_, false).size(), 2u);
  EXPECT_EQ(Fake(2).LoginCount(), 1);
}

TEST_F(DeletionTest, CaptionsSayWhichTickedSiteIsUnderWay) {
  window_.Choose(BatchScope::Ticked);
  sites_.rows[1].ticked = false;
  window_.Set(&BatchOptions::categoryFrom, "1");
  window_.Set(&BatchOptions::categoryTo, "2");
  std::vector<std::string> captions;
  TestEventPump pump([&] {
    const std::string caption = window_.Caption(BatchButton::DeleteCategories);
    if (captions.empty() || captions.back() != caption) captions.push_back(caption);
  });
  tools_.DeleteCategories();
  for (const std::string& expected : {Domain(0) + "（1 / 2）\r\n 成功 0；失败 1", Domain(0) + "（1 / 2）\r\n 成功 0；失败 2",
                                      Domain(2) + "（2 / 2）\r\n 成功 0；失败 2"})
    EXPECT_NE(std::find(captions.begin(), captions.end(), expected), captions.end()) << expected;
  EXPECT_EQ(TextListsShown(*dialogs_, false)[0].text,
            Domain(0) + " 删除成功 0；失败 2\r\n" + Domain(2) + " 删除成功 0；失败 2\r\n");
}

TEST_F(DeletionTest, StopClickEndsAfterTheCurrentRequestAndTheSiteIsStillReported) {
  window_.Choose(BatchScope::All);
  window_.Set(&BatchOptions::articleFrom, "1");
  window_.Set(&BatchOptions::articleTo, "50");
  std::vector<std::string> captions;
  bool clicked = false;
  // Captions are seen only when the window handles events, which it does
  // while it waits for an answer: every answer takes a while, so no caption
  // can come and go within one quick request. The operator clicks the button
  // again while the third id's page is read, which is slower still.
  Fake(0).SetAnswerDelay(std::chrono::milliseconds(50));
  Fake(0).SetFault("article-edit-id-3", FakeFault::Slow(std::chrono::milliseconds(300)), 1);
  TestEventPump pump([&] {
    captions.push_back(window_.Caption(BatchButton::DeleteArticles));
    if (!clicked && Fake(0).RequestsTo("article-edit-id-3").size() == 1) {
      clicked = true;
      tools_.DeleteArticles();
    }
  });
  tools_.DeleteArticles();

  EXPECT_TRUE(clicked);
  EXPECT_EQ(Fake(0).RequestsTo("article-edit-id-4").size(), 0u);
  EXPECT_EQ(Fake(0).RebuildCount(), 1);  // the interrupted site still gets its rebuild
  EXPECT_EQ(Fake(1).RequestsTo("index-login").size(), 0u);
  EXPECT_EQ(Fake(2).RequestsTo("index-login").size(), 0u);
  ASSERT_EQ(TextListsShown(*dialogs_, false).size(), 1u);
  EXPECT_EQ(TextListsShown(*dialogs_, false)[0].text, Domain(0) + " 已删除成功 0 ;失败 3\r\n");
  EXPECT_NE(std::find(captions.begin(), captions.end(), Domain(0) + "（1 / 3） 登录中..."), captions.end());
  EXPECT_NE(std::find(captions.begin(), captions.end(), Domain(0) + "（1 / 3）\r\n 成功 0 ;失败 2"), captions.end());
  EXPECT_NE(std::find(captions.begin(), captions.end(), "正在停止中.."), captions.end());
  EXPECT_EQ(window_.Caption(BatchButton::DeleteArticles), "批量删除文章");
}

// A stop signal ends a batch job as its stop click does, after the request
// under way and with the site's rebuild; no closing dialog waits for anyone.
TEST_F(DeletionTest, ProgramEndStopsTheJobAfterTheRequestUnderWay) {
  window_.Choose(BatchScope::All);
  window_.Set(&BatchOptions::articleFrom, "1");
  window_.Set(&BatchOptions::articleTo, "1000");
  Fake(0).SetFault("article-edit-id-3", FakeFault::Slow(std::chrono::milliseconds(200)), 1);
  bool runningSeen = false, ended = false;
  TestEventPump pump([&] {
    if (!ended && Fake(0).RequestsTo("article-edit-id-3").size() == 1) {
      ended = true;
      runningSeen = BatchTools::AnyRunning();
      BatchTools::EndAll();
    }
  });
  EXPECT_FALSE(BatchTools::AnyRunning());
  tools_.DeleteArticles();
  EXPECT_TRUE(runningSeen);
  EXPECT_FALSE(BatchTools::AnyRunning());
  EXPECT_EQ(Fake(0).RequestsTo("article-edit-id-4").size(), 0u);
  EXPECT_EQ(Fake(0).RebuildCount(), 1);
  EXPECT_EQ(Fake(1).RequestsTo("index-login").size(), 0u);
  EXPECT_TRUE(TextListsShown(*dialogs_, false).empty());
}

}  // namespace
}  // namespace pm::test
