#include "config/config_store.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QTimer>
#include <algorithm>
#include <filesystem>
#include <functional>
#include <random>

#include "config/config_test_support.h"
#include "platform/charset.h"
#include "platform/qt_event_pump.h"
#include "support/scripted_interactions.h"
#include "support/test_event_pump.h"

namespace pm {
namespace {

using test::FileStamp;
using test::ReadOsFile;
using test::Show;
using test::TempProgramDir;
using test::WriteOsFile;

// A store on a file in a fresh folder, with events not processed unless a test asks.
class ConfigStoreTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_FALSE(dir_.Path().empty()); }
  Text GbPath() const { return dir_.GbFile("Tovrik·Pressmill.ini"); }
  std::string OsPath() const { return dir_.OsFile("Tovrik·Pressmill.ini"); }
  std::string FileBytes() const { return ReadOsFile(OsPath()); }
  void OpenStore(ConfigStore& store) { ASSERT_TRUE(store.Open(GbPath())); }

  TempProgramDir dir_;
  test::TestEventPump noEvents_;
};

TEST_F(ConfigStoreTest, MainConfigPathIsBesideTheProgram) {
  EXPECT_EQ(MainConfigPath("/opt/pm"), Gb("/opt/pm/Tovrik·Pressmill.ini"));
  EXPECT_EQ(MainConfigPath("/opt/pm/"), Gb("/opt/pm/Tovrik·Pressmill.ini"));
  ConfigStore store;
  OpenStore(store);
  EXPECT_TRUE(test::OsFileExists(OsPath()));  // Open creates the file
  EXPECT_EQ(FileBytes(), "");
}

TEST_F(ConfigStoreTest, ANewFileIsPrivateToItsUser) {
  ConfigStore store;
  OpenStore(store);
  store.SetSection(Gb("站点序号_1"));
  ASSERT_TRUE(store.WriteText(Gb("密码"), "x"));
  ASSERT_TRUE(store.WriteBytes(Gb("分类数据"), "tree"));
  for (const std::string& path : {OsPath(), dir_.OsFile("inibin/站点序号_1-分类数据.ibn"), dir_.OsFile("inibin")}) {
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0) << path;
    EXPECT_EQ(st.st_mode & 077, 0u) << path;
  }
}

// Side files replaced by a later batch (a list shifted by a deletion) are
// removed after the batch by a worker: what the folder holds once the store
// is closed is the new trees, nothing else, also when a program killed
// earlier left replaced files behind.
TEST_F(ConfigStoreTest, ReplacedSideFilesLeaveNothingBehind) {
  std::filesystem::create_directories(dir_.OsFile("inibin/.replaced-Kill3d"));
  WriteOsFile(dir_.OsFile("inibin/.replaced-Kill3d/0"), "left by a killed copy");
  ConfigStore store;
  OpenStore(store);
  const Text tree = Gb("分类数据");
  for (const char* generation : {"old", "new"}) {
    ConfigStore::Batch batch(store);
    for (int n = 1; n <= 3; ++n) {
      store.SetSection(Gb("站点序号_") + std::to_string(n));
      store.WriteBytes(tree, std::string(generation) + " tree " + std::to_string(n));
    }
  }
  store.SetSection(Gb("站点序号_2"));
  EXPECT_EQ(store.ReadBytes(tree, ""), "new tree 2");
  store.Close();
  std::vector<std::string> left;
  for (const auto& entry : std::filesystem::directory_iterator(dir_.OsFile("inibin")))
    left.push_back(entry.path().filename().string() + "=" + ReadOsFile(entry.path().string()));
  std::sort(left.begin(), left.end());
  EXPECT_EQ(left, (std::vector<std::string>{"站点序号_1-分类数据.ibn=new tree 1", "站点序号_2-分类数据.ibn=new tree 2",
                                            "站点序号_3-分类数据.ibn=new tree 3"}));
}

// A batch whose settings file cannot be written (a full disk) changes no
// side file either; its side files go with the next write that succeeds, so
// the file never gets ahead of them.
TEST_F(ConfigStoreTest, SideFilesAndTheSettingsFileChangeTogether) {
  ConfigStore store;
  OpenStore(store);
  const Text s1 = Gb("站点序号_1"), s2 = Gb("站点序号_2"), tree = Gb("分类数据");
  store.BeginUpdate();
  store.SetSection(s1);
  store.WriteText(Gb("域名"), "a.com");
  store.WriteBytes(tree, "tree of a");
  store.WriteText(Gb("备注"), std::string(6000, 'x'));  // the file outgrows the limit below
  store.SetSection(s2);
  store.WriteText(Gb("域名"), "b.com");
  store.WriteBytes(tree, "tree of b");
  ASSERT_TRUE(store.EndUpdate());
  const std::string before = FileBytes();

  // The sites swap places; the file may grow no larger than 4 KiB.
  struct sigaction ignore {}, previous {};
  ignore.sa_handler = SIG_IGN;
  ::sigaction(SIGXFSZ, &ignore, &previous);
  rlimit limit{}, old{};
  ::getrlimit(RLIMIT_FSIZE, &old);
  limit = old;
  limit.rlim_cur = 4096;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limit), 0);
  store.BeginUpdate();
  store.SetSection(s1);
  store.WriteText(Gb("域名"), "b.com");
  store.WriteBytes(tree, "tree of b");
  store.SetSection(s2);
  store.WriteText(Gb("域名"), "a.com");
  store.WriteBytes(tree, "tree of a");
  const bool written = store.EndUpdate();
  ::setrlimit(RLIMIT_FSIZE, &old);
  ::sigaction(SIGXFSZ, &previous, nullptr);
  EXPECT_FALSE(written);
  EXPECT_FALSE(store.LastError().empty());
  EXPECT_EQ(FileBytes(), before);
  EXPECT_EQ(ReadOsFile(dir_.OsFile("inibin/站点序号_1-分类数据.ibn")), "tree of a");
  EXPECT_EQ(ReadOsFile(dir_.OsFile("inibin/站点序号_2-分类数据.ibn")), "tree of b");
  store.SetSection(s1);
  EXPECT_EQ(store.ReadBytes(tree, ""), "tree of b");  // the memory is the new order

  // Any later write that succeeds carries the side files with it.
  store.SetSection(Gb("基本配置"));
  ASSERT_TRUE(store.WriteBool(Gb("自动开启计划任务"), true));
  EXPECT_TRUE(store.LastError().empty());
  EXPECT_EQ(ReadOsFile(dir_.OsFile("inibin/站点序号_1-分类数据.ibn")), "tree of b");
  EXPECT_EQ(ReadOsFile(dir_.OsFile("inibin/站点序号_2-分类数据.ibn")), "tree of a");
  ConfigStore reader;
  reader.SetContents(FileBytes());
  EXPECT_EQ(reader.ReadRaw(s1, Gb("域名"), ""), "b.com");
}

TEST_F(ConfigStoreTest, LfOnlyAndCrOnlyFilesAreReadLineByLine) {
  for (const char* lineEnd : {"\n", "\r"}) {
    SCOPED_TRACE(lineEnd[0] == '\n' ? "LF" : "CR");
    const std::string file = Gb("[站点配置]") + lineEnd + Gb("站点数=2") + lineEnd + Gb("[站点序号_1]") + lineEnd +
                             Gb("域名=a.com") + lineEnd;
    WriteOsFile(OsPath(), file);
    ConfigStore store;
    OpenStore(store);
    EXPECT_EQ(store.ReadRaw(Gb("站点配置"), Gb("站点数"), ""), "2");
    EXPECT_EQ(store.ReadRaw(Gb("站点序号_1"), Gb("域名"), ""), "a.com");
    store.Close();
  }
  // With CR LF, a lone LF stays inside its value.
  WriteOsFile(OsPath(), Gb("[s]\r\nk=a\nb"));
  ConfigStore store;
  OpenStore(store);
  EXPECT_EQ(store.ReadRaw(Gb("s"), Gb("k"), ""), "a\nb");
}

// Every case starts from a file (or none), acts on the store and expects the
// file's bytes; reopening must show the same text (nothing normalised).
struct FormatCase {
  const char* name;
  const char* initial;  // UTF-8; nullptr: no file
  std::function<void(ConfigStore&)> act;
  const char* expected;  // UTF-8
};

void Put(ConfigStore& s, const char* section, const char* key, const char* value) {
  s.WriteRaw(Gb(section), Gb(key), Gb(value));
}

TEST_F(ConfigStoreTest, FileFormatByteForByte) {
  const FormatCase cases[] = {
      {"new keys go right after the header, no CR LF at the end", nullptr,
       [](ConfigStore& s) {
         s.SetSection(Gb("站点配置"));
         s.WriteNumber(Gb("站点数"), 1);
         s.WriteNumber(Gb("现行项"), 0);
       },
       "[站点配置]\r\n现行项=0\r\n站点数=1"},
      {"a new section is appended after CR LF", "[a]\r\nk=1", [](ConfigStore& s) { Put(s, "b", "x", "2"); },
       "[a]\r\nk=1\r\n[b]\r\nx=2"},
      {"an overwrite changes only the value", "前言\r\n[a]\r\nk=old\r\n没有等号\r\n[b]\r\nk=b\r\n",
       [](ConfigStore& s) { Put(s, "a", "k", "新值"); }, "前言\r\n[a]\r\nk=新值\r\n没有等号\r\n[b]\r\nk=b\r\n"},
      {"a header counts only at a line start", "x[a]\r\nk=1", [](ConfigStore& s) { Put(s, "a", "k", "2"); },
       "x[a]\r\nk=1\r\n[a]\r\nk=2"},
      {"the first of two equal sections is used", "[a]\r\nk=1\r\n[a]\r\nk=2",
       [](ConfigStore& s) { Put(s, "a", "k", "3"); }, "[a]\r\nk=3\r\n[a]\r\nk=2"},
      {"the first of two equal keys is used", "[a]\r\nk=1\r\nk=2", [](ConfigStore& s) { Put(s, "a", "k", "3"); },
       "[a]\r\nk=3\r\nk=2"},
      {"a key of a later section is not the current section's", "[a]\r\nx=1\r\n[b]\r\nk=1",
       [](ConfigStore& s) { Put(s, "a", "k", "2"); }, "[a]\r\nk=2\r\nx=1\r\n[b]\r\nk=1"},
      {"the value runs from the first = to the line end", "[a]\r\nk==1=2",
       [](ConfigStore& s) { Put(s, "a", "k", "v=w"); }, "[a]\r\nk=v=w"},
      {"lone LF and CR stay inside the value", nullptr, [](ConfigStore& s) { Put(s, "a", "k", "x\ny\rz"); },
       "[a]\r\nk=x\ny\rz"},
      {"a raw value with CR LF becomes lines", nullptr,
       [](ConfigStore& s) {
         Put(s, "a", "k", "1\r\n[b]");
         Put(s, "b", "x", "2");
       },
       "[a]\r\nk=1\r\n[b]\r\nx=2"},
      {"deleting a middle section leaves its line breaks", "[a]\r\nk=1\r\n[b]\r\nk=2\r\n[c]\r\nk=3",
       [](ConfigStore& s) { s.DeleteSection(Gb("b")); }, "[a]\r\nk=1\r\n\r\n[c]\r\nk=3"},
      {"deleting the last section keeps the CR LF before it", "[a]\r\nk=1\r\n[b]\r\nk=2",
       [](ConfigStore& s) { s.DeleteSection(Gb("b")); }, "[a]\r\nk=1\r\n"},
      {"deleting the first section keeps the CR LF after it", "[a]\r\nk=1\r\n[b]\r\nk=2",
       [](ConfigStore& s) { s.DeleteSection(Gb("a")); }, "\r\n[b]\r\nk=2"},
      {"deleting the only section empties the file; the next one starts it", "[a]\r\nk=1",
       [](ConfigStore& s) {
         s.DeleteSection(Gb("a"));
         Put(s, "b", "x", "1");
       },
       "[b]\r\nx=1"},
      {"a section deleted and written again goes to the end", "[a]\r\nk=1\r\n[b]\r\nk=2",
       [](ConfigStore& s) {
         s.DeleteSection(Gb("a"));
         Put(s, "a", "k", "9");
       },
       "\r\n[b]\r\nk=2\r\n[a]\r\nk=9"},
      {"deleting a key removes its line", "[a]\r\nk=1\r\nj=2\r\n[b]\r\nk=3",
       [](ConfigStore& s) { s.DeleteSection(Gb("a"), Gb("k")); }, "[a]\r\nj=2\r\n[b]\r\nk=3"},
      {"a UTF-8 BOM hides the first header; the rest is kept", "\xEF\xBB\xBF[a]\r\nk=1",
       [](ConfigStore& s) { Put(s, "a", "k", "2"); }, "\xEF\xBB\xBF[a]\r\nk=1\r\n[a]\r\nk=2"},
  };
  for (const FormatCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove(OsPath());
    if (c.initial) WriteOsFile(OsPath(), Gb(c.initial));
    {
      ConfigStore store;
      OpenStore(store);
      c.act(store);
      EXPECT_EQ(Show(FileBytes()), c.expected);
      EXPECT_EQ(Show(store.Contents()), c.expected);
    }
    ConfigStore again;
    OpenStore(again);
    EXPECT_EQ(Show(again.Contents()), c.expected);
  }
}

TEST_F(ConfigStoreTest, RawReadsFindKeysOnlyInTheirSection) {
  WriteOsFile(OsPath(), Gb("[a]\r\nk=\r\nx=1\r\n[b]\r\ny=2\r\n[c]\r\nname=[x]\r\nx[d]=3"));
  ConfigStore store;
  OpenStore(store);
  struct {
    const char *section, *key, *expected;
  } reads[] = {
      {"a", "k", ""},                          // present and empty is not the default
      {"a", "x", "1"},    {"a", "y", "默认"},  // y belongs to b
      {"b", "x", "默认"}, {"c", "name", "[x]"}, {"c", "x[d]", "3"}, {"d", "x", "默认"},  // no such section
      {"A", "x", "默认"},                                                                // names are case-sensitive
  };
  for (const auto& r : reads) {
    EXPECT_EQ(Show(store.ReadRaw(Gb(r.section), Gb(r.key), Gb("默认"))), r.expected) << r.section << "/" << r.key;
  }
}

TEST_F(ConfigStoreTest, DeletionResultCodes) {
  WriteOsFile(OsPath(), "[a]\r\nk=1\r\n[b]\r\nj=2");
  ConfigStore store;
  OpenStore(store);
  EXPECT_EQ(store.DeleteSection("x"), kConfigNoSection);
  EXPECT_EQ(store.DeleteSection("x", "k"), kConfigNoSection);
  EXPECT_EQ(store.DeleteSection("a", "j"), kConfigNoKey);  // j is in b
  EXPECT_EQ(store.DeleteSection("a", "k"), kConfigDone);
  EXPECT_EQ(store.DeleteSection("a", "k"), kConfigNoKey);
  EXPECT_EQ(store.DeleteSection("b"), kConfigDone);
  EXPECT_EQ(store.DeleteSection("b"), kConfigNoSection);
  EXPECT_EQ(FileBytes(), "[a]\r\n");
}

TEST_F(ConfigStoreTest, InvalidKeysFailWithoutTouchingTheFile) {
  ConfigStore store;
  OpenStore(store);
  Put(store, "a", "k", "1");
  const std::string before = FileBytes();
  EXPECT_EQ(store.WriteRaw("a", "k=x", "1"), kConfigFailed);
  EXPECT_EQ(store.WriteRaw("a", "k\r\nx", "1"), kConfigFailed);
  EXPECT_EQ(store.WriteRaw("a", "[k", "]"), kConfigFailed);  // would read back as a header
  EXPECT_EQ(FileBytes(), before);
}

TEST_F(ConfigStoreTest, NumbersAreStoredWithThirteenDigits) {
  ConfigStore store;
  OpenStore(store);
  store.SetSection("n");
  const struct {
    double value;
    const char* stored;
  } cases[] = {
      {5, "5"},
      {-1, "-1"},
      {0, "0"},
      {1.5, "1.5"},
      {double(0.1f), "0.1000000014901"},
      {1e20, "1e+20"},
      {123456789012345.0, "1.234567890123e+14"},
      {2147483647, "2147483647"},
  };
  for (const auto& c : cases) {
    store.WriteNumber("k", c.value);
    EXPECT_EQ(store.ReadRaw("n", "k", ""), c.stored);
    EXPECT_DOUBLE_EQ(store.ReadNumber("k", 99), std::stod(c.stored));
  }
}

TEST_F(ConfigStoreTest, TypedReadsOfStoredTexts) {
  WriteOsFile(OsPath(), Gb("[t]\r\nabc=abc\r\nsp= 12\r\ntail=3.5x\r\nneg=-7\r\nplus=+2\r\ndot=.5\r\n"
                           "nan=nan\r\ninf=-inf\r\nhuge=1e999\r\nempty=\r\n"
                           "yes=真\r\ntrue=true\r\nno=假"));
  ConfigStore store;
  OpenStore(store);
  store.SetSection("t");
  const struct {
    const char* key;
    double expected;
  } numbers[] = {{"abc", 0}, {"sp", 12}, {"tail", 3.5}, {"neg", -7},  {"plus", 2},    {"dot", 0.5},
                 {"nan", 0}, {"inf", 0}, {"huge", 0},   {"empty", 0}, {"missing", 42}};
  for (const auto& n : numbers) EXPECT_EQ(store.ReadNumber(n.key, 42), n.expected) << n.key;

  EXPECT_TRUE(store.ReadBool("yes", false));
  EXPECT_FALSE(store.ReadBool("true", true));  // only "真" is true
  EXPECT_FALSE(store.ReadBool("no", true));
  EXPECT_FALSE(store.ReadBool("empty", true));
  EXPECT_TRUE(store.ReadBool("missing", true));
  EXPECT_FALSE(store.ReadBool("missing", false));
  store.WriteBool("b", true);
  store.WriteBool("c", false);
  EXPECT_EQ(Show(store.ReadRaw("t", "b", "")), "真");
  EXPECT_EQ(Show(store.ReadRaw("t", "c", "")), "假");
}

TEST_F(ConfigStoreTest, TextLineBreaksTravelAsMarker) {
  ConfigStore store;
  OpenStore(store);
  store.SetSection(Gb("作者"));
  store.WriteText("k", Gb("第一行\r\n第二行\r\n"));
  EXPECT_EQ(Show(FileBytes()), "[作者]\r\nk=第一行┊*┊第二行┊*┊");
  EXPECT_EQ(Show(store.ReadText("k", "")), "第一行\r\n第二行\r\n");
  // A text that held the marker itself comes back with a line break.
  store.WriteText("m", Gb("a┊*┊b"));
  EXPECT_EQ(Show(store.ReadText("m", "")), "a\r\nb");
  // The default goes through the same conversion.
  EXPECT_EQ(Show(store.ReadText("missing", Gb("x\r\ny┊*┊z"))), "x\r\ny\r\nz");
  // A lone LF is no line break of the format.
  store.WriteText("lf", "a\nb");
  EXPECT_EQ(store.ReadText("lf", ""), "a\nb");
}

TEST_F(ConfigStoreTest, ByteBlocksLiveInSideFiles) {
  ConfigStore store;
  OpenStore(store);
  store.SetSection(Gb("站点序号_1"));
  const std::string block("\x00\x01\r\n\xFF tree", 10);
  EXPECT_TRUE(store.WriteBytes(Gb("分类数据"), block));
  const std::string side = dir_.OsFile("inibin/站点序号_1-分类数据.ibn");
  EXPECT_EQ(ReadOsFile(side), block);
  EXPECT_EQ(store.SideFilePath(Gb("站点序号_1"), Gb("分类数据")), dir_.GbFile("inibin/站点序号_1-分类数据.ibn"));
  EXPECT_EQ(FileBytes(), "");  // nothing in the configuration file itself
  EXPECT_EQ(store.ReadBytes(Gb("分类数据"), "def"), block);

  EXPECT_EQ(store.ReadBytes("missing", "def"), "def");
  EXPECT_TRUE(store.WriteBytes("empty", ""));
  EXPECT_TRUE(test::OsFileExists(dir_.OsFile("inibin/站点序号_1-empty.ibn")));
  EXPECT_EQ(store.ReadBytes("empty", "def"), "def");

  // Another store on the same folder reads the same file.
  store.Close();
  ConfigStore other;
  OpenStore(other);
  other.SetSection(Gb("站点序号_1"));
  EXPECT_EQ(other.ReadBytes(Gb("分类数据"), ""), block);
}

TEST_F(ConfigStoreTest, UnchangedWritesCostNoFileIo) {
  ConfigStore store;
  OpenStore(store);
  store.SetSection("s");
  store.WriteText("t", Gb("值"));
  store.WriteNumber("n", 3);
  store.WriteBool("b", true);
  store.WriteBytes("blk", "bytes");
  const std::string side = dir_.OsFile("inibin/s-blk.ibn");
  const std::uint64_t writes = store.FileWrites();
  const std::string stamp = FileStamp(OsPath()), sideStamp = FileStamp(side);

  EXPECT_TRUE(store.WriteText("t", Gb("值")));
  EXPECT_TRUE(store.WriteNumber("n", 3));
  EXPECT_TRUE(store.WriteBool("b", true));
  EXPECT_TRUE(store.WriteBytes("blk", "bytes"));
  EXPECT_EQ(store.FileWrites(), writes);
  EXPECT_EQ(FileStamp(OsPath()), stamp);
  EXPECT_EQ(FileStamp(side), sideStamp);

  // Also for a store that has just loaded them.
  store.Close();
  ConfigStore again;
  OpenStore(again);
  again.SetSection("s");
  EXPECT_TRUE(again.WriteText("t", Gb("值")));
  EXPECT_TRUE(again.WriteBytes("blk", "bytes"));
  EXPECT_EQ(again.FileWrites(), 0u);
  EXPECT_EQ(FileStamp(side), sideStamp);

  EXPECT_TRUE(again.WriteText("t", Gb("新")));
  EXPECT_EQ(again.FileWrites(), 1u);
}

TEST_F(ConfigStoreTest, BatchWritesTheFileOnceAtTheOutermostEnd) {
  ConfigStore store;
  OpenStore(store);
  {
    ConfigStore::Batch outer(store);
    for (int site = 1; site <= 20; ++site) {
      ConfigStore::Batch inner(store);
      store.SetSection(Gb("站点序号_") + std::to_string(site));
      store.WriteText(Gb("域名"), "site" + std::to_string(site) + ".example");
      store.WriteBool(Gb("启用"), site % 2 == 0);
      store.WriteBytes(Gb("分类数据"), "tree" + std::to_string(site));
    }
    EXPECT_EQ(store.FileWrites(), 0u);
    EXPECT_EQ(FileBytes(), "");
    // A block written in the batch reads back before it reaches its side
    // file; the side file keeps its old content until the batch ends.
    store.SetSection(Gb("站点序号_3"));
    EXPECT_EQ(store.ReadBytes(Gb("分类数据"), ""), "tree3");
    EXPECT_TRUE(store.WriteBytes(Gb("分类数据"), "tree3 again"));
    EXPECT_EQ(store.ReadBytes(Gb("分类数据"), ""), "tree3 again");
    EXPECT_FALSE(test::OsFileExists(dir_.OsFile("inibin/站点序号_3-分类数据.ibn")));
  }
  EXPECT_EQ(ReadOsFile(dir_.OsFile("inibin/站点序号_3-分类数据.ibn")), "tree3 again");
  EXPECT_EQ(store.FileWrites(), 1u);
  ConfigStore again;
  store.Close();
  // Every block is in place, no temporary file is left (nor, once the store
  // is closed, the replaced block of site 3).
  std::size_t sideFiles = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir_.OsFile("inibin"))) {
    EXPECT_EQ(entry.path().filename().string().find(".tmp"), std::string::npos) << entry.path();
    ++sideFiles;
  }
  EXPECT_EQ(sideFiles, 20u);
  OpenStore(again);
  again.SetSection(Gb("站点序号_20"));
  EXPECT_EQ(again.ReadText(Gb("域名"), ""), "site20.example");
  EXPECT_TRUE(again.ReadBool(Gb("启用"), false));
  EXPECT_EQ(again.ReadBytes(Gb("分类数据"), ""), "tree20");
}

TEST_F(ConfigStoreTest, ReentrantCallsQueueBehindTheCurrentOperation) {
  ConfigStore store;
  OpenStore(store);
  Put(store, "s", "gone", "x");
  int pumped = 0;
  int innerWrite = -2, innerDelete = -2;
  Text seenDuringWrite;
  test::TestEventPump pump([&] {
    if (pumped++ != 0) return;
    // A handler run while the first write is being carried out.
    innerWrite = store.WriteRaw("s", "inner", "2");
    innerDelete = store.DeleteSection("s", "gone");
    seenDuringWrite = store.ReadRaw("s", "inner", "old");
  });
  EXPECT_EQ(store.WriteRaw("s", "outer", "1"), kConfigDone);
  EXPECT_EQ(innerWrite, kConfigQueued);
  EXPECT_EQ(innerDelete, kConfigQueued);
  EXPECT_EQ(seenDuringWrite, "old");  // not yet carried out
  // Carried out in order, all before the outer call returned.
  EXPECT_EQ(FileBytes(), "[s]\r\ninner=2\r\nouter=1");
}

// A handler run while a file update is under way (a click during the save
// of a long list) sees the update's values, and its own save waits for the
// update and then writes its change: both are in the files when the outer
// call returns.
TEST_F(ConfigStoreTest, HandlerSavingDuringAFileUpdateKeepsBothChanges) {
  ConfigStore store;
  OpenStore(store);
  bool armed = false;
  int handlerResult = -2;
  std::string treeSeen;
  test::TestEventPump pump([&] {
    if (!armed) return;
    armed = false;
    store.SetSection("s");
    treeSeen = store.ReadBytes("tree", "none");
    handlerResult = store.WriteRaw("s", "inner", "2");
    store.WriteBytes("other", "inner tree");
  });
  store.BeginUpdate();
  store.SetSection("s");
  store.WriteText("outer", "1");
  store.WriteBytes("tree", "outer tree");
  armed = true;
  EXPECT_TRUE(store.EndUpdate());
  EXPECT_FALSE(armed) << "no events were processed during the update";
  EXPECT_EQ(treeSeen, "outer tree");
  EXPECT_EQ(handlerResult, kConfigDone);
  EXPECT_EQ(FileBytes(), "[s]\r\ninner=2\r\nouter=1");
  EXPECT_EQ(ReadOsFile(dir_.OsFile("inibin/s-tree.ibn")), "outer tree");
  EXPECT_EQ(ReadOsFile(dir_.OsFile("inibin/s-other.ibn")), "inner tree");
}

// A handler that runs inside a write (a site's check mark clicked during a
// save) sets its own section; the interrupted routine's later writes and
// reads must still use the section it set.
TEST_F(ConfigStoreTest, ReentrantHandlerDoesNotMoveTheCallersSection) {
  ConfigStore store;
  OpenStore(store);
  Put(store, "站点序号_3", "启用", "假");
  bool clicked = false;
  test::TestEventPump pump([&] {
    if (clicked) return;
    clicked = true;
    store.SetSection(Gb("站点序号_3"));
    store.WriteBool(Gb("启用"), true);
  });
  store.SetSection(Gb("基本配置"));
  store.WriteBool(Gb("同步循环"), true);
  store.WriteText(Gb("循环间隔1"), "5");
  EXPECT_EQ(Show(store.Section()), "基本配置");
  EXPECT_EQ(store.ReadText(Gb("循环间隔1"), ""), "5");
  EXPECT_EQ(Show(FileBytes()), "[站点序号_3]\r\n启用=真\r\n[基本配置]\r\n循环间隔1=5\r\n同步循环=真");
}

// A handler run inside a write that closes the store (or opens it again)
// takes the queue with it: the interrupted write fails instead of reading
// from the emptied queue.
TEST_F(ConfigStoreTest, HandlerThatClosesOrReopensTheStoreFailsTheInterruptedWrite) {
  for (bool reopen : {false, true}) {
    SCOPED_TRACE(reopen ? "reopened" : "closed");
    ConfigStore store;
    OpenStore(store);
    bool handled = false;
    test::TestEventPump pump([&] {
      if (handled) return;
      handled = true;
      store.Close();
      if (reopen) store.Open(GbPath());
    });
    EXPECT_EQ(store.WriteRaw("s", "k", "v"), kConfigFailed);
    EXPECT_EQ(store.ReadRaw("s", "k", "none"), "none");
    EXPECT_EQ(FileBytes(), "");
  }
}

// The file changed behind the store's back: a byte block whose side file (or
// the whole inibin folder) was removed is written again, not taken as there.
TEST_F(ConfigStoreTest, ByteBlockIsWrittenAgainWhenItsSideFileWentAway) {
  ConfigStore store;
  OpenStore(store);
  store.SetSection("s");
  ASSERT_TRUE(store.WriteBytes("b", "tree"));
  for (const char* gone : {"inibin/s-b.ibn", "inibin"}) {
    std::filesystem::remove_all(dir_.OsFile(gone));
    EXPECT_TRUE(store.WriteBytes("b", "tree")) << gone;
    EXPECT_EQ(ReadOsFile(dir_.OsFile("inibin/s-b.ibn")), "tree") << gone;
  }
  // Unchanged bytes on disk are still not rewritten.
  const std::string stamp = FileStamp(dir_.OsFile("inibin/s-b.ibn"));
  EXPECT_TRUE(store.WriteBytes("b", "tree"));
  EXPECT_EQ(FileStamp(dir_.OsFile("inibin/s-b.ibn")), stamp);
}

// A hand-edited file: "[" + name + "]" at a line start names the section even
// with blanks after the bracket, and the header line is kept as written.
TEST_F(ConfigStoreTest, HeaderWithBlanksAfterItsBracketStillNamesTheSection) {
  WriteOsFile(OsPath(), "[a] \r\nk=1\r\n[b]\t\r\nj=2");
  ConfigStore store;
  OpenStore(store);
  EXPECT_EQ(store.ReadRaw("a", "k", "default"), "1");
  EXPECT_EQ(store.ReadRaw("b", "j", "default"), "2");
  EXPECT_EQ(store.WriteRaw("a", "k", "3"), kConfigDone);
  EXPECT_EQ(FileBytes(), "[a] \r\nk=3\r\n[b]\t\r\nj=2");
}

// "\\" separates folders as "/" does: the file, its lock and the side files
// all land in the folder named, not in a file named with a backslash.
TEST_F(ConfigStoreTest, BackslashSeparatesFoldersLikeASlash) {
  std::filesystem::create_directory(dir_.OsFile("sub"));
  ConfigStore store;
  ASSERT_TRUE(store.Open(dir_.Path() + "\\sub\\c.ini"));
  EXPECT_TRUE(test::OsFileExists(dir_.OsFile("sub/c.ini.lock")));
  store.SetSection("s");
  EXPECT_TRUE(store.WriteText("k", "v"));
  EXPECT_TRUE(store.WriteBytes("b", "x"));
  EXPECT_EQ(ReadOsFile(dir_.OsFile("sub/c.ini")), "[s]\r\nk=v");
  EXPECT_EQ(ReadOsFile(dir_.OsFile("sub/inibin/s-b.ibn")), "x");
  EXPECT_FALSE(test::OsFileExists(dir_.Path() + "\\sub\\c.ini"));
}

TEST_F(ConfigStoreTest, WindowEventsAreProcessedDuringAWrite) {
  ConfigStore store;
  ASSERT_TRUE(store.Open(GbPath()));
  QtEventPump programPump;  // the program's event processing
  test::ScopedEventPump installed(programPump);
  int handlerResult = -2;
  QTimer::singleShot(0, [&] { handlerResult = store.WriteRaw("s", "timer", "t"); });
  EXPECT_EQ(store.WriteRaw("s", "click", "c"), kConfigDone);
  EXPECT_EQ(handlerResult, kConfigQueued);
  EXPECT_EQ(FileBytes(), "[s]\r\ntimer=t\r\nclick=c");
}

TEST_F(ConfigStoreTest, SectionThatCannotBeFoundWarnsAndFails) {
  test::ScopedScriptedInteractions ui;
  ConfigStore store;
  OpenStore(store);
  Put(store, "a", "k", "1");
  EXPECT_EQ(store.WriteRaw("bad\r\nname", "k", "1"), kConfigFailed);
  ASSERT_EQ(ui->CountOf("MessageBox"), 1);
  const auto call = ui->CallsOf("MessageBox").front();
  EXPECT_EQ(Show(call.args.at(0)), "配置模块出现意外，可能导致无法正常保存！详情请咨询Tovrik。");
  EXPECT_EQ(Show(call.args.at(1)), "Tovrik：");
  EXPECT_TRUE(call.warning);
  EXPECT_EQ(FileBytes(), "[a]\r\nk=1");
}

// Bad files load as they are: whatever can be read is read, the rest are
// defaults, and writing a key leaves every other byte in place.
TEST_F(ConfigStoreTest, DamagedFilesLoadWithoutLoss) {
  std::mt19937 random(7);
  std::string noise(64 * 1024, '\0');
  for (char& c : noise) c = static_cast<char>(random());
  const std::string good = Gb("[基本配置]\r\n同步循环=真\r\n循环间隔1=0.01\r\n[站点配置]\r\n站点数=2");
  const struct {
    const char* name;
    std::string bytes;
  } files[] = {
      {"random bytes", noise},
      {"random bytes then a section", noise + "\r\n" + good},
      {"truncated inside a character", good.substr(0, good.size() - 3) + good.substr(0, 5)},
      {"truncated inside a header", good.substr(0, 4)},
      {"only line breaks", "\r\n\r\n\r\n"},
      {"NUL bytes", std::string("[a]\0\r\nk=\0v", 10)},
  };
  for (const auto& f : files) {
    SCOPED_TRACE(f.name);
    WriteOsFile(OsPath(), f.bytes);
    ConfigStore store;
    OpenStore(store);
    EXPECT_EQ(store.Contents(), f.bytes);
    store.SetSection(Gb("站点配置"));
    (void)store.ReadNumber(Gb("站点数"), 0);
    store.SetSection(Gb("新节"));
    store.WriteText("k", "v");
    const std::string after = FileBytes();
    ASSERT_GE(after.size(), f.bytes.size());
    EXPECT_EQ(after.substr(0, f.bytes.size()), f.bytes);
    EXPECT_EQ(store.ReadText("k", ""), "v");
  }
}

TEST_F(ConfigStoreTest, TruncatedFileReadsWhatIsThere) {
  WriteOsFile(OsPath(), Gb("[站点配置]\r\n现行项=1\r\n站点数=2"));
  ConfigStore store;
  OpenStore(store);
  store.SetSection(Gb("站点配置"));
  EXPECT_EQ(store.ReadNumber(Gb("站点数"), 0), 2);
  EXPECT_EQ(store.ReadNumber(Gb("现行项"), 0), 1);
  EXPECT_EQ(store.ReadNumber(Gb("缺少"), -1), -1);
}

TEST_F(ConfigStoreTest, UnusableLocationsKeepWritesInMemory) {
  // A "folder" that is a file: nothing can be created below it (also for root).
  WriteOsFile(dir_.OsFile("plain"), "x");
  ConfigStore store;
  EXPECT_FALSE(store.Open(dir_.GbFile("plain/Tovrik·Pressmill.ini")));
  store.SetSection("s");
  EXPECT_FALSE(store.WriteText("k", "v"));
  EXPECT_EQ(store.ReadText("k", ""), "v");
  EXPECT_FALSE(store.WriteBytes("b", "x"));
  EXPECT_EQ(store.ReadBytes("b", "d"), "d");

  // A configuration "file" that is a folder.
  std::filesystem::create_directory(dir_.OsFile("folder.ini"));
  ConfigStore onFolder;
  EXPECT_FALSE(onFolder.Open(dir_.GbFile("folder.ini")));
  EXPECT_EQ(onFolder.Contents(), "");

  // A FIFO in the file's place must not hang the program.
  ASSERT_EQ(::mkfifo(dir_.OsFile("fifo.ini").c_str(), 0644), 0);
  ConfigStore onFifo;
  EXPECT_FALSE(onFifo.Open(dir_.GbFile("fifo.ini")));
}

TEST_F(ConfigStoreTest, SecondInstanceCannotClobberTheFile) {
  ConfigStore first;
  OpenStore(first);
  Put(first, "a", "k", "1");
  EXPECT_TRUE(test::OsFileExists(OsPath() + ".lock"));

  ConfigStore second;
  EXPECT_FALSE(second.Open(GbPath()));
  EXPECT_EQ(second.Contents(), "[a]\r\nk=1");  // it still reads
  EXPECT_EQ(second.WriteRaw("a", "k", "2"), kConfigFailed);
  second.SetSection("a");
  EXPECT_FALSE(second.WriteBytes("b", "x"));
  EXPECT_EQ(FileBytes(), "[a]\r\nk=1");
  EXPECT_FALSE(test::OsFileExists(dir_.OsFile("inibin/a-b.ibn")));

  Put(first, "a", "k", "3");
  EXPECT_EQ(FileBytes(), "[a]\r\nk=3");
  first.Close();
  EXPECT_FALSE(test::OsFileExists(OsPath() + ".lock"));
  ConfigStore third;
  EXPECT_TRUE(third.Open(GbPath()));
}

// Shards of one run read the settings side by side; the window (a writer)
// and they keep each other out, and the last one out removes the lock file.
TEST_F(ConfigStoreTest, ReadOnlyStoresShareTheFileAndKeepWritersOut) {
  {
    ConfigStore writer;
    OpenStore(writer);
    Put(writer, "a", "k", "1");
    ConfigStore reader;
    EXPECT_FALSE(reader.OpenReadOnly(GbPath()));  // a writer holds it
  }
  ConfigStore first, second;
  ASSERT_TRUE(first.OpenReadOnly(GbPath()));
  ASSERT_TRUE(second.OpenReadOnly(GbPath()));
  EXPECT_EQ(second.Contents(), "[a]\r\nk=1");
  EXPECT_FALSE(second.Writable());
  EXPECT_EQ(second.WriteRaw("a", "k", "2"), kConfigFailed);
  EXPECT_EQ(FileBytes(), "[a]\r\nk=1");
  ConfigStore writer;
  EXPECT_FALSE(writer.Open(GbPath()));
  EXPECT_EQ(FileBytes(), "[a]\r\nk=1");

  first.Close();
  EXPECT_TRUE(test::OsFileExists(OsPath() + ".lock"));  // the second still holds it
  EXPECT_FALSE(writer.Open(GbPath()));
  second.Close();
  EXPECT_FALSE(test::OsFileExists(OsPath() + ".lock"));
  EXPECT_TRUE(writer.Open(GbPath()));
  Put(writer, "a", "k", "3");
  EXPECT_EQ(FileBytes(), "[a]\r\nk=3");
}

TEST_F(ConfigStoreTest, ManySectionsRoundTrip) {
  {
    ConfigStore store;
    OpenStore(store);
    ConfigStore::Batch batch(store);
    for (int n = 1; n <= 300; ++n) {
      store.SetSection(Gb("站点序号_") + std::to_string(n));
      store.WriteText(Gb("用户"), Gb("管理员") + std::to_string(n));
      store.WriteNumber(Gb("浏览数1"), n * 1.5);
      store.WriteBool(Gb("启用"), n % 3 == 0);
    }
  }
  ConfigStore store;
  OpenStore(store);
  for (int n : {1, 2, 150, 299, 300}) {
    store.SetSection(Gb("站点序号_") + std::to_string(n));
    EXPECT_EQ(store.ReadText(Gb("用户"), ""), Gb("管理员") + std::to_string(n));
    EXPECT_EQ(store.ReadNumber(Gb("浏览数1"), 0), n * 1.5);
    EXPECT_EQ(store.ReadBool(Gb("启用"), false), n % 3 == 0);
  }
  // Deleting surplus sections one after another (as pruning does).
  for (int n = 300; n > 100; --n) {
    ASSERT_EQ(store.DeleteSection(Gb("站点序号_") + std::to_string(n)), kConfigDone);
  }
  EXPECT_EQ(store.DeleteSection(Gb("站点序号_101")), kConfigNoSection);
  store.SetSection(Gb("站点序号_100"));
  EXPECT_EQ(store.ReadText(Gb("用户"), ""), Gb("管理员100"));
}

// The crash rule: a child saves a whole site list in a loop, each generation
// with different values, and is killed at random moments. The file must then
// load as one complete generation (or the empty start), never as a mix.
void SaveGenerationsForever(const Text& path) {
  ConfigStore store;
  if (!store.Open(path)) _exit(3);
  for (int generation = 1;; ++generation) {
    ConfigStore::Batch batch(store);
    const std::string g = std::to_string(generation);
    store.SetSection(Gb("站点配置"));
    store.WriteNumber(Gb("站点数"), generation);
    for (int n = 1; n <= 60; ++n) {
      store.SetSection(Gb("站点序号_") + std::to_string(n));
      // Lengths change with the generation, so values shift in the file.
      store.WriteText(Gb("域名"), "www.site" + std::to_string(n) + ".cn/" + std::string(generation % 17, 'x') + g);
      store.WriteText(Gb("用户"), Gb("编辑") + g);
      store.WriteNumber(Gb("浏览数1"), generation);
    }
  }
}

::testing::AssertionResult IsOneGeneration(const std::string& path) {
  ConfigStore store;
  if (!store.Open(path)) return ::testing::AssertionFailure() << "cannot open after the kill";
  store.SetSection(Gb("站点配置"));
  const int generation = static_cast<int>(store.ReadNumber(Gb("站点数"), 0));
  if (generation == 0) {
    if (store.Contents().empty()) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "no generation but " << store.Contents().size() << " bytes";
  }
  const std::string g = std::to_string(generation);
  for (int n = 1; n <= 60; ++n) {
    store.SetSection(Gb("站点序号_") + std::to_string(n));
    if (store.ReadText(Gb("域名"), "") !=
            "www.site" + std::to_string(n) + ".cn/" + std::string(generation % 17, 'x') + g ||
        store.ReadText(Gb("用户"), "") != Gb("编辑") + g || store.ReadNumber(Gb("浏览数1"), 0) != generation) {
      return ::testing::AssertionFailure() << "site " << n << " is not of generation " << g;
    }
  }
  return ::testing::AssertionSuccess() << "generation " << g;
}

TEST_F(ConfigStoreTest, KilledWhileSavingLeavesAWholeState) {
  std::mt19937 random(std::random_device{}());
  int generationsSeen = 0;
  for (int round = 0; round < 8; ++round) {
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) SaveGenerationsForever(GbPath());
    ::usleep(5000 + random() % 40000);
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the child ended by itself: " << status;
    ASSERT_TRUE(IsOneGeneration(GbPath()));
    ConfigStore reader;
    ASSERT_TRUE(reader.Open(GbPath()));
    reader.SetSection(Gb("站点配置"));
    generationsSeen += reader.ReadNumber(Gb("站点数"), 0) > 0;
  }
  EXPECT_GT(generationsSeen, 0);  // the kills did land after real saves
  // No temporary files survive the next Open.
  for (const auto& entry : std::filesystem::directory_iterator(dir_.Path())) {
    EXPECT_EQ(entry.path().filename().string().find(".tmp-"), std::string::npos) << entry.path();
  }
}

}  // namespace
}  // namespace pm
