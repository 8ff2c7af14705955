/*
 * Holds the list of sites in memory and builds an admin session from a site's stored settings.
 * SessionFor copies the fields, converting only the admin directory entry, and takes over the
 * engine and the access method provider.
 */
#include "config/site_config.h"

#include "twcms/admin_session.h"

namespace pm {

Text SiteLabel(const SiteConfig& site) { return site.domain + "(" + site.userName + ")"; }

AdminSession SessionFor(const SiteConfig& site, HttpEngine engine, AccessMethodProvider accessMethod) {
  AdminSession session;
  session.domain = site.domain;
  session.adminDir = AdminDirectoryFromEntry(site.adminDirectory);
  session.useHttps = site.useHttps;
  session.siteEncoding = site.siteEncoding;
  session.userName = site.userName;
  session.password = site.password;
  session.engine = std::move(engine);
  session.accessMethod = std::move(accessMethod);
  return session;
}

SiteList& SiteList::Main() {
  static SiteList list;
  return list;
}

void SiteList::Append(SiteRecord record) {
  records_.push_back(std::move(record));
  ++revision_;
}

void SiteList::Append(const SiteConfig& site) { Append(SiteRecord{site, HttpEngine(), nullptr}); }

void SiteList::Replace(int n, const SiteConfig& site) { At(n) = SiteRecord{site, HttpEngine(), nullptr}; }

// `n` counts from 1 and must name an existing record: 1 erases the first, while 0 would point
// before the start of the vector.
void SiteList::Remove(int n) {
  records_.erase(records_.begin() + (n - 1));
  ++revision_;
}

void SiteList::Clear() {
  records_.clear();
  ++revision_;
}

void SiteList::Swap(int a, int b) {
  std::swap(At(a), At(b));
  ++revision_;
}

}  // namespace pm
