#include "run/article_source.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>

#include "platform/charset.h"
#include "support/gzip.h"
#include "support/temp_program_dir.h"

namespace pm {
namespace {

class ArticleFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(folder_.Ok());
    for (const char* name :
         {"a.txt", "B.Txt", "a1.txt", "c.htm", "d.html", "e.TXT.bak", "data.txt.old", "README", "q.t?t"})
      Write(name, "x");
    std::filesystem::create_directory(dir_ + "/sub");
    Write("sub/inner.txt", "x");
  }
  void Write(const std::string& name, std::string_view bytes) { folder_.Write(name, bytes); }
  // File names of a listing, sorted (enumeration order is the platform's).
  TextList Names(const std::vector<ArticleFile>& files) {
    TextList names;
    for (const ArticleFile& f : files) {
      EXPECT_EQ(f.path.rfind(dir_ + "/", 0), 0u) << f.path;  // the folder, one separator, the name
      names.push_back(f.path.substr(dir_.size() + 1));
    }
    std::sort(names.begin(), names.end());
    return names;
  }
  test::TempProgramDir folder_{"pm-articles"};
  const std::string& dir_ = folder_.Path();
};

TEST_F(ArticleFolder, PatternListing) {
  const TextList every = {"B.Txt",  "README",       "a.txt",     "a1.txt", "c.htm",
                          "d.html", "data.txt.old", "e.TXT.bak", "q.t?t"};
  struct Case {
    const char* filter;
    TextList names;
  } cases[] = {
      {"", every},
      {"*", every},
      {"*.*", every},
      {"*.TXT", {"B.Txt", "a.txt", "a1.txt"}},          // an ending, letter case ignored
      {"*.t?t", {"q.t?t"}},                             // '?' is an ordinary character in an ending
      {"*.htm", {"c.htm", "d.html"}},                   // found anywhere: ".html" too
      {"a*.txt", {"a.txt", "a1.txt", "data.txt.old"}},  // an 'a' somewhere before a ".txt"
      {"?.txt", {"B.Txt", "a.txt", "a1.txt", "data.txt.old", "e.TXT.bak"}},  // '?' may be no character
      {"readme", {"README"}},
      {"nothing*", {}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(Names(ListArticleFiles(dir_, c.filter, ListingMethod::Pattern)), c.names) << c.filter;
}

TEST_F(ArticleFolder, FindFileListing) {
  struct Case {
    const char* filter;
    TextList names;
  } cases[] = {
      {"", {"B.Txt", "README", "a.txt", "a1.txt", "c.htm", "d.html", "data.txt.old", "e.TXT.bak", "q.t?t"}},
      {"*.txt", {"B.Txt", "a.txt", "a1.txt"}},  // the whole name must match
      {"*.txt|*.htm", {"B.Txt", "a.txt", "a1.txt", "c.htm"}},
      {"a*|*.txt", {"B.Txt", "a.txt", "a.txt", "a1.txt", "a1.txt"}},  // listed once per wildcard
      {"?.txt", {"B.Txt", "a.txt"}},                                  // exactly one character
      {"sub/*", {}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(Names(ListArticleFiles(dir_, c.filter, ListingMethod::FindFile)), c.names) << c.filter;

  // Wildcards are taken in order.
  const std::vector<ArticleFile> ordered = ListArticleFiles(dir_, "c.htm|a.txt", ListingMethod::FindFile);
  ASSERT_EQ(ordered.size(), 2u);
  EXPECT_EQ(ordered[0].path, dir_ + "/c.htm");
  EXPECT_EQ(ordered[1].path, dir_ + "/a.txt");
}

TEST_F(ArticleFolder, FolderWithSeparatorAndFoldersThatGiveNothing) {
  const std::vector<ArticleFile> one = ListArticleFiles(dir_ + "/", "a.txt", ListingMethod::FindFile);
  ASSERT_EQ(one.size(), 1u);
  EXPECT_EQ(one[0].path, dir_ + "/a.txt");
  EXPECT_EQ(one[0].native, dir_ + "/a.txt");
  for (ListingMethod m : {ListingMethod::Pattern, ListingMethod::FindFile}) {
    EXPECT_TRUE(ListArticleFiles(dir_ + "/missing", "", m).empty());
    EXPECT_TRUE(ListArticleFiles(dir_ + "/a.txt", "", m).empty());  // a file, not a folder
    EXPECT_TRUE(ListArticleFiles("", "", m).empty());               // never the root folder
  }
}

TEST_F(ArticleFolder, FolderWithoutPermission) {
  std::filesystem::permissions(dir_, std::filesystem::perms::none);
  if (access(dir_.c_str(), R_OK) == 0) GTEST_SKIP() << "permissions are not enforced for this user";
  EXPECT_TRUE(ListArticleFiles(dir_, "", ListingMethod::Pattern).empty());
  EXPECT_TRUE(ListArticleFiles(dir_, "", ListingMethod::FindFile).empty());
}

// A process out of file descriptors cannot open a file that is there: that
// is told apart from a missing file (whose log line says it does not exist).
TEST_F(ArticleFolder, AFileThatCannotBeOpenedForWantOfDescriptorsIsNotMissing) {
  Write("a.txt", "text");
  rlimit saved{};
  ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &saved), 0);
  struct Case {
    const char* file;
    bool atTheLimit, outOfDescriptors;
  };
  for (const Case& c : {Case{"a.txt", true, true}, Case{"missing.txt", false, false}, Case{"a.txt", false, false}}) {
    SCOPED_TRACE(std::string(c.file) + (c.atTheLimit ? " at the limit" : ""));
    int mode = kCharsetDetect;
    std::string bytes;
    bool outOfDescriptors = !c.outOfDescriptors;
    if (c.atTheLimit) {
      // The lowest free descriptor number becomes the limit: no open succeeds.
      const int lowestFree = dup(0);
      close(lowestFree);
      rlimit lowered = saved;
      lowered.rlim_cur = static_cast<rlim_t>(lowestFree);
      ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &lowered), 0);
    }
    const Text text = ReadArticleText(dir_ + "/" + c.file, mode, bytes, outOfDescriptors);
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &saved), 0);
    EXPECT_EQ(outOfDescriptors, c.outOfDescriptors);
    EXPECT_EQ(text, !c.atTheLimit && c.file == std::string("a.txt") ? Text("text") : Text());
  }
}

TEST_F(ArticleFolder, ReadsAndDecodesFiles) {
  const std::string utf8 = "\xE6\xA0\x87\xE9\xA2\x98\r\n\xE6\xAD\xA3\xE6\x96\x87";  // 标题 CR LF 正文
  Write("u.txt", utf8);
  int mode = kCharsetDetect;
  EXPECT_EQ(ReadArticleText(dir_ + "/u.txt", mode), Gb("标题\r\n正文"));
  EXPECT_EQ(mode, kCharsetUtf8);

  // Gzip-compressed file: inflated, then decoded; the file stays as it is.
  const std::string gz = test::Gzip(utf8);
  Write("g.txt", gz);
  mode = kCharsetDetect;
  EXPECT_EQ(ReadArticleText(dir_ + "/g.txt", mode), Gb("标题\r\n正文"));
  EXPECT_EQ(std::filesystem::file_size(dir_ + "/g.txt"), gz.size());

  // A file that cannot be read: empty text, mode unchanged.
  mode = kCharsetUtf16Le;
  EXPECT_EQ(ReadArticleText(dir_ + "/missing.txt", mode), "");
  EXPECT_EQ(mode, kCharsetUtf16Le);
  EXPECT_EQ(ReadArticleText(dir_ + "/sub", mode), "");
  EXPECT_EQ(mode, kCharsetUtf16Le);

  // An empty file reads as empty GBK text.
  Write("empty.txt", "");
  mode = kCharsetDetect;
  EXPECT_EQ(ReadArticleText(dir_ + "/empty.txt", mode), "");
  EXPECT_EQ(mode, kCharsetGbk);
}

TEST_F(ArticleFolder, ReadsAFiftyMegabyteFile) {
  const std::string line = "\xE4\xB8\xAD\xE6\x96\x87\xE6\x96\x87\xE7\xAB\xA0 line\r\n";  // 中文文章 line
  std::string big;
  big.reserve(50u << 20);
  while (big.size() < (50u << 20)) big += line;
  Write("big.txt", big);
  big.clear();
  big.shrink_to_fit();
  int mode = kCharsetDetect;
  Text text = ReadArticleText(dir_ + "/big.txt", mode);
  EXPECT_EQ(mode, kCharsetUtf8);
  const Text gbLine = Gb("中文文章 line\r\n");
  ASSERT_EQ(text.size() % gbLine.size(), 0u);
  EXPECT_EQ(text.substr(0, gbLine.size()), gbLine);
  EXPECT_EQ(text.substr(text.size() - gbLine.size()), gbLine);
}

// Files copied from Windows keep GBK bytes in their names. They are listed
// like any other, their names read as GB18030 (the filter applies to that
// text), and reached by their own bytes, also beside a UTF-8 file whose name
// reads the same; bytes that are no GB18030 either read as U+FFFD.
TEST_F(ArticleFolder, NamesThatAreNotUtf8AreListedAndReachedByTheirBytes) {
  test::TempProgramDir folder("pm-foreign-names");
  ASSERT_TRUE(folder.Ok());
  const std::string gbk = "\xD6\xD0\xCE\xC4.txt";                  // 中文.txt in GBK
  const std::string utf8 = "\xE4\xB8\xAD\xE6\x96\x87.txt";          // 中文.txt in UTF-8
  const std::string fourByte = "\x95\x32\x82\x36\xB1\xEA.txt";      // U+20000 标.txt: four bytes, not GBK
  const std::string damaged = "\xB1\xEA\xFF\xCC\xE2.txt";          // 标 0xFF 题.txt
  folder.Write(gbk, "gbk");
  folder.Write(utf8, "utf-8");
  folder.Write(fourByte, "four");
  folder.Write(damaged, "damaged");
  folder.Write(gbk + ".bak", "not an article");
  const Text dir = folder.Path();
  struct Expected {
    std::string native;
    Text path;
    bool nameDamaged;
    const char* content;
  } expected[] = {
      {gbk, dir + "/" + Gb("中文.txt"), false, "gbk"},
      {utf8, dir + "/" + Gb("中文.txt"), false, "utf-8"},
      {fourByte, dir + "/" + Utf8ToGb("\xF0\xA0\x80\x80") + Gb("标.txt"), false, "four"},
      {damaged, dir + "/" + Gb("标\uFFFD题.txt"), true, "damaged"},
  };
  for (ListingMethod method : {ListingMethod::Pattern, ListingMethod::FindFile}) {
    std::map<std::string, ArticleFile> listed;
    for (const ArticleFile& file : ListArticleFiles(dir, "*.txt", method)) listed[file.native] = file;
    ASSERT_EQ(listed.size(), std::size(expected));
    for (const Expected& e : expected) {
      SCOPED_TRACE(GbToUtf8(e.path));
      const ArticleFile& file = listed[folder.Path() + "/" + e.native];
      EXPECT_EQ(file.path, e.path);
      EXPECT_EQ(file.nameDamaged, e.nameDamaged);
      int mode = kCharsetDetect;
      EXPECT_EQ(ReadArticleText(file, mode), e.content);
      EXPECT_TRUE(ArticleFileExists(file));
    }
  }
  // A filter in Chinese matches the GBK name as it reads.
  EXPECT_EQ(ListArticleFiles(dir, Gb("中*.txt"), ListingMethod::FindFile).size(), 2u);

  // Deleting takes the GBK file, not its UTF-8 twin.
  for (const ArticleFile& file : ListArticleFiles(dir, "*.txt", ListingMethod::Pattern))
    if (file.native == folder.Path() + "/" + gbk) DeleteArticleFile(file);
  EXPECT_FALSE(std::filesystem::exists(folder.OsFile(gbk)));
  EXPECT_EQ(folder.Read(utf8), "utf-8");
}

TEST_F(ArticleFolder, DeletesFilesAndIgnoresFailures) {
  DeleteArticleFile(dir_ + "/a.txt");
  EXPECT_FALSE(std::filesystem::exists(dir_ + "/a.txt"));
  DeleteArticleFile(dir_ + "/a.txt");  // already gone
  DeleteArticleFile(dir_ + "/sub");    // a folder is not deleted
  EXPECT_TRUE(std::filesystem::exists(dir_ + "/sub/inner.txt"));
}

}  // namespace
}  // namespace pm
