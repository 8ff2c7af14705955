// The site record, its label and the in-memory site list.
#include "config/site_config.h"

#include <gtest/gtest.h>

#include "config/config_test_support.h"
#include "twcms/admin_session.h"

namespace pm {
namespace {

// Labels are compared as UTF-8 through Show, so a failing case prints readable text. Nothing is
// trimmed or dropped: the port stays in the domain part, and a user name of one space still gives
// "( )".
TEST(SiteLabelTest, IsDomainWithUserNameInBrackets) {
  struct Case {
    const char* domain;
    const char* user;
    const char* label;
  } const cases[] = {
      {"d", "admin", "d(admin)"},
      {"www.example.com:8080", " ", "www.example.com:8080( )"},
      {"例子.中国", "管理员", "例子.中国(管理员)"},
  };
  for (const Case& c : cases) {
    SiteConfig site;
    site.domain = Gb(c.domain);
    site.userName = Gb(c.user);
    EXPECT_EQ(test::Show(SiteLabel(site)), c.label);
  }
}

// Fills only the two fields the label needs and leaves the rest at their defaults, which the URL
// tests below rely on for the http scheme. The domain is stored without Gb(), so callers pass
// plain ASCII.
SiteConfig Site(const char* domain) {
  SiteConfig site;
  site.domain = domain;
  site.userName = "admin";
  return site;
}

TEST(SiteListTest, AddressesFromOneAndMovesWholeRecords) {
  SiteList list;
  for (const char* d : {"a", "b", "c"}) list.Append(Site(d));
  ASSERT_EQ(list.Count(), 3);
  EXPECT_EQ(list.Config(1).domain, "a");

  // The group is set on "a" only, so finding "k" at position 2 after the swap proves that the
  // whole record moved and not just its domain.
  list.At(1).config.keywordGroup = "k";
  list.Swap(1, 2);
  EXPECT_EQ(list.Config(1).domain, "b");
  EXPECT_EQ(list.Config(2).domain, "a");
  EXPECT_EQ(list.Config(2).keywordGroup, "k");

  // The list is b, a, c here. Removing position 1 closes the gap, so "a" is at 1 again and "c" at
  // 2, which Replace then overwrites with "z" without changing the order.
  list.Remove(1);
  EXPECT_EQ(list.Count(), 2);
  EXPECT_EQ(list.Config(1).domain, "a");
  list.Replace(2, Site("z"));
  EXPECT_EQ(list.Config(2).domain, "z");
}

TEST(SiteListTest, SessionForCopiesTheLoginFields) {
  SiteRecord record;
  record.config = Site("example.com");
  record.config.password = "pw";
  record.config.adminDirectory = "backend";
  record.config.useHttps = true;
  record.config.siteEncoding = kSiteGbk;
  const AdminSession session = SessionFor(record.config, record.engine);
  EXPECT_EQ(AdminUrl(session, "/x"), "https://example.com/backend/x");
  EXPECT_EQ(session.userName, "admin");
  EXPECT_EQ(session.password, "pw");
  EXPECT_FALSE(session.Utf8Site());
  EXPECT_EQ(session.Method(), AccessMethod::Direct);  // no provider given
}

// An empty or blank folder falls back to "admin". Slashes at either end are dropped while inner
// ones stay, so "/sub/admin/" joined with "/x" gives "/sub/admin/x" without doubled slashes.
TEST(SiteListTest, SessionForHasOneRuleForTheAdminFolder) {
  struct Case {
    const char* stored;
    const char* url;
  } const cases[] = {
      {"backend", "http://example.com/backend/x"},
      {"", "http://example.com/admin/x"},
      {"  ", "http://example.com/admin/x"},
      {"/sub/admin/", "http://example.com/sub/admin/x"},
  };
  for (const Case& c : cases) {
    SiteConfig site = Site("example.com");
    site.adminDirectory = c.stored;
    EXPECT_EQ(AdminUrl(SessionFor(site), "/x"), c.url) << '"' << c.stored << '"';
  }
  SiteRecord record;
  record.config = Site("example.com");
  const AdminSession shared = SessionFor(record.config, record.engine, FixedAccessMethod(AccessMethod::ViaProxy));
  EXPECT_EQ(shared.Method(), AccessMethod::ViaProxy);
}

}  // namespace
}  // namespace pm
