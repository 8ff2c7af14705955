/*
 * Runs the pinyin conversion with the window's options and, if asked, removes the characters
 * matched by a pattern built from the keep flags.
 */
#include "texttools/pinyin_converter.h"

#include <array>

#include "platform/regex_facility.h"
#include "texttools/pinyin.h"

namespace pm {

Text NonLetterPattern(bool keepSpaces, bool keepLineBreaks) {
  Text pattern = "[^a-zA-Z";
  if (keepSpaces) pattern += " ";
  // Doubled backslashes put the escapes themselves into the pattern, for the regex engine to
  // interpret.
  if (keepLineBreaks) pattern += "\\r\\n";
  return pattern + "]";
}

Text ConvertToPinyinText(const Text& text, const PinyinOptions& options) {
  Text converted = ToPinyin(text, options.style, options.initialsOnly, " ");
  if (!options.stripNonLetters) return converted;
  RegexFacility regex;
  regex.Create(NonLetterPattern(options.keepSpaces, options.keepLineBreaks));
  return regex.Replace(converted);
}

}  // namespace pm
