#pragma once
// Which TWCMS installation a site entry posts to. Entries that share a domain
// and an admin folder are one installation, whatever their other settings:
// TWCMS numbers its articles from a counter it moves on without a lock, so
// two posts to one installation at the same moment may get one id and one
// article silently replaces the other.
#include <memory>
#include <mutex>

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
// every entry of the installation, from any thread) and a lock file in the
// user's runtime folder, so other copies of the program wait as well.
struct InstallationLock {
  std::mutex mutex;
  Text lockFile;
};
std::shared_ptr<InstallationLock> PostingLock(const Text& installationKey);

// Holds the installation's lock for one post.
class PostingGuard {
 public:
  explicit PostingGuard(InstallationLock& lock) : inProcess_(lock.mutex), file_(lock.lockFile) {}

 private:
  std::lock_guard<std::mutex> inProcess_;
  fs::ExclusiveFileLock file_;
};

}  // namespace pm
