#include "platform/filesystem.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <mutex>
#include <new>
#include <thread>
#include <vector>

#include "platform/charset.h"
#include "platform/gbtext.h"

namespace pm::fs {
namespace {

inline bool IsSeparatorChar(std::string_view text, std::size_t pos, std::size_t len) {
  return len == 1 && (text[pos] == '/' || text[pos] == '\\');
}

inline char LowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; }

std::vector<std::string_view> Characters(std::string_view text) {
  std::vector<std::string_view> chars;
  for (std::size_t i = 0; i < text.size();) {
    std::size_t len = CharLength(text, i);
    chars.push_back(text.substr(i, len));
    i += len;
  }
  return chars;
}

bool SameChar(std::string_view a, std::string_view b) {
  if (a.size() == 1 && b.size() == 1) return LowerAscii(a[0]) == LowerAscii(b[0]);
  return a == b;
}

bool WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

// The folder part of a native path: "." for a bare name, "/" at the root.
std::string NativeFolderOf(const std::string& native) {
  const std::size_t slash = native.rfind('/');
  return slash == std::string::npos ? "." : (slash == 0 ? "/" : native.substr(0, slash));
}

// Makes the folder's entries (a new or renamed file) durable; a failure is
// left alone, the file itself is complete.
void SyncFolder(const std::string& folder) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

// Appends in one write to the file at `native`, created when missing.
bool AppendNative(const std::string& native, std::string_view bytes) {
  const int fd = ::open(native.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0666);
  if (fd < 0) return false;
  bool ok = WriteAll(fd, bytes);
  if (::close(fd) != 0) ok = false;
  return ok;
}

// Flushes files to disk on a thread of its own, so the caller does not wait
// for the disk. Appends that follow one another within kGather share one
// flush per file: a flush slows the other file work of the moment, and a run
// appends to its records every millisecond or so. Made on first use and
// never destroyed, as appends may still come while statics are torn down.
class Flusher {
 public:
  static Flusher& Instance() {
    static Flusher* flusher = new Flusher();
    return *flusher;
  }

  void Ask(std::string native, bool newFile) {
    bool wasEmpty = false;
    {
      std::lock_guard lock(mutex_);
      wasEmpty = queue_.empty();
      bool queued = false;
      for (Entry& entry : queue_) {
        if (entry.path != native) continue;
        entry.newFile = entry.newFile || newFile;
        queued = true;
        break;
      }
      if (!queued) queue_.push_back(Entry{std::move(native), newFile});
    }
    // With a flush already queued the thread is gathering and takes this one
    // along: a wake-up per append would only cost both sides.
    if (wasEmpty) work_.notify_one();
  }

  // Until no flush waits and none is under way; what waits goes at once.
  void WaitUntilIdle() {
    std::unique_lock lock(mutex_);
    hurry_ = true;
    work_.notify_one();
    idle_.wait(lock, [this] { return queue_.empty() && !busy_; });
  }

 private:
  static constexpr auto kGather = std::chrono::milliseconds(20);

  struct Entry {
    std::string path;
    bool newFile = false;  // its folder entry must reach the disk too
  };

  Flusher() {
    std::thread([this] { Loop(); }).detach();
  }

  [[noreturn]] void Loop() {
    for (;;) {
      std::deque<Entry> batch;
      {
        std::unique_lock lock(mutex_);
        work_.wait(lock, [this] { return !queue_.empty(); });
        work_.wait_for(lock, kGather, [this] { return hurry_; });
        batch.swap(queue_);
        busy_ = true;
      }
      for (const Entry& entry : batch) Flush(entry);
      {
        std::lock_guard lock(mutex_);
        busy_ = false;
        if (queue_.empty()) hurry_ = false;
      }
      idle_.notify_all();
    }
  }

  // The file's size is part of what fdatasync makes durable.
  static void Flush(const Entry& entry) {
    const int fd = ::open(entry.path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return;
    ::fdatasync(fd);
    ::close(fd);
    if (entry.newFile) SyncFolder(NativeFolderOf(entry.path));
  }

  std::mutex mutex_;
  std::condition_variable work_, idle_;
  std::deque<Entry> queue_;
  bool busy_ = false;
  bool hurry_ = false;  // someone waits for the flushes
};

bool StatOf(const Text& path, struct stat& st) {
  std::string native = NativePath(path);
  return !native.empty() && ::stat(native.c_str(), &st) == 0;
}

// Regular file in the folder open as `dirFd` (symbolic links followed).
bool IsRegularEntry(int dirFd, const dirent* entry) {
  if (entry->d_type == DT_REG) return true;
  if (entry->d_type != DT_UNKNOWN && entry->d_type != DT_LNK) return false;
  struct stat st;
  return ::fstatat(dirFd, entry->d_name, &st, 0) == 0 && S_ISREG(st.st_mode);
}

// The text of a name on disk that is not UTF-8, read as GB18030.
Text DecodeForeignName(std::string_view raw, NameDecoding& decoding) {
  // Through UTF-8, so that what is not GB18030 becomes U+FFFD rather than
  // passing through as stray bytes.
  Text name = Utf8ToGb(ConvertCharset(raw, Charset::Gb18030, Charset::Utf8));
  decoding = name == raw ? NameDecoding::Gb18030 : NameDecoding::Damaged;
  return name;
}

}  // namespace

std::vector<FolderEntry> ListFolder(const Text& dir) {
  std::vector<FolderEntry> entries;
  std::string native = NativePath(dir);
  if (native.empty()) return entries;
  DIR* d = ::opendir(native.c_str());
  if (d == nullptr) return entries;
  if (native.back() != '/') native += '/';
  while (const dirent* entry = ::readdir(d)) {
    std::string_view raw(entry->d_name);
    if (raw == "." || raw == ".." || !IsRegularEntry(::dirfd(d), entry)) continue;
    FolderEntry file;
    file.nativePath = native + std::string(raw);
    if (IsValidUtf8(raw)) {
      file.name = Utf8ToGb(raw);
    } else {
      file.name = DecodeForeignName(raw, file.decoding);
    }
    entries.push_back(std::move(file));
  }
  ::closedir(d);
  return entries;
}

std::string NativePath(const Text& path) {
  // A NUL would cut the name short, and bytes that are not GB18030 would
  // come back as replacement characters: either way another file.
  if (path.empty() || path.find('\0') != Text::npos) return std::string();
  std::string native = GbToUtf8(path);
  if (Utf8ToGb(native) != path) return std::string();
  return native;
}

Text FromNativePath(std::string_view native) {
  if (!IsValidUtf8(native)) return Text();
  return Utf8ToGb(native);
}

TextList ListFiles(const Text& dir) {
  TextList names;
  for (FolderEntry& entry : ListFolder(dir))
    if (entry.decoding == NameDecoding::Utf8) names.push_back(std::move(entry.name));
  return names;
}

bool WildcardMatches(const Text& wildcard, const Text& name) {
  if (wildcard == "*.*" || wildcard == "*") return true;
  const auto pat = Characters(wildcard);
  const auto str = Characters(name);
  // Greedy match that backtracks only to the last star: O(n*m) at worst.
  std::size_t p = 0, s = 0, starP = std::string_view::npos, starS = 0;
  while (s < str.size()) {
    if (p < pat.size() && pat[p] == "*") {
      starP = p++;
      starS = s;
    } else if (p < pat.size() && (pat[p] == "?" || SameChar(pat[p], str[s]))) {
      ++p;
      ++s;
    } else if (starP != std::string_view::npos) {
      p = starP + 1;
      s = ++starS;
    } else {
      return false;
    }
  }
  while (p < pat.size() && pat[p] == "*") ++p;
  return p == pat.size();
}

bool ReadFile(const Text& path, std::string& bytes) { return ReadFileStatus(path, bytes) == ReadStatus::Ok; }

ReadStatus ReadFileStatus(const Text& path, std::string& bytes) {
  bytes.clear();
  const std::string native = NativePath(path);
  if (native.empty()) return ReadStatus::Failed;
  return ReadNativeFileStatus(native, bytes);
}

ReadStatus ReadNativeFileStatus(const std::string& native, std::string& bytes) {
  bytes.clear();
  if (native.empty() || native.find('\0') != std::string::npos) return ReadStatus::Failed;
  // Non-blocking so that opening a FIFO does not wait for a writer.
  int fd = ::open(native.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return errno == ENOENT ? ReadStatus::Missing : ReadStatus::Failed;
  bool ok = false;
  struct stat st;
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size <= kMaxReadBytes) {
    try {
      std::string buffer;
      buffer.reserve(static_cast<std::size_t>(st.st_size));
      char chunk[65536];
      for (;;) {
        ssize_t n = ::read(fd, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) break;
        if (n == 0) {
          ok = true;
          break;
        }
        // The file may grow while it is read.
        if (buffer.size() + static_cast<std::size_t>(n) > static_cast<std::size_t>(kMaxReadBytes)) break;
        buffer.append(chunk, static_cast<std::size_t>(n));
      }
      if (ok) bytes.swap(buffer);
    } catch (const std::bad_alloc&) {
      ok = false;
    }
  }
  ::close(fd);
  return ok ? ReadStatus::Ok : ReadStatus::Failed;
}

bool WriteFile(const Text& path, std::string_view bytes) {
  std::string native = NativePath(path);
  if (native.empty()) return false;
  int fd = ::open(native.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) return false;
  bool ok = WriteAll(fd, bytes);
  if (::close(fd) != 0) ok = false;
  return ok;
}

bool WriteFileAtomic(const Text& path, std::string_view bytes) {
  std::string native = NativePath(path);
  if (native.empty() || native.back() == '/') return false;
  const std::string folder = NativeFolderOf(native);
  std::string base = native.substr(native.rfind('/') + 1);

  struct stat old;
  bool hadFile = ::stat(native.c_str(), &old) == 0;
  if (hadFile && !S_ISREG(old.st_mode)) return false;

  // O_EXCL with a fresh name instead of mkstemp, so that a new file gets the
  // usual 0666-minus-umask bits rather than 0600.
  static std::atomic<unsigned> counter{0};
  std::string temp;
  int fd = -1;
  for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
    temp = folder + "/." + base + ".tmp" + std::to_string(::getpid()) + "-" + std::to_string(counter++);
    fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0 && errno != EEXIST) return false;
  }
  if (fd < 0) return false;
  bool ok = true;
  if (hadFile && ::fchmod(fd, old.st_mode & 07777) != 0) ok = false;
  ok = ok && WriteAll(fd, bytes) && ::fsync(fd) == 0;
  if (::close(fd) != 0) ok = false;
  ok = ok && ::rename(temp.c_str(), native.c_str()) == 0;
  if (!ok) {
    ::unlink(temp.c_str());
    return false;
  }
  // Make the rename itself durable.
  SyncFolder(folder);
  return true;
}

bool AppendFileThenFlush(const Text& path, std::string_view bytes) {
  std::string native = NativePath(path);
  if (native.empty() || native.back() == '/') return false;
  struct stat st;
  const bool existed = ::stat(native.c_str(), &st) == 0;
  if (existed && !S_ISREG(st.st_mode)) return false;
  if (!AppendNative(native, bytes)) return false;
  Flusher::Instance().Ask(std::move(native), !existed);
  return true;
}

void WaitForFlushes() { Flusher::Instance().WaitUntilIdle(); }

bool AppendFile(const Text& path, std::string_view bytes) {
  std::string native = NativePath(path);
  if (native.empty() || native.back() == '/') return false;
  return AppendNative(native, bytes);
}

Text WriteTempBeside(const Text& path, std::string_view bytes, unsigned newFileMode) {
  const std::string temp = WriteNativeTempBeside(NativePath(path), bytes, newFileMode);
  return temp.empty() ? Text() : FromNativePath(temp);
}

std::string WriteNativeTempBeside(const std::string& native, std::string_view bytes, unsigned newFileMode) {
  if (native.empty() || native.back() == '/') return std::string();
  std::string temp = NativeFolderOf(native) + "/." + native.substr(native.rfind('/') + 1) + ".tmpXXXXXX";
  int fd = ::mkostemp(temp.data(), O_CLOEXEC);
  if (fd < 0) return std::string();
  struct stat st {};
  mode_t mode = ::stat(native.c_str(), &st) == 0 ? (st.st_mode & 07777) : static_cast<mode_t>(newFileMode);
  bool ok = ::fchmod(fd, mode) == 0 && WriteAll(fd, bytes);
  ok = ::close(fd) == 0 && ok;
  if (!ok) {
    const int error = errno;
    ::unlink(temp.c_str());
    errno = error;
    return std::string();
  }
  return temp;
}

bool RenameFile(const Text& from, const Text& to) {
  std::string a = NativePath(from), b = NativePath(to);
  return !a.empty() && !b.empty() && ::rename(a.c_str(), b.c_str()) == 0;
}

bool DeleteFile(const Text& path) { return DeleteNativeFile(NativePath(path)); }

bool DeleteNativeFile(const std::string& native) {
  return !native.empty() && native.find('\0') == std::string::npos && ::unlink(native.c_str()) == 0;
}

bool Exists(const Text& path) {
  struct stat st;
  return StatOf(path, st);
}

bool NativeExists(const std::string& native) {
  struct stat st;
  return !native.empty() && native.find('\0') == std::string::npos && ::stat(native.c_str(), &st) == 0;
}

bool IsDirectory(const Text& path) {
  struct stat st;
  return StatOf(path, st) && S_ISDIR(st.st_mode);
}

bool MakeDirs(const Text& path) {
  std::string native = NativePath(path);
  if (native.empty()) return false;
  for (std::size_t pos = native.find('/', 1); pos != std::string::npos; pos = native.find('/', pos + 1)) {
    std::string prefix = native.substr(0, pos);
    if (::mkdir(prefix.c_str(), 0777) != 0 && errno != EEXIST) return false;
  }
  if (::mkdir(native.c_str(), 0777) != 0 && errno != EEXIST) return false;
  return IsDirectory(path);
}

namespace {

// Position of the last separator character, npos when there is none.
std::size_t LastSeparator(const Text& path) {
  std::size_t last = Text::npos;
  for (std::size_t i = 0; i < path.size();) {
    const std::size_t len = CharLength(path, i);
    if (IsSeparatorChar(path, i, len)) last = i;
    i += len;
  }
  return last;
}

}  // namespace

Text FileNameOf(const Text& path) {
  const std::size_t last = LastSeparator(path);
  return last == Text::npos ? path : path.substr(last + 1);
}

Text FolderOf(const Text& path) {
  const std::size_t last = LastSeparator(path);
  return last == Text::npos ? Text() : path.substr(0, last == 0 ? 1 : last);
}

Text JoinPath(const Text& dir, const Text& name) {
  if (dir.empty()) return name;
  const std::size_t last = LastSeparator(dir);
  const bool endsWithSeparator = last != Text::npos && last + 1 == dir.size();
  return endsWithSeparator ? dir + name : dir + kSeparator + name;
}

std::int64_t FileSize(const Text& path) {
  struct stat st;
  if (!StatOf(path, st) || !S_ISREG(st.st_mode)) return -1;
  return static_cast<std::int64_t>(st.st_size);
}

ExclusiveFileLock::ExclusiveFileLock(const Text& path) {
  const std::string native = NativePath(path);
  if (native.empty()) return;
  // O_NONBLOCK: a pipe put in the file's place must not hold the open.
  constexpr int kFlags = O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;
  for (int tries = 0; tries < 3 && fd_ < 0; ++tries) {
    // An existing file is opened without O_CREAT: a system that guards
    // shared folders refuses O_CREAT on a file of another user there.
    fd_ = ::open(native.c_str(), kFlags);
    if (fd_ >= 0 || errno != ENOENT) break;
    fd_ = ::open(native.c_str(), kFlags | O_CREAT | O_EXCL, 0444);
    if (fd_ >= 0) {
      ::fchmod(fd_, 0444);  // whatever the umask took away: other users lock it too
    } else if (errno != EEXIST) {
      break;
    }  // else made by somebody else meanwhile: opened as theirs
  }
  struct stat st;
  if (fd_ >= 0 && (::fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode))) {
    ::close(fd_);
    fd_ = -1;
  }
}

ExclusiveFileLock::~ExclusiveFileLock() {
  if (fd_ >= 0) ::close(fd_);  // closing lets the lock go
}

bool ExclusiveFileLock::TryLock() {
  if (fd_ < 0) return false;
  if (held_) return true;
  int result;
  do {
    result = ::flock(fd_, LOCK_EX | LOCK_NB);
  } while (result != 0 && errno == EINTR);
  held_ = result == 0;
  return held_;
}

bool ExclusiveFileLock::Lock() {
  if (fd_ < 0) return false;
  if (held_) return true;
  int result;
  do {
    result = ::flock(fd_, LOCK_EX);
  } while (result != 0 && errno == EINTR);
  held_ = result == 0;
  return held_;
}

bool LockFile::TryTake(const std::string& nativePath, Mode mode) {
  if (fd_ >= 0) return true;
  heldElsewhere_ = false;
  error_ = 0;
  for (int attempt = 0; attempt < 8 && fd_ < 0; ++attempt) {
    const int fd = ::open(nativePath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) {
      error_ = errno;
      break;
    }
    if (::flock(fd, (mode == Mode::Exclusive ? LOCK_EX : LOCK_SH) | LOCK_NB) != 0) {
      heldElsewhere_ = errno == EWOULDBLOCK;
      error_ = heldElsewhere_ ? 0 : errno;
      ::close(fd);
      break;
    }
    // The holder before us may have removed the lock file after we opened it;
    // a lock on a removed file excludes nobody.
    struct stat held {
    }, named{};
    if (::fstat(fd, &held) == 0 && ::stat(nativePath.c_str(), &named) == 0 && held.st_dev == named.st_dev &&
        held.st_ino == named.st_ino) {
      fd_ = fd;
      mode_ = mode;
      path_ = nativePath;
    } else {
      ::close(fd);
    }
  }
  return fd_ >= 0;
}

void LockFile::Release() {
  if (fd_ < 0) return;
  // Removed while still held, so a newcomer either waits on this file or
  // creates a fresh one (see the inode check in TryTake). A reader removes
  // it only when no other reader holds it (it can then take it exclusively).
  if (mode_ == Mode::Exclusive || ::flock(fd_, LOCK_EX | LOCK_NB) == 0) ::unlink(path_.c_str());
  ::close(fd_);
  fd_ = -1;
  path_.clear();
}

bool IsSharedLockFolder(const Text& dir) {
  const std::string native = NativePath(dir);
  struct stat st;
  if (native.empty() || ::lstat(native.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return false;
  constexpr mode_t kEveryoneWrites = S_IWUSR | S_IWGRP | S_IWOTH;
  return (st.st_mode & S_ISVTX) != 0 && (st.st_mode & kEveryoneWrites) == kEveryoneWrites &&
         (st.st_uid == 0 || st.st_uid == ::geteuid());
}

Text UserNumber() { return std::to_string(::geteuid()); }

Text SharedLockFolder() {
  for (const char* dir : {"/run/lock", "/tmp"})
    if (IsSharedLockFolder(dir)) return dir;
  return {};
}

Text RuntimeFolder() {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (runtime != nullptr && *runtime != '\0' && IsDirectory(FromNativePath(runtime))) return FromNativePath(runtime);
  const char* temp = std::getenv("TMPDIR");
  return FromNativePath(temp != nullptr && *temp != '\0' ? temp : "/tmp");
}

}  // namespace pm::fs
