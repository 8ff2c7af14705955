/*
 * Decides which shard a site belongs to, from the site's own fields alone. InShard reduces the
 * hash of the identity bytes modulo the count, so separate processes agree without talking to each
 * other.
 */
#include "run/site_shard.h"


#include "platform/gbtext.h"
#include "twcms/admin_session.h"

namespace pm {

namespace {

std::optional<int> Decimal(std::string_view digits) {
  // Five digits admit 10000, the largest count, and cannot overflow an int.
  if (digits.empty() || digits.size() > 5) return std::nullopt;
  int value = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
  }
  return value;
}

}  // namespace

std::optional<Shard> ParseShard(std::string_view text) {
  // Splits at the first slash; in "1/2/3" the rest, "2/3", then fails the digit check.
  const std::size_t slash = text.find('/');
  if (slash == std::string_view::npos) return std::nullopt;
  const std::optional<int> index = Decimal(text.substr(0, slash));
  const std::optional<int> count = Decimal(text.substr(slash + 1));
  if (!index || !count || *count < 1 || *count > kMaxShards || *index >= *count) return std::nullopt;
  return Shard{*index, *count};
}

Text SiteShardIdentity(const SiteConfig& site) {
  Text identity = ToLowerAscii(NormaliseUrlPart(site.domain));
  // Keeps the parts apart: "ab" with "c" and "a" with "bc" would otherwise give the same bytes.
  identity += '\0';
  identity += AdminDirectoryFromEntry(site.adminDirectory);
  return identity;
}

std::uint64_t SiteShardHash(const SiteConfig& site) {
  std::uint64_t hash = 14695981039346656037ull;
  // Bytes must be unsigned: a sign-extended one from 0x80 up would change the hash.
  for (unsigned char c : SiteShardIdentity(site)) {
    hash ^= c;
    hash *= 1099511628211ull;
  }
  return hash;
}

bool InShard(const SiteConfig& site, const Shard& shard) {
  return SiteShardHash(site) % static_cast<std::uint64_t>(shard.count) == static_cast<std::uint64_t>(shard.index);
}

Text ShardFileSuffix(const Shard& shard) {
  return "-shard-" + std::to_string(shard.index) + "-of-" + std::to_string(shard.count);
}

}  // namespace pm
