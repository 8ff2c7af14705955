#include "text/word_segmenter.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <thread>

#include "platform/event_pump.h"

extern "C" const char pm_dictionary_data[];
extern "C" const char pm_dictionary_data_end[];

namespace pm {

namespace {

// Removed from the text in this order, each in one left-to-right pass, ASCII
// letters compared without case.
constexpr std::string_view kEntities[] = {
    "&ndash;",  "&mdash;",  "&ldquo;", "&rdquo;", "&nbsp;",   "&lt;",    "&gt;",    "&quot;",  "&times;", "&divide;",
    "&middot;", "&hellip;", "&lsquo;", "&rsquo;", "&permil;", "&prime;", "&Prime;", "&larr;",  "&uarr;",  "&rarr;",
    "&darr;",   "&radic;",  "&prop;",  "&infin;", "&ang;",    "&and;",   "&or;",    "&cap;",   "&cup;",   "&int;",
    "&there4;", "&sim;",    "&asymp;", "&ne;",    "&equiv;",  "&le;",    "&ge;",    "&oplus;", "&perp;",  "&amp;",
};

inline unsigned char Lower(unsigned char c) { return (c >= 'A' && c <= 'Z') ? c + 32 : c; }

// The character at `i`: an ASCII byte (letters folded to lower case), a CR LF
// pair, or a byte of 80 hex or more with the byte after it. Returns its code
// and stores its byte length.
inline std::uint16_t CodeAt(const unsigned char* s, std::size_t n, std::size_t i, std::size_t& len) {
  unsigned char b = s[i];
  if (b < 0x80) {
    if (b == '\r' && i + 1 < n && s[i + 1] == '\n') {
      len = 2;
      return 0x0D0A;
    }
    len = 1;
    return Lower(b);
  }
  if (i + 1 < n) {
    len = 2;
    return static_cast<std::uint16_t>((b << 8) | s[i + 1]);
  }
  len = 1;
  return b;
}

bool EqualNoCase(const char* text, std::string_view needle) {
  for (std::size_t k = 0; k < needle.size(); ++k) {
    if (Lower(static_cast<unsigned char>(text[k])) != Lower(static_cast<unsigned char>(needle[k]))) return false;
  }
  return true;
}

// Removes every occurrence of `entity` in place; '&' never is a trail byte, so
// a byte search finds only whole characters.
void RemoveAll(Text& text, std::string_view entity) {
  const std::size_t n = text.size();
  char* data = text.data();
  std::size_t read = 0, write = 0;
  while (read < n) {
    const void* amp = std::memchr(data + read, '&', n - read);
    std::size_t at = amp ? static_cast<std::size_t>(static_cast<const char*>(amp) - data) : n;
    if (write != read) std::memmove(data + write, data + read, at - read);
    write += at - read;
    read = at;
    if (read >= n) break;
    if (n - read >= entity.size() && EqualNoCase(data + read, entity)) {
      read += entity.size();
    } else {
      data[write++] = data[read++];
    }
  }
  text.resize(write);
}

}  // namespace

std::string_view WordSegmenter::BuiltInDictionary() {
  return std::string_view(pm_dictionary_data, static_cast<std::size_t>(pm_dictionary_data_end - pm_dictionary_data));
}

WordSegmenter& WordSegmenter::Instance() {
  static WordSegmenter segmenter(BuiltInDictionary());
  return segmenter;
}

WordSegmenter::WordSegmenter(std::string_view dictionary) { Build(dictionary); }

void WordSegmenter::Build(std::string_view dictionary) {
  // Words of one character never match (the window holds two); among equal
  // words only the first counts, as a plain search would find it.
  const auto* bytes = reinterpret_cast<const unsigned char*>(dictionary.data());
  std::size_t pos = 0;
  while (pos < dictionary.size()) {
    std::size_t end = dictionary.find(' ', pos);
    if (end == std::string_view::npos) end = dictionary.size();
    std::size_t chars = 0;
    for (std::size_t i = pos; i < end; ++chars) {
      std::size_t len = 1;
      CodeAt(bytes + pos, end - pos, i - pos, len);
      i += len;
    }
    if (chars >= 2) trie_.Add(bytes + pos, end - pos, CodeAt);
    pos = end + 1;
  }
  trie_.Finish();
  tallyOfWord_.assign(trie_.WordCount(), 0);
}

void WordSegmenter::Clean(std::string_view text) {
  // Tags: from the end towards the start, each "<" takes away everything up
  // to the nearest ">" after it in the text as cleaned so far. The reversed
  // output is a stack; `closings_` holds the positions of its ">" bytes.
  scratch_.clear();
  scratch_.reserve(text.size());
  closings_.clear();
  for (std::size_t i = text.size(); i-- > 0;) {
    char c = text[i];
    if (c == '<' && !closings_.empty()) {
      scratch_.resize(closings_.back());
      closings_.pop_back();
      continue;
    }
    if (c == '>') closings_.push_back(static_cast<std::uint32_t>(scratch_.size()));
    scratch_.push_back(c);
  }
  cleaned_.assign(scratch_.rbegin(), scratch_.rend());
  if (cleaned_.find('&') == Text::npos) return;
  for (std::string_view entity : kEntities) RemoveAll(cleaned_, entity);
}

Text WordSegmenter::TopWords(std::string_view text, int n) {
  if (n < 1) n = 5;
  std::unique_lock turn(turn_, std::defer_lock);
  if (!PumpServesThisThread()) {
    // A worker sleeps until the call before has ended and is woken at once.
    turn.lock();
  } else {
    // The window's thread keeps its events going meanwhile.
    while (!turn.try_lock()) {
      ProcessPendingEvents();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }
  busy_.store(true, std::memory_order_release);
  struct Release {
    std::atomic<bool>& flag;
    ~Release() { flag.store(false, std::memory_order_release); }
  } release{busy_};

  Clean(text);
  const auto* s = reinterpret_cast<const unsigned char*>(cleaned_.data());
  const std::size_t size = cleaned_.size();
  tallies_.clear();
  tallyOfSpelling_.clear();
  touched_.clear();
  std::uint32_t hits = 0;

  for (std::size_t t = 0; t < size;) {
    const WordTrie::Match match = trie_.Longest(s, size, t, CodeAt, 2);
    if (match.word < 0) {
      std::size_t len = 1;
      CodeAt(s, size, t, len);
      t += len;
      continue;
    }
    const std::int32_t word = match.word;
    const std::size_t wordEnd = match.end;
    // Spellings with capitals count apart from the lower-case word.
    bool capitals = false;
    for (std::size_t k = t; k < wordEnd; k += s[k] < 0x80 ? 1 : 2) {
      if (s[k] >= 'A' && s[k] <= 'Z') {
        capitals = true;
        break;
      }
    }
    std::uint32_t* slot;
    if (capitals) {
      slot = &tallyOfSpelling_[std::string_view(cleaned_.data() + t, wordEnd - t)];
    } else {
      slot = &tallyOfWord_[static_cast<std::size_t>(word)];
      if (*slot == 0) touched_.push_back(word);
    }
    if (*slot == 0) {
      tallies_.push_back(Tally{0, hits, static_cast<std::uint32_t>(t), static_cast<std::uint32_t>(wordEnd - t)});
      *slot = static_cast<std::uint32_t>(tallies_.size());
    }
    ++tallies_[*slot - 1].count;
    ++hits;
    t = wordEnd;
  }
  for (std::int32_t word : touched_) tallyOfWord_[static_cast<std::size_t>(word)] = 0;

  // Highest count first; among equal counts the later first occurrence first.
  std::size_t take = std::min<std::size_t>(static_cast<std::size_t>(n), tallies_.size());
  auto higher = [](const Tally& a, const Tally& b) {
    return a.count != b.count ? a.count > b.count : a.first > b.first;
  };
  std::partial_sort(tallies_.begin(), tallies_.begin() + static_cast<std::ptrdiff_t>(take), tallies_.end(), higher);
  Text result;
  for (std::size_t k = 0; k < take; ++k) {
    if (k) result.push_back(',');
    result.append(cleaned_, tallies_[k].offset, tallies_[k].length);
  }
  return result;
}

Text TopWords(std::string_view text, int n) { return WordSegmenter::Instance().TopWords(text, n); }

}  // namespace pm
