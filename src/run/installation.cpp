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
  static std::map<Text, std::weak_ptr<InstallationLock>> locks;
  std::lock_guard lock(guard);
  std::weak_ptr<InstallationLock>& slot = locks[installationKey];
  std::shared_ptr<InstallationLock> shared = slot.lock();
  if (!shared) {
    shared = std::make_shared<InstallationLock>();
    shared->lockFile =
        fs::JoinPath(fs::RuntimeFolder(), "pressmill-post-" + ContentHash(installationKey).substr(0, 16) + ".lock");
    slot = shared;
  }
  return shared;
}

}  // namespace pm
