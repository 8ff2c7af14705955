#pragma once
// Finds elements in HTML text by tag name and attribute conditions, without
// building a document tree. Works on GB18030 text; tag and attribute names
// match without regard to ASCII letter case; attribute values may be
// double-quoted, single-quoted or bare.
//
// Typical uses:
//   HtmlTagScanner s;
//   s.FindElement(page, "input", {"name"}, {"FORM_HASH"});
//   Text hash = HtmlTagScanner::GetAttribute(s.LastResult(), "value");
//
//   s.FindElement(article, "body", {}, {}, 0, /*inner=*/true);  // the body's content
//
//   int n = s.CountElements(selectElement, "option");
//   for (int i = 1; i <= n; ++i) HtmlTagScanner::GetAttribute(s.ElementAt(i), "value");
//
// Each user creates its own scanner for one task; a scanner is not shared
// between threads. Every miss gives empty text or 0.
#include <cstddef>
#include <memory>
#include <string_view>
#include <vector>

#include "platform/text.h"

namespace pm {

class RegexFacility;

class HtmlTagScanner {
 public:
  HtmlTagScanner();
  ~HtmlTagScanner();
  HtmlTagScanner(const HtmlTagScanner& other);
  HtmlTagScanner& operator=(const HtmlTagScanner& other);

  // Forgets the recorded document, its search copy and the last result.
  void Clear();

  // Records every element named in the '|'-separated `tagNames` (searched in
  // list order; empty: every element) that meets the attribute conditions, as
  // FindElement with occurrence -1 does. Returns the number recorded.
  int CountElements(std::string_view document, std::string_view tagNames, const TextList& attributeNames = {},
                    const TextList& attributeValues = {});

  // The value of attribute `name` in `element` (its start tag first),
  // trimmed; empty when absent or explicitly empty.
  static Text GetAttribute(std::string_view element, std::string_view name);

  // The text returned by the last single FindElement.
  const Text& LastResult() const { return lastResult_; }

  // Finds an element by tag name (empty: any) whose start tag meets at least
  // one attribute condition (none given: every element qualifies). A condition
  // is attributeNames[i] with attributeValues[i]: an empty value asks only that
  // the attribute is written with "=", a value asks that the attribute's value
  // equals it without regard to letter case.
  // occurrence 0 takes the first qualifying element, n > 0 the n-th; with
  // -1 every qualifying element is recorded (ElementAt) and the result is
  // their number as text. With `inner` the start and closing tags are cut off.
  // The result has its blanks around "=" collapsed (NormaliseEquals).
  Text FindElement(std::string_view document, std::string_view tagName, const TextList& attributeNames = {},
                   const TextList& attributeValues = {}, int occurrence = 0, bool inner = false);

  // The i-th recorded element (1-based), blanks around "=" collapsed; empty
  // when i is out of range.
  Text ElementAt(int i) const;

  // Number of recorded elements.
  int MatchCount() const { return static_cast<int>(starts_.size()); }

  // `text` with every "=" and the blanks around it (up to ten white-space or
  // full-width-space characters on each side) replaced by a bare "=".
  Text NormaliseEquals(std::string_view text) const;

 private:
  // Starts a recording search over `document`: its search copy is made again
  // only when the document changed, and earlier matches are dropped.
  void BeginRecording(std::string_view document);
  int Record(std::string_view tagName, const TextList& attributeNames, const TextList& attributeValues, bool inner);

  Text document_;    // the document of the recording searches, unchanged
  Text searchCopy_;  // document_ with ASCII letters lowered
  std::vector<std::size_t> starts_, ends_;
  Text lastResult_;
  std::unique_ptr<RegexFacility> equals_;
  Text singleCopy_;  // buffer for the search copy of single searches
};

}  // namespace pm
