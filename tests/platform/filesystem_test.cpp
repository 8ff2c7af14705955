#include "platform/filesystem.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <algorithm>
#include <thread>
#include <chrono>
#include <atomic>
#include <map>

#include "platform/charset.h"

namespace pm {
namespace {

const Text kTrailA = "\x81\x41";          // 丄, trail 'A'
const Text kTrailBackslash = "\x81\x5C";  // 乗, trail '\\'

class FileSystem : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    root_ = Utf8ToGb(dir_.path().toStdString());
  }
  Text At(const Text& name) const { return fs::JoinPath(root_, name); }
  std::string Native(const Text& name) const { return fs::NativePath(At(name)); }
  static TextList Sorted(TextList names) {
    std::sort(names.begin(), names.end());
    return names;
  }

  QTemporaryDir dir_;
  Text root_;
};

TEST_F(FileSystem, WriteReadSizeDeleteWithChineseNames) {
  const Text path = At(Gb("文章一.txt"));
  const std::string bytes("a\0b\r\n\xD6\xD0", 7);
  ASSERT_TRUE(fs::WriteFile(path, bytes));
  EXPECT_TRUE(fs::Exists(path));
  EXPECT_FALSE(fs::IsDirectory(path));
  EXPECT_EQ(fs::FileSize(path), 7);
  std::string read = "stale";
  ASSERT_TRUE(fs::ReadFile(path, read));
  EXPECT_EQ(read, bytes);
  // On disk the name is UTF-8.
  EXPECT_EQ(::access(Native(Gb("文章一.txt")).c_str(), F_OK), 0);
  EXPECT_EQ(Native(Gb("文章一.txt")), dir_.path().toStdString() + "/\xE6\x96\x87\xE7\xAB\xA0\xE4\xB8\x80.txt");

  ASSERT_TRUE(fs::WriteFile(path, ""));
  ASSERT_TRUE(fs::ReadFile(path, read));
  EXPECT_EQ(read, "");
  EXPECT_TRUE(fs::DeleteFile(path));
  EXPECT_FALSE(fs::Exists(path));
  EXPECT_FALSE(fs::DeleteFile(path));
  EXPECT_FALSE(fs::ReadFile(path, read));
  EXPECT_EQ(read, "");
  EXPECT_EQ(fs::FileSize(path), -1);
}

TEST_F(FileSystem, PathsThatWouldNameAnotherFileAreRefused) {
  EXPECT_EQ(fs::NativePath(""), "");
  EXPECT_EQ(fs::NativePath(Text("a\0b", 3)), "");  // NUL would cut the name
  EXPECT_EQ(fs::NativePath("a\xFF"), "");          // not GB18030
  EXPECT_EQ(fs::NativePath("a\x81"), "");          // lead byte alone
  EXPECT_EQ(fs::FromNativePath("a\xFF"), "");
  EXPECT_EQ(fs::FromNativePath("\xE4\xB8\xAD"), Gb("中"));
  EXPECT_FALSE(fs::WriteFile(At("a\xFF"), "x"));
  EXPECT_FALSE(fs::WriteFile(At(Text("a\0b", 3)), "x"));
  EXPECT_TRUE(fs::ListFiles(root_).empty());
}

TEST_F(FileSystem, ListFilesTakesOnlyRegularFilesDirectlyInTheFolder) {
  for (const Text& name : {Text("a.txt"), Gb("中文.TXT"), Text(".hidden"), Text("noext")})
    ASSERT_TRUE(fs::WriteFile(At(name), "x"));
  ASSERT_TRUE(fs::MakeDirs(At("sub.txt")));
  ASSERT_TRUE(fs::WriteFile(At("sub.txt/inner.txt"), "x"));
  ASSERT_EQ(::symlink(Native("a.txt").c_str(), Native("link.txt").c_str()), 0);
  ASSERT_EQ(::symlink("/nonexistent", Native("dangling.txt").c_str()), 0);
  // Names on disk that are not UTF-8: GBK bytes (中文.txt as Windows names
  // it) and bytes that are no GB18030 either.
  const std::string gbkName = "\xD6\xD0\xCE\xC4.txt", badName = "bad\xFF.txt";
  for (const std::string& name : {gbkName, badName}) {
    int fd = ::open((dir_.path().toStdString() + "/" + name).c_str(), O_CREAT | O_WRONLY, 0644);
    ASSERT_GE(fd, 0);
    ::close(fd);
  }
  struct RemoveAtEnd {  // the temporary folder's own clean-up cannot name them
    std::string folder;
    ~RemoveAtEnd() {
      for (const char* name : {"/\xD6\xD0\xCE\xC4.txt", "/bad\xFF.txt"}) ::unlink((folder + name).c_str());
    }
  } removeAtEnd{dir_.path().toStdString()};

  // ListFiles: the names this program makes, which lead back to their files.
  EXPECT_EQ(Sorted(fs::ListFiles(root_)), Sorted({".hidden", "a.txt", "link.txt", "noext", Gb("中文.TXT")}));
  EXPECT_EQ(Sorted(fs::ListFiles(root_ + "/")), Sorted(fs::ListFiles(root_)));
  EXPECT_TRUE(fs::ListFiles(At("missing")).empty());
  EXPECT_TRUE(fs::ListFiles(At("a.txt")).empty());
  EXPECT_TRUE(fs::ListFiles("").empty());

  // ListFolder: every file, each with the bytes that reach it.
  std::map<Text, fs::FolderEntry> listed;
  for (const fs::FolderEntry& entry : fs::ListFolder(root_ + "/")) listed[entry.name] = entry;
  ASSERT_EQ(listed.size(), 7u);
  const std::string folder = dir_.path().toStdString() + "/";
  const Text damaged = "bad" + Gb("\uFFFD") + ".txt";
  struct Expected {
    Text name;
    std::string native;
    fs::NameDecoding decoding;
  } expected[] = {
      {"a.txt", folder + "a.txt", fs::NameDecoding::Utf8},
      {Gb("中文.TXT"), folder + "\xE4\xB8\xAD\xE6\x96\x87.TXT", fs::NameDecoding::Utf8},
      {Gb("中文.txt"), folder + gbkName, fs::NameDecoding::Gb18030},
      {damaged, folder + badName, fs::NameDecoding::Damaged},
  };
  for (const Expected& e : expected) {
    ASSERT_EQ(listed.count(e.name), 1u) << GbToUtf8(e.name);
    EXPECT_EQ(listed[e.name].nativePath, e.native) << GbToUtf8(e.name);
    EXPECT_EQ(listed[e.name].decoding, e.decoding) << GbToUtf8(e.name);
    EXPECT_TRUE(fs::NativeExists(e.native));
  }
  // The GBK name read as text is the UTF-8 name of another file, which is not there.
  EXPECT_FALSE(fs::Exists(At(Gb("中文.txt"))));
  std::string bytes = "stale";
  EXPECT_EQ(fs::ReadNativeFileStatus(folder + gbkName, bytes), fs::ReadStatus::Ok);
  EXPECT_EQ(bytes, "");
  EXPECT_TRUE(fs::DeleteNativeFile(folder + badName));
  EXPECT_FALSE(fs::NativeExists(folder + badName));
  EXPECT_EQ(fs::ReadNativeFileStatus(folder + badName, bytes), fs::ReadStatus::Missing);
  EXPECT_TRUE(fs::ListFolder(At("missing")).empty());
}

TEST(FileSystemWildcard, FindFirstRules) {
  struct Case {
    Text wildcard, name;
    bool matches;
  } cases[] = {
      {"*.*", "noext", true},
      {"*", "noext", true},
      {"*.*", "", true},
      {"*.txt", "A.TXT", true},
      {"*.txt", "a.txt.bak", false},
      {"*.txt", "txt", false},
      {"a?.txt", "ab.txt", true},
      {"a?.txt", "a.txt", false},
      {"a?.txt", "abc.txt", false},
      {"a*b*c", "aXXbYYc", true},
      {"a*b*c", "aXXcYYb", false},
      {"**", "x", true},
      {"", "", true},
      {"", "a", false},
      {"*.htm", "a.html", false},
      {Gb("文*.txt"), Gb("文章.txt"), true},
      {Gb("中?"), Gb("中文"), true},  // '?' is one character, not one byte
      {"?", kTrailA, true},
      {"*a*", kTrailA, false},  // a trail byte is no letter
      {"*\\*", "x" + kTrailBackslash, false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(fs::WildcardMatches(c.wildcard, c.name), c.matches) << c.wildcard << " / " << c.name;
}

TEST_F(FileSystem, AtomicWriteReplacesWholeAndKeepsPermissions) {
  const Text path = At("Tovrik.ini");
  ASSERT_TRUE(fs::WriteFileAtomic(path, "first"));
  ASSERT_EQ(::chmod(Native("Tovrik.ini").c_str(), 0640), 0);
  ASSERT_TRUE(fs::WriteFileAtomic(path, "second, longer"));
  std::string read;
  ASSERT_TRUE(fs::ReadFile(path, read));
  EXPECT_EQ(read, "second, longer");
  struct stat st;
  ASSERT_EQ(::stat(Native("Tovrik.ini").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  EXPECT_EQ(fs::ListFiles(root_), TextList{"Tovrik.ini"});  // no temporary file left

  EXPECT_FALSE(fs::WriteFileAtomic(At("missing/x.ini"), "x"));
  ASSERT_TRUE(fs::MakeDirs(At("folder")));
  EXPECT_FALSE(fs::WriteFileAtomic(At("folder"), "x"));
  EXPECT_TRUE(fs::IsDirectory(At("folder")));
  EXPECT_EQ(fs::ListFiles(root_), TextList{"Tovrik.ini"});
  EXPECT_TRUE(fs::ListFiles(At("folder")).empty());
}

TEST_F(FileSystem, AppendsCreateThenAddAtTheEnd) {
  for (bool durable : {false, true}) {
    const Text path = At(durable ? "记录.txt" : "notes.txt");
    auto append = [&](std::string_view bytes) {
      return durable ? fs::AppendFileThenFlush(path, bytes) : fs::AppendFile(path, bytes);
    };
    ASSERT_TRUE(append("one\r\n"));
    ASSERT_TRUE(append("two\r\n"));
    std::string read;
    ASSERT_TRUE(fs::ReadFile(path, read));
    EXPECT_EQ(read, "one\r\ntwo\r\n");
    ASSERT_TRUE(fs::MakeDirs(At("folder")));
    EXPECT_FALSE(durable ? fs::AppendFileThenFlush(At("folder"), "x") : fs::AppendFile(At("folder"), "x"));
  }
  EXPECT_FALSE(fs::AppendFile(At("missing/x.txt"), "x"));
  EXPECT_FALSE(fs::AppendFileThenFlush(At("missing/x.txt"), "x"));
  // A file gone before its flush costs the flush only: nothing waits for ever.
  ASSERT_TRUE(fs::AppendFileThenFlush(At("gone.txt"), "x"));
  ASSERT_TRUE(fs::DeleteFile(At("gone.txt")));
  fs::WaitForFlushes();
}

TEST_F(FileSystem, SpecialAndHugeFilesAreNotRead) {
  std::string read = "stale";
  EXPECT_FALSE(fs::ReadFile(root_, read));
  EXPECT_EQ(read, "");
  // A FIFO without a writer must neither block nor read.
  ASSERT_EQ(::mkfifo(Native("pipe").c_str(), 0644), 0);
  EXPECT_FALSE(fs::ReadFile(At("pipe"), read));
  EXPECT_EQ(fs::FileSize(At("pipe")), -1);
  // A sparse file above the limit costs no disk space.
  int fd = ::open(Native("huge.bin").c_str(), O_CREAT | O_WRONLY, 0644);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::ftruncate(fd, fs::kMaxReadBytes + 1), 0);
  ::close(fd);
  EXPECT_EQ(fs::FileSize(At("huge.bin")), fs::kMaxReadBytes + 1);
  EXPECT_FALSE(fs::ReadFile(At("huge.bin"), read));
  EXPECT_EQ(read, "");
}

TEST_F(FileSystem, FoldersAndFailuresEvenRootCannotAvoid) {
  ASSERT_TRUE(fs::MakeDirs(At(Gb("日志/二级/三级"))));
  EXPECT_TRUE(fs::IsDirectory(At(Gb("日志/二级/三级"))));
  EXPECT_TRUE(fs::MakeDirs(At(Gb("日志"))));  // already there
  ASSERT_TRUE(fs::WriteFile(At("file"), "x"));
  // Below a regular file nothing can be created, whoever asks.
  EXPECT_FALSE(fs::MakeDirs(At("file/sub")));
  EXPECT_FALSE(fs::WriteFile(At("file/x"), "x"));
  EXPECT_FALSE(fs::WriteFileAtomic(At("file/x"), "x"));
  EXPECT_FALSE(fs::DeleteFile(At(Gb("日志"))));  // folders are not deleted as files
  EXPECT_TRUE(fs::IsDirectory(At(Gb("日志"))));
}

TEST_F(FileSystem, FolderWithoutPermission) {
  if (::geteuid() == 0) GTEST_SKIP() << "root ignores permission bits";
  ASSERT_TRUE(fs::MakeDirs(At("locked")));
  ASSERT_TRUE(fs::WriteFile(At("locked/a.txt"), "x"));
  ASSERT_EQ(::chmod(Native("locked").c_str(), 0), 0);
  std::string read;
  EXPECT_TRUE(fs::ListFiles(At("locked")).empty());
  EXPECT_FALSE(fs::ReadFile(At("locked/a.txt"), read));
  EXPECT_FALSE(fs::WriteFileAtomic(At("locked/a.txt"), "y"));
  ::chmod(Native("locked").c_str(), 0755);
}

// A second holder of the lock (here another object, as another process
// would be) waits until the first lets it go, or, asking, is told at once.
TEST_F(FileSystem, ExclusiveFileLockMakesTheNextHolderWait) {
  const Text path = At(Gb("锁.lock"));
  std::atomic<bool> second{false};
  std::thread other;
  {
    fs::ExclusiveFileLock first(path);
    ASSERT_TRUE(first.Lock());
    EXPECT_FALSE(fs::ExclusiveFileLock(path).TryLock());
    other = std::thread([&] {
      fs::ExclusiveFileLock next(path);
      second = next.Lock();
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(second.load());
  }
  other.join();
  EXPECT_TRUE(second.load());
  EXPECT_TRUE(fs::ExclusiveFileLock(path).TryLock());
  EXPECT_FALSE(fs::ExclusiveFileLock(At(Gb("无此目录/锁.lock"))).Lock());
}

// One writer or many readers, never waiting; the file goes with the writer
// or the last reader, and whoever comes next takes it again.
TEST_F(FileSystem, LockFileLetsOneWriterOrManyReadersAndGoesWithTheLast) {
  using Mode = fs::LockFile::Mode;
  const std::string path = Native(Gb("设置.ini.lock"));
  auto exists = [&] { return ::access(path.c_str(), F_OK) == 0; };
  {
    fs::LockFile writer;
    ASSERT_TRUE(writer.TryTake(path, Mode::Exclusive));
    for (const Mode mode : {Mode::Exclusive, Mode::Shared}) {
      fs::LockFile other;
      EXPECT_FALSE(other.TryTake(path, mode));
      EXPECT_TRUE(other.heldElsewhere());
      EXPECT_FALSE(other.held());
    }
    EXPECT_TRUE(exists());
  }
  EXPECT_FALSE(exists());

  fs::LockFile first, second, writer;
  ASSERT_TRUE(first.TryTake(path, Mode::Shared));
  ASSERT_TRUE(second.TryTake(path, Mode::Shared));
  EXPECT_FALSE(writer.TryTake(path, Mode::Exclusive));
  EXPECT_TRUE(writer.heldElsewhere());
  first.Release();
  EXPECT_TRUE(exists());  // the other reader still holds it
  EXPECT_FALSE(writer.TryTake(path, Mode::Exclusive));
  second.Release();
  EXPECT_FALSE(exists());
  EXPECT_TRUE(writer.TryTake(path, Mode::Exclusive));
  writer.Release();

  // A folder that is not there: no lock, and why, but nobody else holds it.
  fs::LockFile nowhere;
  EXPECT_FALSE(nowhere.TryTake(Native(Gb("无此目录/设置.ini.lock")), Mode::Exclusive));
  EXPECT_FALSE(nowhere.heldElsewhere());
  EXPECT_EQ(nowhere.error(), ENOENT);
}

// In a folder everyone writes to, what another user put under the lock's
// name is not taken for the lock: a link is not followed (its target is
// neither made nor opened), a pipe does not hold the open, a folder is no
// lock. A lock file it makes is readable by everyone, whatever the umask,
// so another user's copy can open it and lock it.
TEST_F(FileSystem, ExclusiveFileLockTakesOnlyARegularFileOfItsOwnName) {
  ASSERT_EQ(::chmod(dir_.path().toStdString().c_str(), 01777), 0);
  EXPECT_TRUE(fs::IsSharedLockFolder(root_));
  ASSERT_EQ(::symlink(Native("target").c_str(), Native("link.lock").c_str()), 0);
  ASSERT_EQ(::mkfifo(Native("pipe.lock").c_str(), 0666), 0);
  ASSERT_TRUE(fs::MakeDirs(At("folder.lock")));
  for (const char* name : {"link.lock", "pipe.lock", "folder.lock"}) {
    SCOPED_TRACE(name);
    fs::ExclusiveFileLock lock(At(name));
    EXPECT_FALSE(lock.opened());
    EXPECT_FALSE(lock.TryLock());
  }
  EXPECT_FALSE(fs::Exists(At("target")));

  const mode_t umaskBefore = ::umask(077);
  {
    fs::ExclusiveFileLock made(At("made.lock"));
    EXPECT_TRUE(made.TryLock());
  }
  ::umask(umaskBefore);
  struct stat st;
  ASSERT_EQ(::stat(Native("made.lock").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0444u);
  EXPECT_TRUE(fs::ExclusiveFileLock(At("made.lock")).TryLock());  // opened again, as it is
}

// Another user's copy of the program (a child process under the user
// "nobody") opens the lock file this one made and locks it only once this
// one let it go. Needs root, to be another user.
TEST_F(FileSystem, ExclusiveFileLockInASharedFolderKeepsOutOtherUsers) {
  if (::geteuid() != 0) GTEST_SKIP() << "only root can act as another user";
  // Under /tmp itself, which every user can reach (a test's own temporary
  // folder may lie in a private one).
  char folder[] = "/tmp/pm-lock-XXXXXX";
  ASSERT_NE(::mkdtemp(folder), nullptr);
  ASSERT_EQ(::chmod(folder, 01777), 0);
  const std::string native = std::string(folder) + "/shared.lock";
  auto otherUserLocks = [&] {
    const pid_t child = ::fork();
    if (child == 0) {
      // Only system calls here: what another copy of the program does.
      if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(3);
      const int fd = ::open(native.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
      if (fd < 0) ::_exit(2);
      ::_exit(::flock(fd, LOCK_EX | LOCK_NB) == 0 ? 0 : 1);
    }
    int status = -1;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  };
  {
    fs::ExclusiveFileLock mine(fs::FromNativePath(native));
    ASSERT_TRUE(mine.TryLock());
    EXPECT_EQ(otherUserLocks(), 1);  // opened, but held by this one
  }
  EXPECT_EQ(otherUserLocks(), 0);
  ::unlink(native.c_str());
  ::rmdir(folder);
}

TEST(FileSystemPaths, SharedLockFolderIsStickyAndWritableByAll) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const Text path = Utf8ToGb(dir.path().toStdString());
  const struct {
    mode_t mode;
    bool shared;
  } cases[] = {{01777, true}, {0777, false}, {01775, false}, {0700, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mode);
    ASSERT_EQ(::chmod(dir.path().toStdString().c_str(), c.mode), 0);
    EXPECT_EQ(fs::IsSharedLockFolder(path), c.shared);
  }
  ::chmod(dir.path().toStdString().c_str(), 0700);
  const std::string link = dir.path().toStdString() + "-link";
  ASSERT_EQ(::symlink("/tmp", link.c_str()), 0);
  EXPECT_FALSE(fs::IsSharedLockFolder(Utf8ToGb(link)));  // a link to one is none
  ::unlink(link.c_str());
  EXPECT_TRUE(fs::IsSharedLockFolder("/tmp"));
}

TEST(FileSystemPaths, FileNameOfFolderOfAndJoinPath) {
  struct Split {
    Text path, folder, name;
  } splits[] = {
      {"/a/b.txt", "/a", "b.txt"},
      {"C:\\dir\\b.txt", "C:\\dir", "b.txt"},
      {"a/b\\c", "a/b", "c"},
      {"plain", "", "plain"},
      {"dir/", "dir", ""},
      {"/top", "/", "top"},
      {"a//b", "a/", "b"},
      {"", "", ""},
      {"d/" + kTrailBackslash, "d", kTrailBackslash},  // the trail byte is no separator
      {kTrailBackslash + "/x", kTrailBackslash, "x"},
  };
  for (const auto& s : splits) {
    EXPECT_EQ(fs::FileNameOf(s.path), s.name) << s.path;
    EXPECT_EQ(fs::FolderOf(s.path), s.folder) << s.path;
  }

  struct Join {
    Text dir, name, path;
  } joins[] = {
      {"/a", "b", "/a/b"},
      {"/a/", "b", "/a/b"},
      {"a\\", "b", "a\\b"},
      {"", "b", "b"},
      {"d" + kTrailBackslash, "b", "d" + kTrailBackslash + "/b"},
  };
  for (const auto& j : joins) EXPECT_EQ(fs::JoinPath(j.dir, j.name), j.path) << j.dir;
}

}  // namespace
}  // namespace pm
