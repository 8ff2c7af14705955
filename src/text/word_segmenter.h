#pragma once
// Keyword extraction: cuts a text into dictionary words by longest match and
// returns the words that occur most often.
#include <atomic>
#include <cstdint>
#include <mutex>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/text.h"
#include "text/word_trie.h"

namespace pm {

class WordSegmenter {
 public:
  // The process's segmenter, loaded with the built-in dictionary on first use.
  static WordSegmenter& Instance();

  // The built-in dictionary: GB18030 words between single spaces, longest first.
  static std::string_view BuiltInDictionary();

  // `dictionary` in the built-in form (words between single spaces, lower case).
  explicit WordSegmenter(std::string_view dictionary);
  WordSegmenter(const WordSegmenter&) = delete;
  WordSegmenter& operator=(const WordSegmenter&) = delete;

  // At most n words of `text` (n < 1 counts as 5), most frequent first, joined
  // by ","; among equal counts the word that first occurs later ranks higher.
  // HTML tags and the common entities are removed first; matching ignores the
  // case of ASCII letters, the words come out as written. Empty when no
  // dictionary word occurs. Callers on several threads take turns; one waiting
  // on the window's thread keeps processing window events.
  Text TopWords(std::string_view text, int n);

  // True while a call is under way.
  bool Busy() const { return busy_.load(std::memory_order_acquire); }

 private:
  struct Tally {
    std::uint32_t count = 0;
    std::uint32_t first = 0;   // index of the first occurrence in the word list
    std::uint32_t offset = 0;  // its byte position in the cleaned text
    std::uint32_t length = 0;
  };

  void Build(std::string_view dictionary);
  void Clean(std::string_view text);

  WordTrie trie_;

  std::mutex turn_;  // one call at a time
  std::atomic<bool> busy_{false};
  // Working state of the current call, kept to reuse its memory.
  Text cleaned_;
  Text scratch_;
  std::vector<std::uint32_t> closings_;
  std::vector<std::uint32_t> tallyOfWord_;  // dictionary word -> tally index + 1
  std::vector<std::int32_t> touched_;
  std::unordered_map<std::string_view, std::uint32_t> tallyOfSpelling_;
  std::vector<Tally> tallies_;
};

// Shorthand for WordSegmenter::Instance().TopWords(text, n).
Text TopWords(std::string_view text, int n);

}  // namespace pm
