#pragma once
// A trie of words over their characters, answering the longest word that
// starts at a position of a text. Characters are 16-bit codes: the caller
// decides how text bytes become codes (see GbCodeAt), the same way for the
// words and for the text.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace pm {

// The character of a GBK text at `i` and its byte length: a byte below 80
// hex, or a byte of 80 hex or more with the byte after it (cut off at `n`,
// it stands alone).
inline std::uint16_t GbCodeAt(const unsigned char* s, std::size_t n, std::size_t i, std::size_t& len) {
  if (s[i] >= 0x80 && i + 1 < n) {
    len = 2;
    return static_cast<std::uint16_t>((s[i] << 8) | s[i + 1]);
  }
  len = 1;
  return s[i];
}

class WordTrie {
 public:
  WordTrie() : root_(0x10000, -1) {}

  // Adds the word s[0, n), cut into characters by `codeAt`, and returns its
  // index; a word added before keeps the index it got then. Indexes count
  // from 0 in the order of first addition. Call Finish after the last word.
  template <class CodeAt>
  std::int32_t Add(const unsigned char* s, std::size_t n, CodeAt codeAt) {
    std::int32_t node = -1;
    for (std::size_t i = 0; i < n;) {
      std::size_t len = 1;
      node = Step(node, codeAt(s, n, i, len));
      i += len;
    }
    if (node < 0) return -1;
    std::int32_t& word = building_[static_cast<std::size_t>(node)].word;
    if (word < 0) word = static_cast<std::int32_t>(wordCount_++);
    return word;
  }
  // Packs the trie for lookups.
  void Finish();

  std::size_t WordCount() const { return wordCount_; }

  struct Match {
    std::int32_t word = -1;  // -1: no word starts here
    std::size_t end = 0;     // byte position after the word
  };
  // The longest word of at least `minChars` characters that starts at
  // s[start] and ends by s[n].
  template <class CodeAt>
  Match Longest(const unsigned char* s, std::size_t n, std::size_t start, CodeAt codeAt,
                std::size_t minChars = 1) const {
    Match match;
    std::size_t len = 1;
    const std::uint16_t first = codeAt(s, n, start, len);
    std::size_t j = start + len;
    std::uint16_t code = 0;
    std::int32_t node = -1;
    if (minChars >= 2) {
      // Most positions of a text begin no word; the small pair filter tells
      // them without touching the trie. The others find the node of their
      // first two characters in one probe of the pair table, not by a search
      // among the many children of a first character.
      if (j >= n) return match;
      code = codeAt(s, n, j, len);
      if (!MayFollow(first, code)) return match;
    } else {
      node = root_[first];
      if (node < 0) return match;
      if (nodes_[static_cast<std::size_t>(node)].word >= 0) match = Match{nodes_[static_cast<std::size_t>(node)].word, j};
      if (j >= n) return match;
      code = codeAt(s, n, j, len);
    }
    for (std::size_t chars = 2;; ++chars) {
      node = chars == 2 && minChars >= 2 ? PairNode(first, code) : Child(nodes_[static_cast<std::size_t>(node)], code);
      if (node < 0) break;
      j += len;
      const Node& here = nodes_[static_cast<std::size_t>(node)];
      if (here.word >= 0 && chars >= minChars) match = Match{here.word, j};
      if (here.edgeCount == 0 || j >= n) break;
      code = codeAt(s, n, j, len);
    }
    return match;
  }

 private:
  struct Node {
    std::uint32_t firstEdge = 0;
    std::uint32_t edgeCount = 0;
    std::int32_t word = -1;  // index of the word ending here, -1 for none
  };
  struct Edge {
    std::uint16_t code;
    std::uint32_t child;
  };
  struct Building {
    std::vector<std::pair<std::uint16_t, std::uint32_t>> children;
    std::int32_t word = -1;
  };

  std::int32_t Step(std::int32_t node, std::uint16_t code);

  static constexpr int kPairBits = 17;
  static std::uint32_t PairHash(std::uint16_t first, std::uint16_t second) {
    return ((static_cast<std::uint32_t>(first) << 16 | second) * 2654435761u) >> (32 - kPairBits);
  }
  // False when no word begins with these two characters.
  bool MayFollow(std::uint16_t first, std::uint16_t second) const {
    std::uint32_t h = PairHash(first, second);
    return (pairs_[h >> 6] >> (h & 63)) & 1;
  }

  // The node of the two-character prefix first, second; -1 when no word
  // begins so.
  std::int32_t PairNode(std::uint16_t first, std::uint16_t second) const {
    const std::uint32_t key = static_cast<std::uint32_t>(first) << 16 | second;
    for (std::uint32_t at = (key * 2654435761u) >> pairShift_;; at = (at + 1) & pairMask_) {
      const PairSlot& slot = pairSlots_[at];
      if (slot.node < 0 || slot.key == key) return slot.node;
    }
  }

  std::int32_t Child(const Node& from, std::uint16_t code) const {
    const Edge* e = edges_.data() + from.firstEdge;
    const Edge* end = e + from.edgeCount;
    if (from.edgeCount > 8) {
      // Binary search down to a short run.
      while (end - e > 8) {
        const Edge* mid = e + (end - e) / 2;
        if (mid->code < code) {
          e = mid + 1;
        } else {
          end = mid + 1;
        }
      }
    }
    for (; e != end; ++e)
      if (e->code == code) return static_cast<std::int32_t>(e->child);
    return -1;
  }

  std::vector<std::int32_t> root_;  // first character code -> node, -1 for none
  std::vector<Node> nodes_;
  std::vector<Edge> edges_;
  std::vector<std::uint64_t> pairs_ = std::vector<std::uint64_t>(std::size_t{1} << (kPairBits - 6));
  struct PairSlot {
    std::uint32_t key = 0;
    std::int32_t node = -1;  // -1: an empty slot
  };
  // Open addressing, at most half full: two-character prefix -> node.
  std::vector<PairSlot> pairSlots_ = std::vector<PairSlot>(2);
  std::uint32_t pairShift_ = 31, pairMask_ = 1;
  std::vector<Building> building_;  // until Finish
  std::size_t wordCount_ = 0;
};

}  // namespace pm
