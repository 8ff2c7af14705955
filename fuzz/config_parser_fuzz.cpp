// The configuration store on arbitrary file contents and edits. Checks that
// loading is lossless, that a written value reads back, and that the store's
// indexed text after every edit is exactly what loading its own text gives.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "config/config_store.h"
#include "platform/charset.h"

namespace {

void CheckSameAsReloaded(const pm::ConfigStore& store, const std::string& section, const std::string& key) {
  pm::ConfigStore fresh;
  const std::string text = store.Contents();
  fresh.SetContents(text);
  if (fresh.Contents() != text) std::abort();
  if (fresh.ReadRaw(section, key, "\x01") != store.ReadRaw(section, key, "\x01")) std::abort();
}

bool Plain(const std::string& s) { return s.find("\r\n") == std::string::npos; }
bool UsableKey(const std::string& k) {
  return Plain(k) && k.find('=') == std::string::npos && (k.empty() || k[0] != '[');
}
bool ValidGb(const std::string& s) { return pm::Utf8ToGb(pm::GbToUtf8(s)) == s; }

std::string ReplaceEvery(std::string s, const std::string& from, const std::string& to) {
  for (std::size_t at = 0; (at = s.find(from, at)) != std::string::npos; at += to.size()) s.replace(at, from.size(), to);
  return s;
}
// The file keeps a line break of a text as the mark "┊*┊". A text that holds
// the mark, or whose own characters next to a break spell it again with the
// break's mark ("┊*" before a break), reads back otherwise: that is the file
// format's, not the store's.
bool SurvivesLineBreakMark(const std::string& s) {
  static const std::string mark = "\xA9\xAE*\xA9\xAE";
  return ReplaceEvery(ReplaceEvery(s, "\r\n", mark), mark, "\r\n") == s;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider in(data, size);
  const std::string section = in.ConsumeRandomLengthString(24);
  const std::string key = in.ConsumeRandomLengthString(24);
  const std::string value = in.ConsumeRandomLengthString(48);
  const std::vector<uint8_t> ops = in.ConsumeBytes<uint8_t>(in.ConsumeIntegralInRange<size_t>(0, 6));
  const std::string file = in.ConsumeRemainingBytesAsString();

  pm::ConfigStore store;  // bound to no file: every change stays in memory
  store.SetContents(file);
  if (store.Contents() != file) std::abort();

  for (uint8_t op : ops) {
    switch (op % 7) {
      case 0: {
        store.WriteRaw(section, key, value);
        if (Plain(section) && UsableKey(key) && Plain(value) && store.ReadRaw(section, key, "\x01") != value) {
          std::abort();
        }
        break;
      }
      case 1: store.DeleteSection(section); break;
      case 2: store.DeleteSection(section, key); break;
      case 3:
        store.SetSection(section);
        store.WriteText(key, value);
        // Text round-trips when it is valid GB18030 and the line-break mark cannot mistake it.
        if (Plain(section) && UsableKey(key) && ValidGb(value) && SurvivesLineBreakMark(value) &&
            store.ReadText(key, "") != value) {
          std::abort();
        }
        break;
      case 4:
        store.SetSection(section);
        (void)store.ReadNumber(key, 1.5);
        (void)store.ReadBool(key, true);
        store.WriteNumber(key, static_cast<double>(value.size()) / 3);
        break;
      case 5: store.WriteRaw(section, key, value + "\r\n" + file.substr(0, 64)); break;
      case 6: store.SetContents(value + file); break;
    }
    CheckSameAsReloaded(store, section, key);
  }
  return 0;
}
