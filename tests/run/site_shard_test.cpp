// Which shard a site falls in: a rule other machines and later versions
// must agree on, so it is pinned to known hash values here.
#include "run/site_shard.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/charset.h"

namespace pm {
namespace {

SiteConfig Site(const Text& domain, const Text& adminDirectory = "admin", const Text& user = "admin") {
  SiteConfig site;
  site.domain = domain;
  site.adminDirectory = adminDirectory;
  site.userName = user;
  return site;
}

// FNV-1a 64 of "example.com\0admin" and "127.0.0.1:8080\0manage", worked out apart from this code.
TEST(SiteShardTest, HashIsFnv1aOfDomainAndAdminFolderAndStaysTheSame) {
  EXPECT_EQ(SiteShardHash(Site("example.com")), 15110968253848130801ull);
  EXPECT_EQ(SiteShardHash(Site("127.0.0.1:8080", "manage")), 11301420600039297931ull);
  EXPECT_TRUE(InShard(Site("example.com"), {1, 4}));
  EXPECT_TRUE(InShard(Site("127.0.0.1:8080", "manage"), {0, 7}));
}

TEST(SiteShardTest, OneInstallationIsOneShardWhateverTheAccountAndSpelling) {
  const std::uint64_t hash = SiteShardHash(Site("example.com"));
  for (const SiteConfig& same : {Site("Example.COM"), Site("example.com", ""), Site("example.com", "admin", "editor"),
                                 Site("https://example.com/", "/admin/")}) {
    SCOPED_TRACE(same.domain + " " + same.adminDirectory + " " + same.userName);
    EXPECT_EQ(SiteShardHash(same), hash);
  }
  EXPECT_NE(SiteShardHash(Site("example.com", "Admin")), hash);  // a path: its case counts
  EXPECT_NE(SiteShardHash(Site("example.com:8080")), hash);
  // The second byte of 丄 is 'A': folding it would make another domain's identity.
  const Text domain = Gb("丄.cn");
  ASSERT_EQ(domain[1], 'A');
  EXPECT_EQ(SiteShardIdentity(Site(domain)), domain + '\0' + "admin");
}

TEST(SiteShardTest, EverySiteFallsInExactlyOneShardAndTheyShareTheList) {
  std::vector<SiteConfig> sites;
  for (int i = 0; i < 2000; ++i) sites.push_back(Site("site" + std::to_string(i) + ".example.com"));
  for (int count : {1, 2, 3, 4, 7, 16}) {
    SCOPED_TRACE(count);
    std::vector<int> perShard(static_cast<std::size_t>(count));
    for (const SiteConfig& site : sites) {
      int shards = 0;
      for (int index = 0; index < count; ++index) {
        if (InShard(site, {index, count})) {
          ++shards;
          ++perShard[static_cast<std::size_t>(index)];
        }
      }
      EXPECT_EQ(shards, 1) << site.domain;
    }
    // Evenly enough: within a fifth of the fair share.
    for (int taken : perShard) EXPECT_NEAR(taken, 2000.0 / count, 400.0 / count);
  }
}

TEST(SiteShardTest, FileSuffixNamesTheShard) { EXPECT_EQ(ShardFileSuffix({2, 5}), "-shard-2-of-5"); }

}  // namespace
}  // namespace pm
