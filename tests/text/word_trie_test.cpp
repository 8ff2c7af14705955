#include "text/word_trie.h"

#include <gtest/gtest.h>

#include <string>

namespace pm {
namespace {

// Plain bytes as characters: every letter is one character.
std::uint16_t ByteAt(const unsigned char* s, std::size_t, std::size_t i, std::size_t& len) {
  len = 1;
  return s[i];
}

const unsigned char* U(const std::string& s) { return reinterpret_cast<const unsigned char*>(s.data()); }

TEST(WordTrie, LongestWordAtAPosition) {
  WordTrie trie;
  std::string words[] = {"a", "ab", "abcd", "b", "ab"};
  std::int32_t index[5];
  for (int k = 0; k < 5; ++k) index[k] = trie.Add(U(words[k]), words[k].size(), ByteAt);
  // Many words after one first character: their edges are searched in halves.
  for (char c = 'e'; c <= 'z'; ++c) {
    std::string w = std::string("q") + c + c;
    trie.Add(U(w), w.size(), ByteAt);
  }
  trie.Finish();
  EXPECT_EQ(index[4], index[1]);  // an equal word keeps its first index
  EXPECT_EQ(trie.WordCount(), 4u + 22u);

  const struct {
    const char* text;
    std::size_t start, end, minChars;
    std::int32_t word;
    std::size_t wordEnd;
  } cases[] = {
      {"abcd", 0, 4, 1, index[2], 4},
      {"abcx", 0, 4, 1, index[1], 2},  // back to the last word passed
      {"abcd", 0, 3, 1, index[1], 2},  // the end cuts the long word off
      {"ax", 0, 2, 1, index[0], 1},
      {"ax", 0, 2, 2, -1, 0},          // one character is too short
      {"xab", 1, 3, 2, index[1], 3},
      {"b", 0, 1, 2, -1, 0},
      {"x", 0, 1, 1, -1, 0},
  };
  for (const auto& c : cases) {
    std::string text = c.text;
    WordTrie::Match m = trie.Longest(U(text), c.end, c.start, ByteAt, c.minChars);
    EXPECT_EQ(m.word, c.word) << c.text << " " << c.start << ".." << c.end;
    if (c.word >= 0) {
      EXPECT_EQ(m.end, c.wordEnd) << c.text;
    }
  }
  for (char c = 'e'; c <= 'z'; ++c) {
    std::string w = std::string("q") + c + c;
    EXPECT_EQ(trie.Longest(U(w), w.size(), 0, ByteAt, 2).end, 3u) << w;
    std::string miss = std::string("q") + c + 'a';
    EXPECT_LT(trie.Longest(U(miss), miss.size(), 0, ByteAt, 2).word, 0) << miss;
  }
}

TEST(WordTrie, GbCodeAtReadsOneOrTwoBytes) {
  const std::string s = "a\xD6\xD0\xB0";
  std::size_t len = 0;
  EXPECT_EQ(GbCodeAt(U(s), s.size(), 0, len), 'a');
  EXPECT_EQ(len, 1u);
  EXPECT_EQ(GbCodeAt(U(s), s.size(), 1, len), 0xD6D0);
  EXPECT_EQ(len, 2u);
  EXPECT_EQ(GbCodeAt(U(s), s.size(), 3, len), 0xB0);  // a lead byte cut off at the end
  EXPECT_EQ(len, 1u);
}

}  // namespace
}  // namespace pm
