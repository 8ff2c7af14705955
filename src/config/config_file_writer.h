#pragma once
// The file work of the configuration store, on a thread of its own: the
// settings file and its side files replaced together, and the removal of the
// side files those replacements left behind.
//
// A commit writes every file beside its place first and renames none unless
// all of them were written, so a full disk leaves the settings file and its
// side files as they were, never the trees of one order with the sections of
// another. Then one file-system sync, the renames (side files first, the
// settings file last) and a sync of each folder: a kill at any moment leaves
// the state before or after the commit.
//
// Replacing thousands of side files (a deletion near the top of a long list
// renumbers every later site) costs the file system hundreds of
// milliseconds; here that time is not the window's. The store hands over a
// whole commit, keeps processing its events until Finished(), and takes the
// result on its own thread: the writer never touches the store.
//
// One commit at a time: Start only when none is under way. Any thread may
// call; the store calls from the window's thread.
#include <dirent.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

namespace pm {

// Device, inode, size and change time of a regular file; empty when there
// is none. Equal identities mean the file was not replaced in between.
std::string FileIdentity(const std::string& path);

struct CommitRequest {
  std::string folder;        // the settings file's folder on disk
  std::string settingsPath;  // the settings file on disk
  bool writeSettings = false;
  std::string settingsText;  // its whole new text, with writeSettings
  struct SideFile {
    std::string path;  // on disk, in folder + "/inibin"
    std::string bytes;
  };
  std::vector<SideFile> sideFiles;
};

// Folders of replaced side files in inibin/ start so; one a killed program
// left behind is handed to RemoveLater at the next Open.
inline constexpr std::string_view kReplacedSideFilesPrefix = ".replaced-";

struct CommitResult {
  // Every file was written beside its place and the renames were made; when
  // false, no file changed.
  bool renamed = false;
  bool settingsWritten = false;  // renamed over the settings file
  int error = 0;                 // errno of the failure (0: none)
  // Each side file renamed over its path (with `renamed`): its path and the
  // identity of the new file there, empty where the rename failed (the old
  // file stays).
  std::vector<std::pair<std::string, std::string>> sideIdentities;
};

class ConfigFileWriter {
 public:
  ConfigFileWriter() = default;
  // Finishes the commit under way and every removal handed over.
  ~ConfigFileWriter();
  ConfigFileWriter(const ConfigFileWriter&) = delete;
  ConfigFileWriter& operator=(const ConfigFileWriter&) = delete;

  // Begins a commit; none may be under way.
  void Start(CommitRequest request);
  // True once the commit begun last has ended (also when none was begun).
  bool Finished() const;
  // Waits up to `limit` for the commit to end; true when it has.
  bool WaitFor(std::chrono::milliseconds limit);
  // Waits for it without limit.
  void Wait();
  // The result of the commit that ended; call once per Start, after Finished.
  CommitResult TakeResult();

  // Removes `folder` (a folder of replaced side files) and what it holds,
  // when no commit waits; a commit started meanwhile goes first.
  void RemoveLater(std::string folder);
  // Returns once the commit under way and every removal handed over are done.
  void Drain();

 private:
  void EnsureThread();  // with mutex_ held
  void Run();
  CommitResult Carry(const CommitRequest& request);
  // Removes one entry of the first folder handed over (or the folder itself
  // once empty); false when there is nothing left to remove.
  bool RemoveOneReplacedFile(std::unique_lock<std::mutex>& hold);
  DIR* removing_ = nullptr;  // the folder being removed, open (the thread's own)

  mutable std::mutex mutex_;
  std::condition_variable wake_;     // the thread: work arrived or quit
  std::condition_variable changed_;  // waiters: a commit ended or removals ran out
  bool hasRequest_ = false;
  bool busy_ = false;  // a commit begun and not yet ended
  CommitRequest request_;
  CommitResult result_;
  std::deque<std::string> folders_;
  bool quit_ = false;
  std::thread thread_;
};

}  // namespace pm
