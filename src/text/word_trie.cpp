/*
 * Builds a word trie in two phases. While words are added, each node owns a small vector of
 * children. Finishing flattens those into one node array and one edge array, derives the
 * two-character filter and hash table that the lookups start from, and then drops the growing
 * form. Node numbers carry over unchanged, so child links and root entries stay valid.
 */
#include "text/word_trie.h"

#include <algorithm>

namespace pm {

std::int32_t WordTrie::Step(std::int32_t node, std::uint16_t code) {
  // The first character is looked up directly, the others among the children.
  if (node < 0) {
    std::int32_t& first = root_[code];
    if (first < 0) {
      first = static_cast<std::int32_t>(building_.size());
      building_.emplace_back();
    }
    return first;
  }
  for (auto& [c, child] : building_[static_cast<std::size_t>(node)].children)
    if (c == code) return static_cast<std::int32_t>(child);
  auto next = static_cast<std::uint32_t>(building_.size());
  building_.emplace_back();
  // The parent is indexed afresh because the emplace_back before may have moved the nodes, which
  // would leave an earlier reference dangling.
  building_[static_cast<std::size_t>(node)].children.emplace_back(code, next);
  return static_cast<std::int32_t>(next);
}

void WordTrie::Finish() {
  nodes_.resize(building_.size());
  edges_.clear();
  for (std::size_t k = 0; k < building_.size(); ++k) {
    auto& children = building_[k].children;
    // Child searches a node's edges by binary search, so they must ascend by code.
    std::sort(children.begin(), children.end());
    nodes_[k].firstEdge = static_cast<std::uint32_t>(edges_.size());
    nodes_[k].edgeCount = static_cast<std::uint32_t>(children.size());
    nodes_[k].word = building_[k].word;
    for (auto& [code, child] : children) edges_.push_back(Edge{code, child});
  }
  std::size_t pairCount = 0;
  for (std::size_t code = 0; code < root_.size(); ++code)
    if (root_[code] >= 0) pairCount += building_[static_cast<std::size_t>(root_[code])].children.size();
  // At least twice as many slots as pairs: 5 pairs need 10, so bits ends at 4 with 16 slots. The
  // free slots are what ends a probe for an absent pair.
  std::uint32_t bits = 1;
  while ((std::size_t{1} << bits) < pairCount * 2) ++bits;
  pairSlots_.assign(std::size_t{1} << bits, PairSlot{});
  pairShift_ = 32 - bits;
  pairMask_ = (std::uint32_t{1} << bits) - 1;
  for (std::size_t code = 0; code < root_.size(); ++code) {
    if (root_[code] < 0) continue;
    for (auto& [second, child] : building_[static_cast<std::size_t>(root_[code])].children) {
      std::uint32_t h = PairHash(static_cast<std::uint16_t>(code), second);
      // Different pairs can share a bit, so a set bit only means "perhaps"; the key in the pair
      // table decides.
      pairs_[h >> 6] |= std::uint64_t{1} << (h & 63);
      const std::uint32_t key = static_cast<std::uint32_t>(code) << 16 | second;
      std::uint32_t at = (key * 2654435761u) >> pairShift_;
      while (pairSlots_[at].node >= 0) at = (at + 1) & pairMask_;
      pairSlots_[at] = PairSlot{key, static_cast<std::int32_t>(child)};
    }
  }
  building_.clear();
  building_.shrink_to_fit();
}

}  // namespace pm
