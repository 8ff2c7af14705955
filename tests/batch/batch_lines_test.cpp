// Category lines, job lists, the deal of jobs to sites and site import lines.
#include <gtest/gtest.h>

#include "batch/category_jobs.h"
#include "batch/site_import_line.h"
#include "platform/charset.h"
#include "platform/filesystem.h"
#include "platform/gbtext.h"
#include "support/temp_program_dir.h"

namespace pm::test {
namespace {

// Checks the text rules behind the batch tools without a window or a site: a category line becomes
// fields, a list or a set of files becomes jobs with a parent id, JobDealer hands those jobs out
// site by site, and an import line is laid over a SiteConfig. Chinese literals are UTF-8 here and
// pass through Gb on the way in and GbToUtf8 on the way out, since the tested functions work on GB
// text.
TEST(CategoryLine, MissingFieldsTakeTheirDefaultsFromTheName) {
  struct Case {
    const char* line;
    // Decides the default list template: article_list.htm for 0 and article_index.htm for 1. The
    // show template is the same for both.
    int type;
    std::vector<std::string> want;  // name, alias, intro, seo x3, list and show templates
  } cases[] = {
      {"新闻", 0, {"新闻", "xinwen", "新闻", "新闻", "新闻", "新闻", "article_list.htm", "article_show.htm"}},
      {"新闻", 1, {"新闻", "xinwen", "新闻", "新闻", "新闻", "新闻", "article_index.htm", "article_show.htm"}},
      {"新闻||简介||关键|",
       0,
       {"新闻", "xinwen", "简介", "新闻", "关键", "新闻", "article_list.htm", "article_show.htm"}},
      {"名|a_1|i|t|k|d|l.htm|s.htm|extra", 1, {"名", "a_1", "i", "t", "k", "d", "l.htm", "s.htm"}},
      // An alias typed in the line goes as typed, even one TWCMS will refuse.
      {"名|a-b", 0, {"名", "a-b", "名", "名", "名", "名", "article_list.htm", "article_show.htm"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    // In "新闻||简介||关键|" the second, fourth and sixth fields are empty and fall back to the alias or
    // the name, while the third and fifth are kept. A ninth field such as "extra" changes nothing.
    const CategoryFields f = FieldsOfLine(Gb(c.line), c.type, "7");
    EXPECT_EQ(f.type, c.type);
    EXPECT_EQ(f.parentId, "7");
    const std::vector<std::string> got = {GbToUtf8(f.name),         GbToUtf8(f.alias),       GbToUtf8(f.intro),
                                          GbToUtf8(f.seoTitle),     GbToUtf8(f.seoKeywords), GbToUtf8(f.seoDescription),
                                          GbToUtf8(f.listTemplate), GbToUtf8(f.showTemplate)};
    EXPECT_EQ(got, c.want);
  }
}

TEST(CategoryLine, DefaultAliasKeepsOnlyWhatTwcmsAccepts) {
  struct Case {
    const char* name;
    const char* alias;
  } cases[] = {
      {"国内 新闻", "guoneixinwen"}, {"A-股", "Agu"}, {"体育（足球）", "tiyuzuqiu"}, {"News_2", "News_2"}, {"！？", ""},
      // Words read as words: not "yinle", "zhongqing", "yinxing".
      {"音乐", "yinyue"}, {"重庆美食", "chongqingmeishi"}, {"银行理财", "yinhanglicai"},
  };
  // Spaces, hyphens and brackets drop out, while Latin letters keep their case: "A-股" gives "Agu".
  // A name with nothing to keep, such as "！？", gives an empty alias.
  for (const Case& c : cases) EXPECT_EQ(DefaultCategoryAlias(Gb(c.name)), c.alias) << c.name;
}

TEST(CategoryJobs, ListLinesSkipEmptyLinesAndTakeEitherLineBreak) {
  EXPECT_EQ(ListLines("a\r\n\r\nb\nc\r\n"), (TextList{"a", "b", "c"}));
  // The parent id is the number the text begins with: "12abc" gives 12, and a text without a
  // number, as in the next check, gives 0.
  EXPECT_EQ(JobsFromList("x\r\ny", "12abc"), (std::vector<CategoryJob>{{"12", "x"}, {"12", "y"}}));
  EXPECT_EQ(JobsFromList("x", Gb("顶级")), (std::vector<CategoryJob>{{"0", "x"}}));
}

TEST(CategoryJobs, FilesGiveTheirParentIdByName) {
  TempProgramDir dir;
  ASSERT_TRUE(fs::WriteFile(dir.GbFile("3.txt"), Gb("甲\r\n乙\r\n")));
  ASSERT_TRUE(fs::WriteFile(dir.GbFile("x.txt"), "c"));
  // Jobs follow the order of the files. A name without a number gives parent 0, and a file that
  // does not exist adds no jobs and does not disturb the others.
  const auto jobs = JobsFromFiles({dir.GbFile("3.txt"), dir.GbFile("x.txt"), dir.GbFile("missing.txt")});
  EXPECT_EQ(jobs, (std::vector<CategoryJob>{{"3", Gb("甲")}, {"3", Gb("乙")}, {"0", "c"}}));
}

TEST(JobDealer, ModeOneDealsOnAcrossSitesAndWraps) {
  // Ten jobs, a quota of four for each of three sites.
  JobDealer dealer(10, 1);
  std::vector<std::vector<int>> got;
  for (int site = 0; site < 3; ++site) {
    got.emplace_back();
    for (int k = 0; k < 10; ++k) {
      // k counts what this site already has, and -1 ends its turn. The refused call Next(4, 4)
      // must not use up a job, or the second site would begin at 6 instead of 5. The third site
      // gets indexes 8 and 9, then wraps to 0 and 1.
      const int job = dealer.Next(k, 4);
      if (job < 0) break;
      got.back().push_back(job + 1);
    }
  }
  EXPECT_EQ(got, (std::vector<std::vector<int>>{{1, 2, 3, 4}, {5, 6, 7, 8}, {9, 10, 1, 2}}));

  // Never more than the list holds, whatever the quota; mode 0 ignores it.
  JobDealer big(3, 1);
  for (int k = 0; k < 3; ++k) EXPECT_EQ(big.Next(k, 100), k);
  EXPECT_EQ(big.Next(3, 100), -1);
  JobDealer same(3, 0);
  // In mode 0 the result is k itself, with no earlier calls needed, so every site gets the same
  // jobs from the start of the list.
  EXPECT_EQ(same.Next(2, 0), 2);
  EXPECT_EQ(same.Next(3, 0), -1);
}

TEST(SiteImportLine, NonEmptyFieldsReplaceTheTemplate) {
  // The base is filled with set values so that an empty field that cleared one would show in the
  // comparison of whole records.
  SiteConfig base;
  base.userName = "u";
  base.password = "p";
  base.adminDirectory = "admin";
  base.fileFilter = "*.*";
  base.updateQuantity = 9;
  base.firstLineAsTitle = true;
  base.useHttps = true;

  SiteConfig onlyDomain = base;
  // The scheme, here in capitals, and both closing slashes are cut from the domain.
  ApplySiteImportLine(ParseSiteImportLine("HTTPS://a.example//"), onlyDomain);
  SiteConfig want = base;
  want.domain = "a.example";
  EXPECT_EQ(onlyDomain, want);

  SiteConfig full = base;
  ApplySiteImportLine(ParseSiteImportLine(Gb("b.example|ed|pw|1|/cp/|/art|2|*.txt|5x|真|0.5|two|1|真|假|more")), full);
  want = base;
  want.domain = "b.example";
  want.userName = "ed";
  want.password = "pw";
  want.siteEncoding = 1;
  // "/cp/" loses its slashes, while the article directory below keeps its leading one.
  want.adminDirectory = "cp";
  want.articleDirectory = "/art";
  want.fileEncoding = 2;
  want.fileFilter = "*.txt";
  // "5x" is read up to the first character that is no digit.
  want.updateQuantity = 5;
  want.deletePublishedFiles = true;
  want.intervalMin = 0.5f;
  want.intervalMax = 0;           // no number
  want.firstLineAsTitle = false;  // "1" is not "真"
  want.paragraphTags = true;
  // The base had this on, so "假" really switches it off. The sixteenth field, "more", is ignored.
  want.useHttps = false;
  EXPECT_EQ(full, want);
}

TEST(SiteImportLine, PromptShowsTheFormatAndASampleOfFifteenFields) {
  const std::string prompt = GbToUtf8(SiteImportPrompt());
  EXPECT_TRUE(prompt.starts_with("一行一个站点配置，每个站点配置的不同参数以‘|’隔开\r\n\r\n格式：域名|用户|"))
      << prompt;
  const std::size_t sample = prompt.find("例子：");
  ASSERT_NE(sample, std::string::npos);
  // Cut at the line break, so that the separators of the other prompt lines are not counted.
  const std::string line = prompt.substr(sample, prompt.find("\r\n", sample) - sample);
  // Fourteen separators enclose fifteen fields.
  EXPECT_EQ(std::count(line.begin(), line.end(), '|'), 14);
  EXPECT_TRUE(prompt.ends_with("导入期间请不要操作主界面）"));
}

}  // namespace
}  // namespace pm::test
