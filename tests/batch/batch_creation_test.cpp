// Creating categories on the sites of a scope, the same list everywhere or
// dealt out site by site.
#include <gtest/gtest.h>

#include "batch_test_support.h"
#include "platform/filesystem.h"
#include "support/test_event_pump.h"

namespace pm::test {
namespace {

using CreationTest = BatchFixture;

// Names come back in the order the fake site lists its categories, so the comparisons below check
// creation order as well as content.
std::vector<std::string> Names(const FakeTwcms& site) {
  std::vector<std::string> names;
  for (const FakeCategory& c : site.Categories()) names.push_back(c.name);
  return names;
}

// A line's fields are split at "|", and what is left out gets a default: the name fills intro and
// the three seo fields, the alias is its pinyin (新闻 gives xinwen), and the list template follows
// the type, article_list.htm for 0 and article_index.htm for 1. The third case fills in all these
// fields, so no default may show. The whole body is compared, so field order and the %20 for a
// space count too.
TEST_F(CreationTest, LinesGoOutWithTheirDefaultsEncoded) {
  sites_.ShowSite(0);
  struct Case {
    int type;
    std::string line, body;
  } cases[] = {
      {0, "新闻",
       "cid=&mid=2&type=0&upid=0&name=%E6%96%B0%E9%97%BB&alias=xinwen&intro=%E6%96%B0%E9%97%BB"
       "&page_content=&orderby=0&seo_title=%E6%96%B0%E9%97%BB&seo_keywords=%E6%96%B0%E9%97%BB"
       "&seo_description=%E6%96%B0%E9%97%BB&cate_tpl=article_list.htm&show_tpl=article_show.htm"},
      {1, "体育",
       "cid=&mid=2&type=1&upid=0&name=%E4%BD%93%E8%82%B2&alias=tiyu&intro=%E4%BD%93%E8%82%B2"
       "&page_content=&orderby=0&seo_title=%E4%BD%93%E8%82%B2&seo_keywords=%E4%BD%93%E8%82%B2"
       "&seo_description=%E4%BD%93%E8%82%B2&cate_tpl=article_index.htm&show_tpl=article_show.htm"},
      {0, "A B|ab|i n|t|k|d|l.htm|s.htm",
       "cid=&mid=2&type=0&upid=0&name=A%20B&alias=ab&intro=i%20n&page_content=&orderby=0&seo_title=t"
       "&seo_keywords=k&seo_description=d&cate_tpl=l.htm&show_tpl=s.htm"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    // The three cases share one site. Without this the single-post check would also count the
    // posts of earlier cases; the categories themselves pile up and are checked after the loop.
    Fake(0).ClearRequests();
    window_.Set(&BatchOptions::categoryType, c.type);
    AnswerTextList(*dialogs_, c.line);
    tools_.CreateCategoriesFromList();
    const auto posts = Fake(0).RequestsTo("category-set-ajax-1");
    ASSERT_EQ(posts.size(), 1u);
    EXPECT_EQ(posts[0].body, c.body);
  }
  EXPECT_EQ(Names(Fake(0)), (std::vector<std::string>{"新闻", "体育", "A B"}));
  EXPECT_TRUE(Fake(0).Categories()[1].channel);
  // The dialog: title, prompt, the last list, which the box keeps.
  ASSERT_EQ(TextListsShown(*dialogs_, true).size(), 3u);
  EXPECT_EQ(TextListsShown(*dialogs_, true)[0].title, "创建分类");
  EXPECT_EQ(TextListsShown(*dialogs_, true)[0].owner, ui::names::kMainWindow);
  EXPECT_TRUE(TextListsShown(*dialogs_, true)[0].prompt.starts_with("请输入分类名列表，一行一个，"));
  EXPECT_TRUE(TextListsShown(*dialogs_, true)[0].prompt.ends_with("内容模板\r\n\r\n留空的项目使用默认值。"));
  // The third dialog opens with the second case's line, since that was the list last entered; the
  // third line is in the stored option only after that run.
  EXPECT_EQ(TextListsShown(*dialogs_, true)[2].text, "体育");
  EXPECT_EQ(GbToUtf8(window_.categoryList), cases[2].line);
  EXPECT_EQ(TextListsShown(*dialogs_, false).back().title, "全部创建完成！");
  // Counts start afresh with each run: one success here, although the site holds three categories
  // by now.
  EXPECT_EQ(TextListsShown(*dialogs_, false).back().text, Domain(0) + " 成功 1 个；失败 0 个\r\n");
}

TEST_F(CreationTest, AGbkSiteGetsGbkEscapes) {
  FakeTwcmsOptions options;
  options.charset = FakeCharset::Gbk;
  FakeTwcms gbk(options);
  gbk.Start();
  sites_.Add(gbk);
  // The fixture's own sites are rows 0 to 2, so the one just added is row 3.
  sites_.ShowSite(3);
  AnswerTextList(*dialogs_, "新闻");
  tools_.CreateCategoriesFromList();
  const auto posts = gbk.RequestsTo("category-set-ajax-1");
  ASSERT_EQ(posts.size(), 1u);
  // The form begins cid, mid, type, upid, name, which puts the name at index 4. The raw value is
  // checked because the escapes show the charset: two bytes per character in GBK, where UTF-8
  // would give three.
  EXPECT_EQ(posts[0].form[4].name, "name");
  EXPECT_EQ(posts[0].form[4].raw, "%D0%C2%CE%C5");
  ASSERT_EQ(gbk.Categories().size(), 1u);
  EXPECT_EQ(gbk.Categories()[0].name, "新闻");
  EXPECT_EQ(gbk.Categories()[0].alias, "xinwen");
}

TEST_F(CreationTest, ModeOneDealsTheListAcrossTheSites) {
  sites_.rows[1].site.password = Utf8ToGb("admin888");  // all three log in
  window_.Choose(BatchScope::All);
  window_.Set(&BatchOptions::categoryMode, 1);
  // Equal bounds fix the share at four lines per site, which makes the deal predictable.
  window_.Set(&BatchOptions::fewestCategories, 4);
  window_.Set(&BatchOptions::mostCategories, 4);
  window_.Set(&BatchOptions::parentId, "9");
  // The blank line in the middle and the trailing line break are no entries: c4 directly follows
  // c3 in the first site's share.
  AnswerTextList(*dialogs_, "c1\r\nc2\r\nc3\r\n\r\nc4\r\nc5\r\nc6\r\nc7\r\nc8\r\nc9\r\nc10\r\n");
  tools_.CreateCategoriesFromList();
  EXPECT_EQ(Names(Fake(0)), (std::vector<std::string>{"c1", "c2", "c3", "c4"}));
  EXPECT_EQ(Names(Fake(1)), (std::vector<std::string>{"c5", "c6", "c7", "c8"}));
  // Three sites take twelve lines but the list has ten, so after c10 the deal starts again at c1.
  EXPECT_EQ(Names(Fake(2)), (std::vector<std::string>{"c9", "c10", "c1", "c2"}));
  EXPECT_EQ(Fake(2).Categories()[0].upid, 9);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(Fake(i).RebuildCount(), 1);

  // Mode 0 ignores the counts: every site gets every job.
  window_.Set(&BatchOptions::categoryMode, 0);
  // The zero range would create nothing in mode 1, so the two new categories per site (4 + 2 = 6)
  // show that it is not consulted. It stays set for the last step.
  window_.Set(&BatchOptions::fewestCategories, 0);
  window_.Set(&BatchOptions::mostCategories, 0);
  AnswerTextList(*dialogs_, "x1\r\nx2");
  tools_.CreateCategoriesFromList();
  for (int i = 0; i < 3; ++i) EXPECT_EQ(Fake(i).Categories().size(), 6u);

  // Mode 1 with 0 to 0 creates nothing, yet logs in and rebuilds everywhere.
  window_.Set(&BatchOptions::categoryMode, 1);
  AnswerTextList(*dialogs_, "y");
  tools_.CreateCategoriesFromList();
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(Fake(i).Categories().size(), 6u);
    // Logins and rebuilds add up over the three runs, one of each per run and site.
    EXPECT_EQ(Fake(i).LoginCount(), 3);
    EXPECT_EQ(Fake(i).RebuildCount(), 3);
  }
}

TEST_F(CreationTest, CaptionsSayWhichSiteOfTheScopeIsUnderWay) {
  window_.Choose(BatchScope::Ticked);
  sites_.rows[1].ticked = false;
  std::vector<std::string> captions;
  TestEventPump pump([&] {
    const std::string caption = window_.Caption(BatchButton::CreateCategories);
    // The pump can see the same caption many times in a row; only changes are kept.
    if (captions.empty() || captions.back() != caption) captions.push_back(caption);
  });
  AnswerTextList(*dialogs_, "a\r\nb");
  tools_.CreateCategoriesFromList();
  // Numbering follows the scope, not the rows: with row 1 unticked, the third row is 2 of 2. The
  // counts already include the line named after them.
  for (const std::string& expected :
       {Domain(0) + "（1 / 2）\r\n成功 1 个；失败 0 个；a", Domain(0) + "（1 / 2）\r\n成功 2 个；失败 0 个；b",
        Domain(2) + "（2 / 2）\r\n成功 1 个；失败 0 个；a"})
    EXPECT_NE(std::find(captions.begin(), captions.end(), expected), captions.end()) << expected;
  EXPECT_EQ(window_.Caption(BatchButton::CreateCategories), "批量创建分类");
  // The result keeps its lines as they were.
  EXPECT_EQ(TextListsShown(*dialogs_, false)[0].text,
            Domain(0) + " 成功 2 个；失败 0 个\r\n" + Domain(2) + " 成功 2 个；失败 0 个\r\n");
}

TEST_F(CreationTest, FailedLinesAreReportedAsTyped) {
  window_.Choose(BatchScope::All);
  // The alias is occupied on this site only, so "Dup|taken" fails here and succeeds on site 2.
  // "|orphan" has no name and fails on both, which gives 2 and 2 here, 3 and 1 there.
  Fake(0).AddCategory("Old", 0, false, "taken");
  AnswerTextList(*dialogs_, "ok\r\nDup|taken\r\n|orphan\r\n新");
  tools_.CreateCategoriesFromList();
  ASSERT_EQ(TextListsShown(*dialogs_, false).size(), 2u);
  EXPECT_EQ(TextListsShown(*dialogs_, false)[0].title, "全部创建完成！");
  EXPECT_EQ(TextListsShown(*dialogs_, false)[0].text, Domain(0) + " 成功 2 个；失败 2 个\r\n" + Domain(1) +
                                                          " 登录失败\r\n" + Domain(2) + " 成功 3 个；失败 1 个\r\n");
  // Failed lines get a second dialog, grouped by site. Site 1 failed at the login, so it appears
  // in the result but has no group here.
  EXPECT_EQ(TextListsShown(*dialogs_, false)[1].title, "失败的分类：");
  EXPECT_EQ(TextListsShown(*dialogs_, false)[1].text,
            "站点 " + Domain(0) + " 创建失败的分类数据：\r\nDup|taken\r\n|orphan\r\n\r\n\r\n" + "站点 " + Domain(2) +
                " 创建失败的分类数据：\r\n|orphan\r\n\r\n\r\n");
  // Cancelling the dialog creates nothing.
  AnswerTextList(*dialogs_, std::nullopt);
  tools_.CreateCategoriesFromList();
  EXPECT_EQ(TextListsShown(*dialogs_, false).size(), 2u);
}

TEST_F(CreationTest, FilesNameTheParent) {
  sites_.ShowSite(0);
  // A numeric file name becomes the parent id of each line in the file; "x" is no number, so its
  // category lands under 0, the top level.
  ASSERT_TRUE(fs::WriteFile(dir_.GbFile("3.txt"), "a\nb\n"));
  ASSERT_TRUE(fs::WriteFile(dir_.GbFile("x.txt"), "c"));
  dialogs_->QueueOpenFiles({dir_.GbFile("3.txt"), dir_.GbFile("x.txt")});
  tools_.CreateCategoriesFromFiles();
  const auto open = dialogs_->CallsOf("OpenFiles");
  ASSERT_EQ(open.size(), 1u);
  EXPECT_EQ(GbToUtf8(open[0].args[0]), "选择多个文件，文件名为父id，文件内容为要创建的分类列表");
  EXPECT_EQ(GbToUtf8(open[0].args[1]), "*.txt|*.txt|所有文件|*.*");
  const auto made = Fake(0).Categories();
  ASSERT_EQ(made.size(), 3u);
  EXPECT_EQ(std::vector<int>({made[0].upid, made[1].upid, made[2].upid}), std::vector<int>({3, 3, 0}));
  // No file chosen: nothing at all.
  tools_.CreateCategoriesFromFiles();
  // One login covers both files of the first call, and the second call added none.
  EXPECT_EQ(Fake(0).LoginCount(), 1);
}

TEST_F(CreationTest, StopClickEndsTheSitesLoopAndTheSiteIsStillRebuilt) {
  window_.Choose(BatchScope::All);
  bool clicked = false;
  TestEventPump pump([&] {
    // The second post has reached the site but the job still waits for its answer. The flag is set
    // before the nested call so that the click happens once, even if events are handled again
    // inside it.
    if (!clicked && Fake(0).RequestsTo("category-set-ajax-1").size() == 2) {
      clicked = true;
      tools_.CreateCategoriesFromList();  // a click while running: stop
    }
  });
  AnswerTextList(*dialogs_, "a\r\nb\r\nc\r\nd");
  tools_.CreateCategoriesFromList();
  // The request under way is completed, so "b" still counts; "c" and "d" are not sent.
  EXPECT_EQ(Fake(0).Categories().size(), 2u);
  EXPECT_EQ(Fake(0).RebuildCount(), 1);
  EXPECT_EQ(Fake(2).LoginCount(), 0);
  EXPECT_EQ(TextListsShown(*dialogs_, true).size(), 1u);  // the stop click asked for nothing
  EXPECT_EQ(TextListsShown(*dialogs_, false)[0].text, Domain(0) + " 成功 2 个；失败 0 个\r\n");
  EXPECT_EQ(window_.Caption(BatchButton::CreateCategories), "批量创建分类");
}

// Mode 0 gives every site the whole list, so the range has no effect and its input is switched
// off; mode 1 deals by it and needs it on.
TEST_F(CreationTest, CountRangeFollowsTheMode) {
  window_.Set(&BatchOptions::categoryMode, 0);
  tools_.ApplyCategoryModeRule();
  EXPECT_FALSE(window_.countEnabled);
  EXPECT_FALSE(window_.countEnabled);
  window_.Set(&BatchOptions::categoryMode, 1);
  tools_.ApplyCategoryModeRule();
  EXPECT_TRUE(window_.countEnabled);
  EXPECT_TRUE(window_.countEnabled);
}

}  // namespace
}  // namespace pm::test
