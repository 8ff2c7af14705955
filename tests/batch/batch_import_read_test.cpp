// Importing sites from text lines and reading the category lists of many sites.
#include <gtest/gtest.h>

#include "batch_test_support.h"
#include "support/test_event_pump.h"

namespace pm::test {
namespace {

// Drives the site import and the category reading of BatchTools with the window, site list and
// form held in memory and the dialogs answered from a script. Import tests start from an empty
// list and a filled form, reading tests from the three rows of BatchFixture. A test sets options
// and answers first, runs the tool, then compares rows, stored positions, domains read, captions
// and messages. The records in sites_ and dialogs_ grow over calls, so a second run in one test
// sees the entries of the first unless they are cleared.
class ImportTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The form as the operator set it up as a template.
    sites_.form.userName = "admin";
    // AddSiteFromForm refuses an empty user or password, so without these two values a line that
    // holds only a domain would not become a site.
    sites_.form.password = "pw";
    sites_.form.adminDirectory = "admin";
    sites_.form.fileFilter = "*.*";
    sites_.form.firstLineAsTitle = true;
  }
  ScopedScriptedInteractions dialogs_;
  TempProgramDir dir_;
  MemoryBatchView window_;
  MemorySites sites_;
  // Built from sites_, window_ and dir_. Members are constructed in the order of their
  // declaration, so this one has to stay below them.
  BatchTools tools_{sites_, window_, dir_.Path()};
};

TEST_F(ImportTest, LinesBecomeSitesWithTheFormAsTemplate) {
  // Six lines go in: three become sites and three fail, each for its own reason. The empty line in
  // the middle counts as a failed line, not as a gap to skip.
  AnswerTextList(*dialogs_,
                 "a.example\r\n"
                 "a.example\r\n"                               // the same domain and user again
                 "\r\n"                                        // no domain
                 "badline\r\n"                                 // no host
                 "b.example|ed|pw2|1||/art||||1|||1|真|1\r\n"  // "1" is not "真"
                 "c.example|||||||||||||\r\n");                // a final line break adds no line
  tools_.ImportSites();

  ASSERT_EQ(TextListsShown(*dialogs_, true).size(), 1u);
  EXPECT_EQ(TextListsShown(*dialogs_, true)[0].title, "批量导入站点");
  EXPECT_EQ(TextListsShown(*dialogs_, true)[0].width, 700);
  EXPECT_TRUE(TextListsShown(*dialogs_, true)[0].prompt.starts_with("一行一个站点配置"));
  ASSERT_EQ(sites_.rows.size(), 3u);
  const SiteConfig& a = sites_.rows[0].site;
  EXPECT_EQ(a.domain, "a.example");
  EXPECT_EQ(a.userName, "admin");
  EXPECT_EQ(a.password, "pw");
  EXPECT_TRUE(a.firstLineAsTitle);
  EXPECT_EQ(a.categoryTreeData, "tree");  // its categories were read
  EXPECT_EQ(a.chosenCategoryIds, "all");  // and all ticked
  const SiteConfig& b = sites_.rows[1].site;
  EXPECT_EQ(SiteLabel(b), "b.example(ed)");
  EXPECT_EQ(b.password, "pw2");
  EXPECT_EQ(b.siteEncoding, 1);
  EXPECT_EQ(b.articleDirectory, "/art");
  EXPECT_FALSE(b.deletePublishedFiles);
  // The form had this flag on, so the false comes from the line: a filled field other than "真"
  // clears the flag instead of leaving the template's value.
  EXPECT_FALSE(b.firstLineAsTitle);
  EXPECT_TRUE(b.paragraphTags);
  EXPECT_FALSE(b.useHttps);
  // The form keeps what a line wrote into it: the next line takes it up.
  EXPECT_EQ(SiteLabel(sites_.rows[2].site), "c.example(ed)");
  // The three failed lines never get as far as a category read.
  EXPECT_EQ(sites_.categoryReads, (std::vector<std::string>{"a.example", "b.example", "c.example"}));
  // Positions count from 1 while rows counts from 0, so position 1 is rows[0]. StoreFormIntoSite
  // is what copies the tree and the ticks from the form into a row.
  EXPECT_EQ(sites_.stored, (std::vector<int>{1, 2, 3}));

  EXPECT_EQ(GbToUtf8(dialogs_->LastMessage()), "导入完成：导入了 3 个站点，现在总共有 3 个站点");
  // The input dialog and the failure list are both text lists; false picks the ones not opened for
  // input.
  ASSERT_EQ(TextListsShown(*dialogs_, false).size(), 1u);
  EXPECT_EQ(TextListsShown(*dialogs_, false)[0].title, "这是导入失败的站点信息：");
  // A failed line is quoted as typed, followed by four spaces and the reason. The empty line has
  // nothing to quote, so its entry begins with the spaces.
  EXPECT_EQ(TextListsShown(*dialogs_, false)[0].text,
            "a.example    （列表中已有相同的‘域名(用户名)’：a.example(admin)）\r\n"
            "    （缺少域名）\r\n"
            "badline    （“badline”不是域名（例如 www.example.com））\r\n");
  EXPECT_EQ(sites_.captionUpdates, 1);
  // Eleven bytes are the nine of "a.example" and its line break: the typed text stays in the
  // window after the import.
  EXPECT_EQ(GbToUtf8(window_.siteList).substr(0, 11), "a.example\r\n");
  EXPECT_EQ(window_.Caption(BatchButton::ImportSites), "批量导入站点");
}

TEST_F(ImportTest, UntickedReadingAndAStopKeepWhatWasImported) {
  window_.Tick(&BatchOptions::readCategoryList, false);
  bool clicked = false;
  std::vector<std::string> captions;
  TestEventPump pump([&] {
    captions.push_back(window_.Caption(BatchButton::ImportSites));
    // A call to ImportSites during a run acts as a second click on the button and stops the run.
    // It comes when two of the four sites are in; the flag keeps later turns of the pump from
    // clicking again.
    if (!clicked && sites_.rows.size() == 2) {
      clicked = true;
      tools_.ImportSites();
    }
  });
  AnswerTextList(*dialogs_, "a.example\r\nb.example\r\nc.example\r\nd.example");
  tools_.ImportSites();
  EXPECT_TRUE(clicked);
  ASSERT_EQ(sites_.rows.size(), 2u);
  EXPECT_TRUE(sites_.categoryReads.empty());
  // The nested call opened no input dialog of its own.
  EXPECT_EQ(TextListsShown(*dialogs_, true).size(), 1u);
  // The caption counts what the closing message counts.
  EXPECT_EQ(captions.front(), "已导入 0 个站点，正在导入第 1 / 4 行");
  EXPECT_EQ(captions.back(), "已导入 2 个站点，正在导入第 3 / 4 行");
  EXPECT_EQ(GbToUtf8(dialogs_->LastMessage()), "导入完成：导入了 2 个站点，现在总共有 2 个站点");
  // Lines the stop left unread are not reported as failed.
  EXPECT_TRUE(TextListsShown(*dialogs_, false).empty());
}

using ReadTest = BatchFixture;

TEST_F(ReadTest, SkipBoxSkipsReadSitesButCountsThem) {
  window_.Choose(BatchScope::All);
  window_.Tick(&BatchOptions::skipReadSites, true);
  sites_.rows[1].site.categoryTreeData = "read before";
  std::vector<std::string> captions;
  // The caption as the closing message comes up.
  dialogs_->SetMessageBoxHandler([&](const ScriptedInteractions::Call&) {
    captions.push_back(window_.Caption(BatchButton::ReadCategoryLists));
    return ui::Answer::Ok;
  });
  tools_.ReadCategoryLists();
  EXPECT_EQ(GbToUtf8(dialogs_->Messages()[0]), "确定要读取全部网站的分类列表？");
  EXPECT_EQ(sites_.categoryReads, (std::vector<std::string>{Domain(0), Domain(2)}));
  // Position 2 is absent: the skipped site is neither read nor stored, so its "read before" tree
  // is not replaced.
  EXPECT_EQ(sites_.stored, (std::vector<int>{1, 3}));
  EXPECT_EQ(sites_.rows[0].site.chosenCategoryIds, "all");
  EXPECT_EQ(captions.back(), "正在读取第 3 / 3 个站点");
  EXPECT_EQ(GbToUtf8(dialogs_->LastMessage()), "批量读取完成！已经自动写入对应站点配置（无需手动点击【修改】按钮）");

  // Again: everything is read now, nothing is read again, all are counted.
  sites_.categoryReads.clear();
  window_.Tick(&BatchOptions::selectAllCategories, false);
  tools_.ReadCategoryLists();
  EXPECT_TRUE(sites_.categoryReads.empty());
  EXPECT_EQ(captions.back(), "正在读取第 3 / 3 个站点");
  // The handler still saw the progress caption while the closing message was up; the idle caption
  // is back once the call has returned.
  EXPECT_EQ(window_.Caption(BatchButton::ReadCategoryLists), "批量读取已有站点的分类列表");
}

TEST_F(ReadTest, SiteWhoseReadingFailsKeepsItsTreeAndIsNamed) {
  window_.Choose(BatchScope::All);
  // Both values differ from the "tree" and "all" that a successful read leaves in the form, so an
  // overwrite would show.
  sites_.rows[1].site.categoryTreeData = "stored tree";
  sites_.rows[1].site.chosenCategoryIds = "7,9";
  sites_.unreadable = {Domain(1)};
  tools_.ReadCategoryLists();
  EXPECT_EQ(sites_.categoryReads, (std::vector<std::string>{Domain(0), Domain(1), Domain(2)}));
  EXPECT_EQ(sites_.stored, (std::vector<int>{1, 3}));  // the failed site is not stored from the form
  EXPECT_EQ(sites_.rows[1].site.categoryTreeData, "stored tree");
  EXPECT_EQ(sites_.rows[1].site.chosenCategoryIds, "7,9");
  const std::string done = GbToUtf8(dialogs_->LastMessage());
  EXPECT_NE(done.find("以下 1 个站点登录或读取失败，分类列表保持原样"), std::string::npos) << done;
  EXPECT_NE(done.find(GbToUtf8(SiteLabel(sites_.rows[1].site))), std::string::npos) << done;
  EXPECT_EQ(done.find(GbToUtf8(SiteLabel(sites_.rows[0].site))), std::string::npos) << done;
}

TEST_F(ReadTest, CurrentSiteWithNothingSelectedEndsAtOnce) {
  tools_.ReadCategoryLists();
  EXPECT_EQ(GbToUtf8(dialogs_->Messages()[0]), "确定要读取当前网站的分类列表？");
  // The question and the closing message: with selected at -1 there is no site to work on between
  // them.
  EXPECT_EQ(dialogs_->Messages().size(), 2u);
  EXPECT_TRUE(sites_.categoryReads.empty());
  // Cancelling ends the run at the question, which is why the question is also the last message
  // below.
  dialogs_->QueueAnswer(ui::Answer::Cancel);
  window_.Choose(BatchScope::Ticked);
  tools_.ReadCategoryLists();
  EXPECT_EQ(GbToUtf8(dialogs_->LastMessage()), "确定要读取勾选网站的分类列表？");
  EXPECT_TRUE(sites_.shown.empty());
}

TEST_F(ReadTest, CaptionCountsTheSitesOfTheScope) {
  struct Case {
    BatchScope scope;
    std::vector<std::string> captions;
  };
  // Leaves rows 0 and 2 ticked. The caption counts within the scope, so row 2 is "2 / 2" for
  // Ticked but "3 / 3" for All.
  sites_.rows[1].ticked = false;
  sites_.selected = 2;
  const Case cases[] = {
      {BatchScope::Ticked, {"正在读取第 1 / 2 个站点", "正在读取第 2 / 2 个站点"}},
      {BatchScope::All, {"正在读取第 1 / 3 个站点", "正在读取第 2 / 3 个站点", "正在读取第 3 / 3 个站点"}},
      {BatchScope::Selected, {"正在读取第 1 / 1 个站点"}},
  };
  for (const Case& c : cases) {
    window_.Choose(c.scope);
    std::vector<std::string> captions;
    // Takes the caption at the moment a site is read, which gives one entry for each site of the
    // scope.
    sites_.onCategoryRead = [&] { captions.push_back(window_.Caption(BatchButton::ReadCategoryLists)); };
    tools_.ReadCategoryLists();
    EXPECT_EQ(captions, c.captions) << static_cast<int>(c.scope);
  }
}

}  // namespace
}  // namespace pm::test
