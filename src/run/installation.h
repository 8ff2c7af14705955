#pragma once
// Which TWCMS installation a site entry posts to. Entries that share a domain
// and an admin folder are one installation, whatever their other settings:
// TWCMS numbers its articles from a counter it moves on without a lock, so
// two posts to one installation at the same moment may get one id and one
// article silently replaces the other.
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

#include "config/site_config.h"
#include "platform/filesystem.h"
#include "platform/text.h"

namespace pm {

// The domain (letter case aside) and the admin folder ("admin" when empty),
// each cleaned as a request address takes them.
Text InstallationKey(const SiteConfig& site);

// The name of the entry's publish record: what identifies the installation
// and the account on it (domain, admin folder, HTTPS or not, user), so
// entries that differ in any of those never share a record.
Text PublishRecordName(const SiteConfig& site);

// What posts to one installation hold: a lock of this process (the same for
// every entry of the installation, from any thread) and a lock file, so
// other copies of the program wait as well: in the machine's shared lock
// folder (/run/lock or /tmp) for the copies of every user, else (nothing
// can be opened there) in this user's runtime folder for this user's.
struct InstallationLock {
  std::mutex mutex;
  Text sharedFile;  // empty without a shared lock folder
  Text userFile;
};
std::shared_ptr<InstallationLock> PostingLock(const Text& installationKey);

// Holds the installation's lock for one post. This process's other posts
// are waited for without a word; another program's in steps: `busy` is
// called once, then `wait` (ms) lets the time pass (on the window's thread
// it takes its events) and returns false when the run was stopped, which
// ends the wait with nothing held. Without a lock file that can be opened
// the lock of this process is all it holds.
class PostingGuard {
 public:
  PostingGuard(InstallationLock& lock, const std::function<bool(int ms)>& wait, const std::function<void()>& busy);
  bool held() const { return held_; }

 private:
  std::lock_guard<std::mutex> inProcess_;
  std::optional<fs::ExclusiveFileLock> file_;
  bool held_ = false;
};

}  // namespace pm
