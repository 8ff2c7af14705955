#include "texttools/pinyin.h"

#include <chrono>
#include <cstring>

#include "platform/event_pump.h"

extern "C" const char pm_pinyin_data[];
extern "C" const char pm_pinyin_data_end[];

namespace pm {

namespace {

inline char Upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; }

// Runs the event pump at most every 20 ms; reading the clock only every 256
// characters keeps long conversions fast.
class PumpTicker {
 public:
  PumpTicker() : last_(std::chrono::steady_clock::now()) {}
  void Tick() {
    if ((++ticks_ & 0xFF) != 0) return;
    auto now = std::chrono::steady_clock::now();
    if (now - last_ < std::chrono::milliseconds(20)) return;
    ProcessPendingEvents();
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
      if (end > start) entry.readings[entry.count++] = line.substr(start, end - start);
      start = end + 1;
    }
    ++slot;
    pos = eol + 1;
  }
}

int PinyinTable::Slot(unsigned char lead, unsigned char trail) {
  if (lead < 0xB0 || lead > 0xF7 || trail < 0xA1 || trail > 0xFE) return -1;
  return (lead - 0xB0) * kTrails + (trail - 0xA1);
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

Text ToPinyin(std::string_view text, int style, bool initialsOnly, std::string_view separator) {
  if (style == 0) return Text();
  const PinyinTable& table = PinyinTable::Instance();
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
    for (std::size_t i = pos; i < end;) {
      const auto lead = static_cast<unsigned char>(text[i]);
      std::size_t len = (lead >= 0x80 && i + 1 < end) ? 2 : 1;
      const bool last = i + len >= end;
      int slot = len == 2 ? PinyinTable::Slot(lead, static_cast<unsigned char>(text[i + 1])) : -1;
      const PinyinTable::Entry* entry = slot >= 0 ? &table.entries_[slot] : nullptr;
      if (entry == nullptr || entry->count == 0) {
        out.append(text.data() + i, len);
        previousConverted = false;
      } else {
        ++converted;
        if (i > pos && !previousConverted) out.append(separator);
        std::string_view reading = entry->readings[0];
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
    if (lf && next + 1 < n) out.append("\r\n");
    pos = next + 1;
  }
  return out;
}

}  // namespace pm
