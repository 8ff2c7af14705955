/*
 * Carries a category tree between three forms: the entries read from a site, the tree items with
 * their ticks, and the stored byte block. CategoryTreeItems puts the entries into tree order,
 * SerialiseTreeItems and ParseTreeItems write and read the block, and ChosenCategoryIds reduces
 * the items to the ticked ids. Writer and parser have to list the same fields in the same order.
 * The writer forces odd values into range, whereas the parser rejects the whole block at the first
 * thing that does not fit.
 */
#include "config/category_tree_data.h"

#include <zlib.h>

#include <cstdint>
#include <limits>
#include <optional>

namespace pm {
namespace {

constexpr std::string_view kMagic = "PMCT";
// A change of the layout needs a new number; blocks written before it then read as an empty tree
// instead of being misread.
constexpr unsigned char kVersion = 1;
// level, value, image, check, caption length
constexpr std::size_t kItemHead = 4 + 4 + 1 + 1 + 4;

void PutU32(std::string& out, std::uint32_t v) {
  // Shifting fixes the byte order whatever the machine's own is: 258 is written as 02 01 00 00.
  for (int i = 0; i < 4; ++i) out += static_cast<char>((v >> (8 * i)) & 0xFF);
}

std::uint32_t Crc(std::string_view bytes) {
  uLong crc = crc32(0L, Z_NULL, 0);
  // zlib takes at most uInt bytes at a time.
  while (!bytes.empty()) {
    const std::size_t n = std::min<std::size_t>(bytes.size(), std::numeric_limits<uInt>::max());
    crc = crc32(crc, reinterpret_cast<const Bytef*>(bytes.data()), static_cast<uInt>(n));
    bytes.remove_prefix(n);
  }
  return static_cast<std::uint32_t>(crc);
}

// A cursor over borrowed bytes, which must outlive it and the pieces it returns. Each read tests
// the remaining length first and, when too little is left, returns nothing and does not move.
class Reader {
 public:
  explicit Reader(std::string_view bytes) : bytes_(bytes) {}
  std::size_t Left() const { return bytes_.size() - pos_; }
  std::optional<std::uint32_t> U32() {
    if (Left() < 4) return std::nullopt;
    std::uint32_t v = 0;
    // The cast through unsigned char matters: a negative char would be sign-extended and set all
    // the higher bits.
    for (int i = 0; i < 4; ++i) v |= static_cast<std::uint32_t>(static_cast<unsigned char>(bytes_[pos_++])) << (8 * i);
    return v;
  }
  std::optional<unsigned char> U8() {
    if (Left() < 1) return std::nullopt;
    return static_cast<unsigned char>(bytes_[pos_++]);
  }
  std::optional<std::string_view> Bytes(std::size_t n) {
    if (Left() < n) return std::nullopt;
    std::string_view piece = bytes_.substr(pos_, n);
    pos_ += n;
    return piece;
  }

 private:
  std::string_view bytes_;
  std::size_t pos_ = 0;
};

}  // namespace

std::string SerialiseTreeItems(const std::vector<ui::TreeItem>& items) {
  std::string out(kMagic);
  out += static_cast<char>(kVersion);
  PutU32(out, static_cast<std::uint32_t>(items.size()));
  for (const ui::TreeItem& item : items) {
    PutU32(out, static_cast<std::uint32_t>(item.level < 0 ? 0 : item.level));
    PutU32(out, static_cast<std::uint32_t>(item.value));
    out += static_cast<char>(item.image < 0 || item.image > 255 ? 0 : item.image);
    // An unknown state becomes 2, no tick box, so it cannot turn into a chosen category.
    out += static_cast<char>(item.check < 0 || item.check > 2 ? 2 : item.check);
    PutU32(out, static_cast<std::uint32_t>(item.caption.size()));
    out += item.caption;
  }
  // The checksum is computed before PutU32 appends to the string, so it covers everything but
  // itself.
  PutU32(out, Crc(out));
  return out;
}

std::vector<ui::TreeItem> ParseTreeItems(std::string_view data) {
  constexpr std::size_t kFixed = kMagic.size() + 1 + 4 + 4;  // magic, version, count, CRC
  // The size test has to come first, as it makes the later indexing valid. The fixed parts are 4 +
  // 1 + 4 + 4 = 13 bytes, which is also the size of a stored empty tree.
  if (data.size() < kFixed || data.substr(0, kMagic.size()) != kMagic ||
      static_cast<unsigned char>(data[kMagic.size()]) != kVersion)
    return {};
  const std::string_view body = data.substr(0, data.size() - 4);
  Reader crc(data.substr(body.size()));
  if (crc.U32() != Crc(body)) return {};

  Reader in(body.substr(kMagic.size() + 1));
  const auto count = in.U32();
  // Every item takes at least its 14-byte head, so 28 bytes left allow a count of 2 at most. This
  // keeps a false count from making the reserve below ask for huge memory.
  if (!count || *count > in.Left() / kItemHead) return {};
  std::vector<ui::TreeItem> items;
  items.reserve(*count);
  int previousLevel = -1;
  for (std::uint32_t i = 0; i < *count; ++i) {
    const auto level = in.U32();
    const auto value = in.U32();
    const auto image = in.U8();
    const auto check = in.U8();
    const auto length = in.U32();
    if (!level || !value || !image || !check || !length) return {};
    const auto caption = in.Bytes(*length);
    // previousLevel starts at -1, so the first item must have level 0. After an item of level 1,
    // levels 0 to 2 are accepted and 3 is not.
    if (!caption || *level > static_cast<std::uint32_t>(previousLevel + 1) || *check > 2) return {};
    ui::TreeItem item;
    item.caption = Text(*caption);
    item.value = static_cast<std::int32_t>(*value);
    item.image = *image;
    item.check = *check;
    item.level = static_cast<int>(*level);
    previousLevel = item.level;
    items.push_back(std::move(item));
  }
  if (in.Left() != 0) return {};
  return items;
}

std::vector<ui::TreeItem> CategoryTreeItems(const std::vector<CategoryEntry>& entries, const std::set<int>& ticked) {
  // Children in page order under their parents; the tree order is the walk
  // of that hierarchy (an entry can hang under a parent met long before).
  std::vector<std::vector<int>> children(entries.size() + 1);  // the last: the top level
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const int parent = entries[i].parent;
    // `parent` is an index into entries and must point to an earlier one, which rules out cycles.
    // Anything else, such as -1 or the entry's own index, puts the entry at the top level.
    const bool valid = parent >= 0 && static_cast<std::size_t>(parent) < i;
    children[valid ? static_cast<std::size_t>(parent) : entries.size()].push_back(static_cast<int>(i));
  }
  std::vector<ui::TreeItem> items;
  items.reserve(entries.size());
  struct Frame {
    std::size_t node;
    std::size_t next;
    int level;
  };
  // The walk keeps its own stack, starting from an invisible root at level -1 so that top entries
  // get level 0. Entries A, B and C, with C under A, come out as A, C, B with levels 0, 1, 0.
  std::vector<Frame> stack{{entries.size(), 0, -1}};
  while (!stack.empty()) {
    Frame& top = stack.back();
    if (top.next == children[top.node].size()) {
      stack.pop_back();
      continue;
    }
    // Index and level are copied before the push below, which may move the stack's memory and
    // leave `top` dangling.
    const int index = children[top.node][top.next++];
    const int level = top.level + 1;
    const CategoryEntry& e = entries[static_cast<std::size_t>(index)];
    ui::TreeItem item;
    item.caption = e.name + "[" + std::to_string(e.id) + "]";
    item.value = e.id;
    item.image = e.selectable ? 0 : kNoTickImage;
    // A channel gets 2 even if its id is in `ticked`, and ticked ids that no entry carries
    // disappear here.
    item.check = !e.selectable ? 2 : ticked.count(e.id) != 0 ? 1 : 0;
    item.level = level;
    items.push_back(std::move(item));
    stack.push_back({static_cast<std::size_t>(index), 0, level});
  }
  return items;
}

Text ChosenCategoryIds(const std::vector<ui::TreeItem>& items) {
  Text ids;
  for (const ui::TreeItem& item : items) {
    if (item.check != 1) continue;
    if (!ids.empty()) ids += ',';
    ids += std::to_string(item.value);
  }
  return ids;
}

}  // namespace pm
