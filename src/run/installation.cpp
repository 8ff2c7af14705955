/*
 * Serialises posts to one installation. The key from InstallationKey selects a shared lock in
 * PostingLock, and a PostingGuard built on that lock takes its mutex first and its lock file
 * second. The guard keeps only a reference to the mutex, so the shared pointer must outlive it.
 */
#include "run/installation.h"

#include <map>

#include "platform/gbtext.h"
#include "run/publish_record.h"
#include "twcms/admin_session.h"

namespace pm {

Text InstallationKey(const SiteConfig& site) {
  Text folder = NormaliseUrlPart(site.adminDirectory);
  if (folder.empty()) folder = "admin";
  return ToLowerAscii(NormaliseUrlPart(site.domain)) + "/" + folder;
}

Text PublishRecordName(const SiteConfig& site) {
  // Neither the domain nor the folder holds a space once cleaned, so the
  // parts never run into each other.
  Text folder = NormaliseUrlPart(site.adminDirectory);
  if (folder.empty()) folder = "admin";
  return ToLowerAscii(NormaliseUrlPart(site.domain)) + " " + folder + " " + (site.useHttps ? "https" : "http") + " " +
         site.userName;
}

std::shared_ptr<InstallationLock> PostingLock(const Text& installationKey) {
  static std::mutex guard;
  // Weak pointers let a lock die with its last user; a new or expired slot gives null and is
  // filled again below.
  static std::map<Text, std::weak_ptr<InstallationLock>> locks;
  std::lock_guard lock(guard);
  std::weak_ptr<InstallationLock>& slot = locks[installationKey];
  std::shared_ptr<InstallationLock> shared = slot.lock();
  if (!shared) {
    shared = std::make_shared<InstallationLock>();
    // The key contains a slash, so the file name carries 16 of its hash's 32 hex digits instead.
    const Text name = "pressmill-post-" + ContentHash(installationKey).substr(0, 16) + ".lock";
    if (const Text folder = fs::SharedLockFolder(); !folder.empty()) shared->sharedFile = fs::JoinPath(folder, name);
    // The user's own name differs: the runtime folder may be the shared one.
    shared->userFile = fs::JoinPath(fs::RuntimeFolder(), "pressmill-post-" + fs::UserNumber() + "-" +
                                                             ContentHash(installationKey).substr(0, 16) + ".lock");
    slot = shared;
  }
  return shared;
}

PostingGuard::PostingGuard(InstallationLock& lock, const std::function<bool(int ms)>& wait,
                           const std::function<void()>& busy)
    : inProcess_(lock.mutex) {
  constexpr int kStepMs = 20;
  if (!lock.sharedFile.empty()) file_.emplace(lock.sharedFile);
  if (!file_ || !file_->opened()) file_.emplace(lock.userFile);
  if (!file_->opened() || file_->TryLock()) {
    held_ = true;
    return;
  }
  busy();
  // A stopped wait leaves held_ false, though inProcess_ keeps the mutex until the guard is
  // destroyed.
  while (!file_->TryLock())
    if (!wait(kStepMs)) return;
  held_ = true;
}

}  // namespace pm
