/*
 * Makes random groups of letters, digits or Chinese characters and converts text to full-width or
 * traditional forms. GenerateGroups is the driver: it draws a length, calls the supplied maker for
 * each group and joins the results. Traditional conversion goes from GBK to UTF-8, through one
 * shared OpenCC converter and back, then is checked character by character so that the result
 * still fits GBK.
 */
#include "texttools/random_text.h"

#include <opencc/opencc.h>

#include <algorithm>
#include <mutex>

#include "platform/charset.h"
#include "platform/clock.h"
#include "platform/event_pump.h"
#include "platform/gbtext.h"

namespace pm {

namespace {

enum class CharClass { Digit, Lower, Upper };

// One converter for the process; OpenCC loads its dictionaries on opening,
// which is too slow to repeat per group.
class SimplifiedToTraditional {
 public:
  static SimplifiedToTraditional& Instance() {
    static SimplifiedToTraditional converter;
    return converter;
  }
  // UTF-8 in and out; the input back when OpenCC is unavailable.
  std::string Convert(const std::string& utf8) {
    // The handle is shared by the whole process, so callers use it one at a time.
    std::lock_guard<std::mutex> hold(lock_);
    if (handle_ == Failed()) return utf8;
    char* out = opencc_convert_utf8(handle_, utf8.data(), utf8.size());
    if (out == nullptr) return utf8;
    // The result is copied before OpenCC's buffer is released, which has to happen through
    // OpenCC's own function.
    std::string result(out);
    opencc_convert_utf8_free(out);
    return result;
  }

 private:
  static opencc_t Failed() { return reinterpret_cast<opencc_t>(-1); }
  SimplifiedToTraditional() : handle_(opencc_open("s2t.json")) {}
  ~SimplifiedToTraditional() {
    if (handle_ != Failed()) opencc_close(handle_);
  }
  std::mutex lock_;
  opencc_t handle_;
};

bool IsDoubleByteGbk(std::string_view ch) {
  if (ch.size() != 2) return false;
  const auto lead = static_cast<unsigned char>(ch[0]);
  const auto trail = static_cast<unsigned char>(ch[1]);
  // The GBK double-byte range: lead 81 to FE, trail 40 to FE without 7F.
  return lead >= 0x81 && lead <= 0xFE && trail >= 0x40 && trail <= 0xFE && trail != 0x7F;
}

TextList Characters(std::string_view text) {
  TextList chars;
  for (std::size_t pos = 0; pos < text.size();) {
    const std::size_t len = CharLength(text, pos);
    chars.emplace_back(text.substr(pos, len));
    pos += len;
  }
  return chars;
}

// Traditional forms of `original`, character by character, keeping the
// original where the converted text is not one GBK character for it.
Text KeepGbk(const TextList& original, const TextList& converted) {
  Text out;
  for (std::size_t i = 0; i < original.size(); ++i) {
    // Pairs the lists by index, so `converted` must hold at least as many characters as
    // `original`.
    const Text& t = converted[i];
    const bool usable = t.size() == 1 ? static_cast<unsigned char>(t[0]) < 0x80 : IsDoubleByteGbk(t);
    out += usable ? t : original[i];
  }
  return out;
}

}  // namespace

Text RandomLetterGroup(int length, LetterClasses classes, bool fullWidth) {
  CharClass pool[3];
  int count = 0;
  if (classes.digits) pool[count++] = CharClass::Digit;
  if (classes.lower) pool[count++] = CharClass::Lower;
  if (classes.upper) pool[count++] = CharClass::Upper;
  // With no class chosen, upper-case letters are used; the pool is thus never empty and the draw
  // below has a valid range.
  if (count == 0) pool[count++] = CharClass::Upper;

  Text group;
  group.reserve(static_cast<std::size_t>(std::max(length, 0)));
  for (int i = 0; i < length; ++i) {
    // The class is drawn first and the character within it second, so the choice of class does not
    // depend on how many characters it has.
    switch (pool[count == 1 ? 0 : Random::Between(0, count - 1)]) {
      case CharClass::Digit: group.push_back(static_cast<char>('0' + Random::Between(0, 9))); break;
      case CharClass::Lower: group.push_back(static_cast<char>('a' + Random::Between(0, 25))); break;
      case CharClass::Upper: group.push_back(static_cast<char>('A' + Random::Between(0, 25))); break;
    }
  }
  return fullWidth ? ToFullWidth(group) : group;
}

Text ToFullWidth(std::string_view text) {
  // GBK row A3 holds the full-width digits and letters in ASCII order.
  Text out;
  out.reserve(text.size() * 2);
  for (std::size_t pos = 0; pos < text.size();) {
    const std::size_t len = CharLength(text, pos);
    const char c = text[pos];
    const bool alnum = (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
    if (len == 1 && alnum) {
      out.push_back(static_cast<char>(0xA3));
      // The trail byte is the ASCII code plus 80 hex: 'A' is 41, giving A3 C1.
      out.push_back(static_cast<char>(static_cast<unsigned char>(c) + 0x80));
    } else {
      out.append(text.substr(pos, len));
    }
    pos += len;
  }
  return out;
}

Text RandomChineseGroup(int length, std::string_view list) {
  // Counts whole two-byte characters. Drawing an index below this and doubling it keeps each pick
  // on a character boundary: for 3 characters the offsets are 0, 2 and 4.
  const int size = static_cast<int>(list.size() / 2);
  Text group;
  if (size == 0) return group;
  group.reserve(static_cast<std::size_t>(std::max(length, 0)) * 2);
  for (int i = 0; i < length; ++i) {
    const std::size_t at = static_cast<std::size_t>(Random::Between(0, size - 1)) * 2;
    group.append(list.substr(at, 2));
  }
  return group;
}

Text ToTraditional(const Text& gbk) {
  if (gbk.empty()) return gbk;
  auto& converter = SimplifiedToTraditional::Instance();
  const TextList original = Characters(gbk);
  TextList converted = Characters(Utf8ToGb(converter.Convert(GbToUtf8(gbk))));
  // KeepGbk needs a one-to-one pairing, which a phrase replacement of another length would shift.
  if (converted.size() != original.size()) {
    // The phrase tables changed the length: map one character at a time.
    converted.clear();
    for (const Text& ch : original) {
      const Text t = Utf8ToGb(converter.Convert(GbToUtf8(ch)));
      // Anything but exactly one character is replaced by the original, so both lists end up
      // equally long.
      converted.push_back(CharCount(t) == 1 ? t : ch);
    }
  }
  return KeepGbk(original, converted);
}

int DrawGroupLength(int from, int to) {
  const int length = Random::Between(from, to);
  // A draw of zero or less becomes 8, so a range of 0 to 0 gives groups of 8.
  return length <= 0 ? 8 : length;
}

Text GenerateGroups(int from, int to, int groups, const std::function<Text(int length)>& makeGroup,
                    const std::atomic<bool>& stop) {
  Text result;
  for (int g = 0; g < groups; ++g) {
    // Handlers run here may set `stop`. It is tested only after the group is appended, so the
    // group under way is still kept and the caller gets everything made so far.
    ProcessPendingEvents();
    const Text group = makeGroup(DrawGroupLength(from, to));
    // The break goes in front of a group once there is text, so the result neither starts nor ends
    // with one of these breaks unless a group is empty.
    if (!result.empty()) result += "\r\n";
    result += group;
    if (stop.load()) break;
  }
  return result;
}

}  // namespace pm
