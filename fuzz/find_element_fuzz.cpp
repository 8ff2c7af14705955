// HtmlTagScanner on arbitrary pages. The input is: one flag byte, then the tag
// name, an attribute name and a wanted value, each ended by '\n', then the page.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/text.h"
#include "text/html_tag_scanner.h"

namespace {

// Cuts the next field off the front of `in`, so the order of the calls decides which bytes become
// which field.
std::string_view Take(std::string_view& in) {
  std::size_t nl = in.find('\n');
  // Without a newline the field is at most 8 bytes, and the ninth is dropped like a separator: 20
  // such bytes give fields of 8, 8 and 2 and an empty page.
  if (nl == std::string_view::npos) nl = in.size() < 8 ? in.size() : 8;
  std::string_view piece = in.substr(0, nl);
  in.remove_prefix(nl < in.size() ? nl + 1 : nl);
  return piece;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const uint8_t flags = data[0];
  std::string_view in(reinterpret_cast<const char*>(data) + 1, size - 1);
  pm::Text tag(Take(in)), name(Take(in)), value(Take(in));
  const pm::Text page(in);
  const bool inner = flags & 1;
  // Flags 0x15 give inner, occurrence 2 (10 % 4) and the attribute condition.
  const int occurrence = (flags >> 1) % 4;  // 0 .. 3
  pm::TextList names, values;
  if (flags & 0x10) {
    names.push_back(name);
    values.push_back(value);
  }

  pm::HtmlTagScanner scanner;
  pm::Text element = scanner.FindElement(page, tag, names, values, occurrence, inner);
  if (!inner && !element.empty() && element[0] != '<') std::abort();
  if (element != scanner.LastResult()) std::abort();
  pm::HtmlTagScanner::GetAttribute(element, name);

  // Occurrence -1 must return the number of matches as decimal text.
  pm::Text count = scanner.FindElement(page, tag, names, values, -1, inner);
  if (std::to_string(scanner.MatchCount()) != count) std::abort();
  // Runs from 0 to one past the count to reach both out-of-range ends.
  for (int i = 0; i <= scanner.MatchCount() + 1; ++i) scanner.ElementAt(i);
  // Inner text is exempt because an element may have no content.
  if (scanner.MatchCount() > 0 && !inner && scanner.ElementAt(1).empty()) std::abort();

  scanner.CountElements(page, tag + "|" + name, names, values);
  scanner.NormaliseEquals(page);
  return 0;
}
