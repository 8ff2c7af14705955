/*
 * Turns GBK text into pinyin from two embedded tables, each parsed once on first use into views of
 * the embedded bytes. One table is addressed by character code and gives single readings; the
 * other is a trie of words whose readings lie in one flat list. The conversion walks the text line
 * by line, asks the word table first and falls back to the character table, while a ticker lets
 * window events through during long runs.
 */
#include "texttools/pinyin.h"

#include <chrono>
#include <cstring>

#include "platform/event_pump.h"

extern "C" const char pm_pinyin_data[];
extern "C" const char pm_pinyin_data_end[];
extern "C" const char pm_pinyin_words[];
extern "C" const char pm_pinyin_words_end[];

namespace pm {

namespace {

inline char Upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; }

// Runs the event pump at most every 20 ms; reading the clock only every 256
// characters keeps long conversions fast.
class PumpTicker {
 public:
  PumpTicker() : last_(std::chrono::steady_clock::now()) {}
  void Tick() {
    // The clock is first read on the 256th call, so short texts never read it or run the pump.
    if ((++ticks_ & 0xFF) != 0) return;
    auto now = std::chrono::steady_clock::now();
    if (now - last_ < std::chrono::milliseconds(20)) return;
    ProcessPendingEvents();
    // Read again after pumping, so that time spent in event handlers does not count towards the
    // next 20 ms.
    last_ = std::chrono::steady_clock::now();
  }

 private:
  unsigned ticks_ = 0;
  std::chrono::steady_clock::time_point last_;
};

}  // namespace

const PinyinTable& PinyinTable::Instance() {
  static const PinyinTable table(
      std::string_view(pm_pinyin_data, static_cast<std::size_t>(pm_pinyin_data_end - pm_pinyin_data)));
  return table;
}

PinyinTable::PinyinTable(std::string_view data) {
  std::size_t slot = 0;
  std::size_t pos = 0;
  while (pos < data.size() && slot < entries_.size()) {
    std::size_t eol = data.find('\n', pos);
    if (eol == std::string_view::npos) eol = data.size();
    std::string_view line = data.substr(pos, eol - pos);
    Entry& entry = entries_[slot];
    std::size_t start = 0;
    while (start < line.size() && entry.count < kMaxReadings) {
      std::size_t end = line.find(' ', start);
      if (end == std::string_view::npos) end = line.size();
      // Stores a view, not a copy, so the data must outlive the table. Doubled spaces yield no
      // empty reading.
      if (end > start) entry.readings[entry.count++] = line.substr(start, end - start);
      start = end + 1;
    }
    ++slot;
    pos = eol + 1;
  }
}

int PinyinTable::ReadingCount(unsigned char lead, unsigned char trail) const {
  int slot = Slot(lead, trail);
  return slot < 0 ? 0 : entries_[slot].count;
}

std::string_view PinyinTable::Reading(unsigned char lead, unsigned char trail, int index) const {
  int slot = Slot(lead, trail);
  if (slot < 0 || index < 0 || index >= entries_[slot].count) return {};
  return entries_[slot].readings[index];
}

std::string_view PinyinWords::BuiltInData() {
  return std::string_view(pm_pinyin_words, static_cast<std::size_t>(pm_pinyin_words_end - pm_pinyin_words));
}

const PinyinWords& PinyinWords::Instance() {
  static const PinyinWords words(BuiltInData());
  return words;
}

PinyinWords::PinyinWords(std::string_view data) {
  std::size_t pos = 0;
  while (pos < data.size()) {
    std::size_t eol = data.find('\n', pos);
    if (eol == std::string_view::npos) eol = data.size();
    std::string_view line = data.substr(pos, eol - pos);
    pos = eol + 1;
    std::size_t space = line.find(' ');
    if (space == std::string_view::npos) continue;
    const auto* word = reinterpret_cast<const unsigned char*>(line.data());
    std::size_t chars = 0;
    // Counts characters with the same cutting that the trie uses, so the count agrees with the
    // steps of a later match.
    for (std::size_t i = 0; i < space; ++chars) {
      std::size_t len = 1;
      GbCodeAt(word, space, i, len);
      i += len;
    }
    const std::size_t first = readings_.size();
    for (std::size_t start = space + 1; start < line.size();) {
      std::size_t end = line.find(' ', start);
      if (end == std::string_view::npos) end = line.size();
      if (end > start) readings_.push_back(line.substr(start, end - start));
      start = end + 1;
    }
    const std::size_t count = readings_.size() - first;
    const std::size_t known = trie_.WordCount();
    // The order of the tests matters: Add runs only for a line that passed the others, because a
    // new word gets the next index and must get its firstReading_ entry below. A repeated word
    // returns an index below `known`; its readings are taken back and the first entry stands.
    if (chars < 2 || count != chars || trie_.Add(word, space, GbCodeAt) < static_cast<std::int32_t>(known)) {
      readings_.resize(first);
      continue;
    }
    firstReading_.push_back(static_cast<std::uint32_t>(first));
  }
  trie_.Finish();
}

Text ToPinyin(std::string_view text, int style, bool initialsOnly, std::string_view separator) {
  if (style == 0) return Text();
  const PinyinTable& table = PinyinTable::Instance();
  const PinyinWords& words = PinyinWords::Instance();
  PumpTicker pump;
  Text out;
  out.reserve(text.size() * 4);
  long converted = 0;
  const std::size_t n = text.size();
  std::size_t pos = 0;
  while (pos < n) {
    const char* lf = static_cast<const char*>(std::memchr(text.data() + pos, '\n', n - pos));
    std::size_t next = lf ? static_cast<std::size_t>(lf - text.data()) : n;
    std::size_t end = next;
    if (lf && end > pos && text[end - 1] == '\r') --end;

    bool previousConverted = false;
    PinyinWords::Match word;  // the word being read, while i < word.end
    for (std::size_t i = pos; i < end;) {
      const auto lead = static_cast<unsigned char>(text[i]);
      // Bounded by the line's end, not the text's, so a stray lead byte there stands alone and
      // cannot swallow the line break.
      std::size_t len = (lead >= 0x80 && i + 1 < end) ? 2 : 1;
      const bool last = i + len >= end;
      std::string_view reading;
      if (len == 2) {
        // A new search starts only once the previous word is used up. Without a match word.end is
        // 0, so the character falls through to the single table.
        if (i >= word.end) word = words.Longest(text, i, end);
        if (i < word.end) {
          // Takes one reading per character; the pointer moves in step with i until the word ends.
          reading = *word.readings++;
        } else {
          int slot = PinyinTable::Slot(lead, static_cast<unsigned char>(text[i + 1]));
          if (slot >= 0 && table.entries_[slot].count != 0) reading = table.entries_[slot].readings[0];
        }
      }
      if (reading.empty()) {
        out.append(text.data() + i, len);
        previousConverted = false;
      } else {
        ++converted;
        // A converted neighbour has already written the separator after itself, so one is added
        // here only behind unconverted text. With a space, a银行b becomes "a yin hang b" in lower
        // case.
        if (i > pos && !previousConverted) out.append(separator);
        std::size_t at = out.size();
        if (initialsOnly) {
          out.push_back(reading[0]);
        } else {
          out.append(reading);
        }
        if (style == 3) {
          for (std::size_t k = at; k < out.size(); ++k) out[k] = Upper(out[k]);
        } else if (style == 2 || (style == 1 && converted == 1)) {
          out[at] = Upper(out[at]);
        }
        if (!last) out.append(separator);
        previousConverted = true;
      }
      i += len;
      pump.Tick();
    }
    // Written only when text follows the LF, which drops a final break: "a\n\n" comes out as
    // "a\r\n".
    if (lf && next + 1 < n) out.append("\r\n");
    pos = next + 1;
  }
  return out;
}

}  // namespace pm
