#pragma once
// Shards: the ticked sites of one program directory spread over several
// runs at once (`--shard K/N`), on one machine or several.
//
// A site belongs to shard FNV-1a-64(identity) mod N, where the identity is
// the site's TWCMS installation: the domain (NormaliseUrlPart, ASCII letters
// in lower case), one zero byte, and the admin folder (AdminDirectoryFromEntry),
// hashed as their stored GB18030 bytes. The user is left out on purpose:
// every account on one installation lands in the same shard, so two
// processes never post to one installation at the same moment. The rule is
// part of the program's interface (it decides which machine publishes which
// site), so it stays the same across versions and platforms.
#include <cstdint>
#include <optional>
#include <string_view>

#include "config/site_config.h"
#include "platform/text.h"

namespace pm {

struct Shard {
  int index = 0;  // 0 .. count-1, as a Kubernetes indexed job numbers its pods
  int count = 1;
  bool operator==(const Shard&) const = default;
};

// The largest N accepted: more shards than that would not be sites any more.
constexpr int kMaxShards = 10000;

// "K/N" with 0 <= K < N <= kMaxShards, plain decimal digits; nullopt otherwise.
std::optional<Shard> ParseShard(std::string_view text);

// The identity bytes and their hash (64-bit FNV-1a).
Text SiteShardIdentity(const SiteConfig& site);
std::uint64_t SiteShardHash(const SiteConfig& site);

// True when `site` falls in `shard`.
bool InShard(const SiteConfig& site, const Shard& shard);

// "-shard-K-of-N", added to the names of the shard's log and summary files.
Text ShardFileSuffix(const Shard& shard);

}  // namespace pm
