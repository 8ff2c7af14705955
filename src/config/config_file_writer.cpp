/*
 * Saves the settings and their side files on a background thread, by temporary files and renames,
 * and clears away the replaced files when no commit is waiting. Start hands over a request,
 * Finished, WaitFor and Wait watch busy_, and TakeResult fetches the outcome. The shared state is
 * guarded by mutex_; wake_ rouses the worker, changed_ the waiters, and file work runs with the
 * lock released. There is one slot for a request and one for its result, so the next Start has to
 * come after the previous commit has ended and its result was taken.
 */
#include "config/config_file_writer.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "platform/filesystem.h"

namespace pm {
namespace {

// Keeps a failure from being reported with error 0 when the failing call left errno unset.
int ErrorOr(int fallback) { return errno != 0 ? errno : fallback; }

}  // namespace

// Text that differs once a file is replaced (another inode) or written in place (another change
// time); empty when there is no regular file. The nanoseconds are not padded, so it is for
// comparing, not for reading a time from.
std::string FileIdentity(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::string();
  return std::to_string(st.st_dev) + ':' + std::to_string(st.st_ino) + ':' + std::to_string(st.st_size) + ':' +
         std::to_string(st.st_ctim.tv_sec) + '.' + std::to_string(st.st_ctim.tv_nsec);
}

ConfigFileWriter::~ConfigFileWriter() {
  {
    std::lock_guard<std::mutex> hold(mutex_);
    quit_ = true;
  }
  wake_.notify_one();
  // The worker looks at quit_ only when neither a request nor a folder is left, so this waits for
  // all work already handed over.
  if (thread_.joinable()) thread_.join();
}

// Called with mutex_ held, so two callers cannot both start the thread. The new thread first waits
// for that lock in Run.
void ConfigFileWriter::EnsureThread() {
  if (!thread_.joinable()) thread_ = std::thread([this] { Run(); });
}

void ConfigFileWriter::Start(CommitRequest request) {
  {
    std::lock_guard<std::mutex> hold(mutex_);
    request_ = std::move(request);
    hasRequest_ = true;
    // Set together with the request, so that Finished asked right after Start cannot answer true.
    busy_ = true;
    EnsureThread();
  }
  wake_.notify_one();
}

bool ConfigFileWriter::Finished() const {
  std::lock_guard<std::mutex> hold(mutex_);
  return !busy_;
}

bool ConfigFileWriter::WaitFor(std::chrono::milliseconds limit) {
  std::unique_lock<std::mutex> hold(mutex_);
  return changed_.wait_for(hold, limit, [this] { return !busy_; });
}

void ConfigFileWriter::Wait() {
  std::unique_lock<std::mutex> hold(mutex_);
  changed_.wait(hold, [this] { return !busy_; });
}

CommitResult ConfigFileWriter::TakeResult() {
  std::lock_guard<std::mutex> hold(mutex_);
  // Moves the result out, so it can be fetched once per commit, after the commit has ended.
  return std::move(result_);
}

void ConfigFileWriter::RemoveLater(std::string folder) {
  {
    std::lock_guard<std::mutex> hold(mutex_);
    folders_.push_back(std::move(folder));
    EnsureThread();
  }
  wake_.notify_one();
}

void ConfigFileWriter::Drain() {
  std::unique_lock<std::mutex> hold(mutex_);
  // A folder leaves the queue only after its removal was carried out, so an empty queue also means
  // that none is half done.
  changed_.wait(hold, [this] { return !busy_ && folders_.empty(); });
}

void ConfigFileWriter::Run() {
  std::unique_lock<std::mutex> hold(mutex_);
  for (;;) {
    wake_.wait(hold, [this] { return quit_ || hasRequest_ || !folders_.empty(); });
    // A commit goes before any cleaning, and each pass removes at most one entry before looking
    // here again.
    if (hasRequest_) {
      CommitRequest request = std::move(request_);
      hasRequest_ = false;
      // Carry must run unlocked: it may call RemoveLater, which takes mutex_ itself and would
      // otherwise deadlock.
      hold.unlock();
      CommitResult result = Carry(request);
      request = CommitRequest();  // its memory goes before the waiter hears of the end
      hold.lock();
      result_ = std::move(result);
      busy_ = false;
      changed_.notify_all();
    } else if (!RemoveOneReplacedFile(hold)) {
      if (quit_) return;
    }
  }
}

bool ConfigFileWriter::RemoveOneReplacedFile(std::unique_lock<std::mutex>& hold) {
  if (folders_.empty()) return false;
  // The folder stays at the front until it is done, so the directory stream kept in removing_
  // between turns belongs to it.
  const std::string folder = folders_.front();
  hold.unlock();
  // One entry per turn, so that a commit handed over meanwhile waits for no
  // more than one unlink (which can take milliseconds: the blocks are freed).
  DIR* dir = removing_;
  if (dir == nullptr) dir = ::opendir(folder.c_str());
  // Stays true when no entry is left and also when the folder cannot be opened. Both take it off
  // the queue, so Drain does not wait for it forever.
  bool emptied = true;
  while (dir != nullptr) {
    const dirent* entry = ::readdir(dir);
    if (entry == nullptr) break;
    const std::string_view name(entry->d_name);
    if (name == "." || name == "..") continue;
    ::unlinkat(::dirfd(dir), entry->d_name, 0);
    emptied = false;
    break;
  }
  if (emptied) {
    if (dir != nullptr) ::closedir(dir);
    dir = nullptr;
    ::rmdir(folder.c_str());
  }
  removing_ = dir;
  hold.lock();
  if (emptied) {
    folders_.pop_front();
    if (folders_.empty()) changed_.notify_all();
  }
  return true;
}

CommitResult ConfigFileWriter::Carry(const CommitRequest& request) {
  CommitResult result;
  // An empty name marks a temporary file not written yet; `failed` removes those that have a name.
  // Up to the renames a failure leaves the target files untouched.
  std::vector<std::string> temps(request.sideFiles.size());
  std::string settingsTemp;
  auto failed = [&](int error) {
    result.error = error;
    for (const std::string& temp : temps)
      if (!temp.empty()) ::unlink(temp.c_str());
    if (!settingsTemp.empty()) ::unlink(settingsTemp.c_str());
    return result;
  };
  const std::string sideFolder = request.folder + "/inibin";
  errno = 0;
  if (!request.sideFiles.empty() && ::mkdir(sideFolder.c_str(), 0700) != 0 && errno != EEXIST)
    return failed(ErrorOr(EIO));
  for (std::size_t i = 0; i < request.sideFiles.size(); ++i) {
    errno = 0;
    // Written beside the target because a rename works only within one file system.
    temps[i] = fs::WriteNativeTempBeside(request.sideFiles[i].path, request.sideFiles[i].bytes, 0600);
    if (temps[i].empty()) return failed(ErrorOr(EIO));
  }
  if (request.writeSettings) {
    errno = 0;
    settingsTemp = fs::WriteNativeTempBeside(request.settingsPath, request.settingsText, 0600);
    if (settingsTemp.empty()) return failed(ErrorOr(EIO));
  }

  // One file-system sync for the data of all files, then the renames (the
  // settings file last) and one sync of each folder that records them.
  const int dirFd = ::open(request.folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  const int sideFd = temps.empty() ? -1 : ::open(sideFolder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  // Comes before the renames, so that after a crash a file's name does not lead to contents that
  // never reached the disk.
  if (dirFd >= 0) ::syncfs(dirFd);
  // A rename that drops a file's last link frees its blocks inside the call;
  // for thousands of side files that is seconds. So each file replaced first
  // gets a second link in a folder of replaced files, removed afterwards.
  // Where no link can be made, plain renames.
  std::string replacedFolder;
  bool linking = !temps.empty();
  int linked = 0;
  for (std::size_t i = 0; i < temps.size(); ++i) {
    const std::string& path = request.sideFiles[i].path;
    if (linking && replacedFolder.empty()) {
      std::string name = sideFolder + "/" + std::string(kReplacedSideFilesPrefix) + "XXXXXX";
      if (::mkdtemp(name.data()) != nullptr) {
        replacedFolder = std::move(name);
      } else {
        linking = false;
      }
    }
    if (linking) {
      // The links are named 0, 1, 2 and so on. A missing target is skipped without ending the
      // linking, while any other error switches to plain renames for the remaining files.
      if (::link(path.c_str(), (replacedFolder + "/" + std::to_string(linked)).c_str()) == 0) {
        ++linked;
      } else if (errno != ENOENT) {  // a new side file has nothing to keep
        linking = false;
      }
    }
    const bool moved = ::rename(temps[i].c_str(), path.c_str()) == 0;
    if (!moved) ::unlink(temps[i].c_str());
    // Read after the rename, because linking and renaming change what the identity is made of. A
    // file that was not moved gets an empty one.
    result.sideIdentities.emplace_back(path, moved ? FileIdentity(path) : std::string());
  }
  if (sideFd >= 0) {
    ::fsync(sideFd);
    ::close(sideFd);
  }
  if (linked > 0) {
    RemoveLater(std::move(replacedFolder));
  } else if (!replacedFolder.empty()) {
    ::rmdir(replacedFolder.c_str());
  }
  // Set before the settings are renamed, so renamed can be true while settingsWritten is false and
  // error holds the cause.
  result.renamed = true;
  if (!settingsTemp.empty()) {
    errno = 0;
    if (::rename(settingsTemp.c_str(), request.settingsPath.c_str()) != 0) {
      result.error = ErrorOr(EIO);
      ::unlink(settingsTemp.c_str());
    } else {
      result.settingsWritten = true;
    }
  }
  if (dirFd >= 0) {
    ::fsync(dirFd);
    ::close(dirFd);
  }
  return result;
}

}  // namespace pm
