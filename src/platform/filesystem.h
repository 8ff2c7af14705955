#pragma once
// The file system, with GB18030 paths.
//
// Paths are GB18030 text inside the program and UTF-8 names on disk. Nothing
// here throws or crashes on bad input (missing folders, no permission, names
// on disk that are not UTF-8, huge or special files): the operations report
// failure as false, -1 or an empty result.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/text.h"

namespace pm::fs {

// The platform's path separator.
inline constexpr char kSeparator = '/';

// The UTF-8 name on disk of a GB18030 path; empty when the path holds bytes
// that are not GB18030 (such a path would name some other file).
std::string NativePath(const Text& path);
// The GB18030 path of a UTF-8 name; empty when the name is not UTF-8.
Text FromNativePath(std::string_view native);

// How a file's name on disk became text.
enum class NameDecoding {
  Utf8,     // UTF-8, as this program names files
  Gb18030,  // not UTF-8 but GB18030 throughout (GBK names of files copied from Windows)
  Damaged,  // neither: every byte that is not part of a GB18030 character reads U+FFFD
};

// A regular file found in a folder: its name as text (for titles and log
// lines) and its path on disk (the folder's NativePath, '/', the name's bytes
// as they are). Only a Utf8 name leads back to the file through NativePath;
// the others are reached by `nativePath` alone.
struct FolderEntry {
  Text name;
  std::string nativePath;
  NameDecoding decoding = NameDecoding::Utf8;
};

// The regular files directly in `dir` (no sub-folders, no "." or ".."),
// whatever bytes their names hold, in the order the platform enumerates them.
std::vector<FolderEntry> ListFolder(const Text& dir);

// Names of the regular files directly in `dir` whose names are UTF-8 (the
// files this program made), in enumeration order.
TextList ListFiles(const Text& dir);

// The find-file wildcard test: '*' any run of characters, '?' exactly one
// character, ASCII letter case ignored; "*.*" and "*" match every name, also
// names without a dot.
bool WildcardMatches(const Text& wildcard, const Text& name);

// Largest file ReadFile accepts.
inline constexpr std::int64_t kMaxReadBytes = std::int64_t{1} << 30;

// Whole content of a regular file. False (and `bytes` empty) when it cannot
// be read, is not a regular file or is larger than kMaxReadBytes.
bool ReadFile(const Text& path, std::string& bytes);

// The same, telling a file that is not there from one that cannot be read.
enum class ReadStatus { Ok, Missing, Failed };
ReadStatus ReadFileStatus(const Text& path, std::string& bytes);

// Writes `bytes` to a fresh temporary file beside `path` (named "." + name +
// ".tmp" + a unique tail, as WriteFileAtomic names its own), with the
// permission bits of an existing `path` (`newFileMode` when there is none),
// and returns the temporary file's path; empty on failure. The caller renames it over `path` (RenameFile)
// once its data is on disk, so that several files are replaced with one sync.
Text WriteTempBeside(const Text& path, std::string_view bytes, unsigned newFileMode = 0644);
// The same for a path on disk (safe on any thread); errno tells why it failed.
std::string WriteNativeTempBeside(const std::string& native, std::string_view bytes, unsigned newFileMode = 0644);
bool RenameFile(const Text& from, const Text& to);

// Creates or truncates the file and writes `bytes`.
bool WriteFile(const Text& path, std::string_view bytes);

// Replaces the file in one step: writes a temporary file in the same folder,
// flushes it to disk and renames it over `path`, so a crash leaves either the
// old or the new content, never a torn file. An existing file keeps its
// permission bits.
bool WriteFileAtomic(const Text& path, std::string_view bytes);

// Appends `bytes` to the end of the file (created when missing) in one write
// before returning, so a crash of the program cannot lose them; a helper
// thread then flushes the file, and the folder entry of a new file, to disk
// within some 20 ms (appends of that time share one flush), so a power loss
// can cost only what was appended in the last moments.
bool AppendFileThenFlush(const Text& path, std::string_view bytes);
// Returns once every flush asked for by AppendFileThenFlush before the call
// has reached the disk.
void WaitForFlushes();

// Appends `bytes` to the end of the file (created when missing) in one write,
// without waiting for the disk: what it wrote survives the process, not a
// power loss.
bool AppendFile(const Text& path, std::string_view bytes);

// Deletes a file (not a folder).
bool DeleteFile(const Text& path);

bool Exists(const Text& path);

// ReadFileStatus, DeleteFile and Exists on a path as the file system spells
// it (a FolderEntry's nativePath): for files whose names are not UTF-8.
ReadStatus ReadNativeFileStatus(const std::string& native, std::string& bytes);
bool DeleteNativeFile(const std::string& native);
bool NativeExists(const std::string& native);
bool IsDirectory(const Text& path);

// Creates the folder and every missing folder above it; true when the folder
// exists afterwards.
bool MakeDirs(const Text& path);

// A path splits at its last '/' or '\' (a '\' can be a GB18030 trail
// byte: the path is walked by characters).
// The part after the last separator (the whole text when there is none).
Text FileNameOf(const Text& path);
// The part before it: "/" for a file at the root, "" when there is none.
Text FolderOf(const Text& path);

// `dir` + separator + `name`; no second separator when `dir` already ends
// with '/' or '\'; `name` alone for an empty `dir`.
Text JoinPath(const Text& dir, const Text& name);

// Size in bytes of a regular file, -1 when there is none.
std::int64_t FileSize(const Text& path);

// An exclusive lock on a file, held from a successful Lock or TryLock until
// destruction; the system lets it go when the process ends, so a crash
// leaves none behind. The file may lie in a folder that everyone can write
// to, where the lock files of all users meet: it is never followed as a
// symbolic link, made only where nothing is (and then readable by everyone:
// a descriptor for reading is all the lock needs), and it must be a regular
// file; anything else there is not opened (so a name taken by another
// user's link, pipe or unreadable file holds nothing).
class ExclusiveFileLock {
 public:
  // Opens the file, made when missing; takes no lock yet.
  explicit ExclusiveFileLock(const Text& path);
  ~ExclusiveFileLock();
  ExclusiveFileLock(const ExclusiveFileLock&) = delete;
  ExclusiveFileLock& operator=(const ExclusiveFileLock&) = delete;
  bool opened() const { return fd_ >= 0; }
  // Takes the lock when nobody holds it; false at once when somebody does
  // (another process, or another object in this one) or nothing was opened.
  bool TryLock();
  // Waits while anybody holds it; false when nothing was opened.
  bool Lock();
  bool held() const { return held_; }

 private:
  int fd_ = -1;
  bool held_ = false;
};

// The lock file beside a file that several copies of the program share (the
// settings file's "<file>.lock"): one writer (Exclusive) or any number of
// readers (Shared), taken without waiting. The lock file is made (mode 0600)
// when missing and removed as the writer, or the last reader, lets go; a
// newcomer that opened it just before it was removed takes the lock again on
// the new one, so a lock never rests on a file nobody else can find.
class LockFile {
 public:
  enum class Mode { Shared, Exclusive };
  LockFile() = default;
  ~LockFile() { Release(); }
  LockFile(const LockFile&) = delete;
  LockFile& operator=(const LockFile&) = delete;

  // Takes the lock on `nativePath` (as the file system spells it) unless one
  // is held already. False when another holder keeps it from `mode`
  // (heldElsewhere()) or the file could not be opened (error()).
  bool TryTake(const std::string& nativePath, Mode mode);
  // Lets it go: the writer, or a reader that finds no other reader, removes
  // the file first. Nothing when none is held.
  void Release();
  bool held() const { return fd_ >= 0; }
  // Why the last TryTake failed: somebody else holds it; else the errno (0: none).
  bool heldElsewhere() const { return heldElsewhere_; }
  int error() const { return error_; }

 private:
  int fd_ = -1;
  Mode mode_ = Mode::Shared;
  std::string path_;
  bool heldElsewhere_ = false;
  int error_ = 0;
};

// The folder for this user's short-lived files (locks): $XDG_RUNTIME_DIR,
// else the system's temporary folder.
Text RuntimeFolder();

// True for a folder where the lock files of every user of the machine can
// meet safely: a folder (no link to one) that everyone may write to, with
// the sticky bit (nobody removes or replaces a file of another), owned by
// root or by this user.
bool IsSharedLockFolder(const Text& dir);
// The first of /run/lock and /tmp that is such a folder; empty when neither is.
Text SharedLockFolder();
// This user's number on the system, for the names of per-user files in a
// folder other users may share.
Text UserNumber();

}  // namespace pm::fs
