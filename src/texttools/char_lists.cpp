/*
 * Hands out the embedded character lists as views between a start and an end symbol, so nothing is
 * copied and the bytes stay valid for the whole run.
 */
#include "texttools/char_lists.h"

#include <cstddef>

extern "C" const char pm_chars_most_common[];
extern "C" const char pm_chars_most_common_end[];
extern "C" const char pm_chars_frequent[];
extern "C" const char pm_chars_frequent_end[];
extern "C" const char pm_chars_less_frequent[];
extern "C" const char pm_chars_less_frequent_end[];

namespace pm {

namespace {
std::string_view Span(const char* begin, const char* end) {
  // The length comes from the two symbols, so no terminating zero is needed.
  return std::string_view(begin, static_cast<std::size_t>(end - begin));
}
}  // namespace

std::string_view CharacterList(int index) {
  switch (index) {
    case 0: return Span(pm_chars_most_common, pm_chars_most_common_end);
    case 1: return Span(pm_chars_frequent, pm_chars_frequent_end);
    case 2: return Span(pm_chars_less_frequent, pm_chars_less_frequent_end);
    default: return {};
  }
}

}  // namespace pm
