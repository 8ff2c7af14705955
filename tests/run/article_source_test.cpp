#include "run/article_source.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>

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
  TextList Names(const TextList& paths) {
    TextList names;
    for (const Text& p : paths) {
      EXPECT_EQ(p.rfind(dir_ + "/", 0), 0u) << p;  // the folder, one separator, the name
      names.push_back(p.substr(dir_.size() + 1));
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
  TextList ordered = ListArticleFiles(dir_, "c.htm|a.txt", ListingMethod::FindFile);
  EXPECT_EQ(ordered, (TextList{dir_ + "/c.htm", dir_ + "/a.txt"}));
}

TEST_F(ArticleFolder, FolderWithSeparatorAndFoldersThatGiveNothing) {
  EXPECT_EQ(ListArticleFiles(dir_ + "/", "a.txt", ListingMethod::FindFile), TextList{dir_ + "/a.txt"});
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

TEST_F(ArticleFolder, DeletesFilesAndIgnoresFailures) {
  DeleteArticleFile(dir_ + "/a.txt");
  EXPECT_FALSE(std::filesystem::exists(dir_ + "/a.txt"));
  DeleteArticleFile(dir_ + "/a.txt");  // already gone
  DeleteArticleFile(dir_ + "/sub");    // a folder is not deleted
  EXPECT_TRUE(std::filesystem::exists(dir_ + "/sub/inner.txt"));
}

}  // namespace
}  // namespace pm
