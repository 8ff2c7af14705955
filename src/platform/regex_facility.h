#pragma once
// The program's one regular-expression service.
//
// Patterns follow ECMAScript-style syntax for what the program uses: classes,
// escapes such as \s \d \w \r \n, quantifiers, alternation, ^ and $ (at line
// ends when multiline is on; CR, LF and CR LF end a line). \d, \w and \b are
// ASCII-only as in ECMAScript; \s is ASCII white space only, so patterns name
// the full-width space themselves ("[\s　]"). Letter case is folded for all
// of Unicode.
//
// Pattern and subject are GB18030 text; matching runs on their UTF-8 form, so
// a match never starts or ends inside a double-byte character. Results are cut
// from the original GB18030 subject, so bytes outside the matches come back
// unchanged, invalid ones included.
//
// One object holds one compiled pattern. Execute and Replace are const and
// safe to call from several threads on the same object; Create is not.
// Copies share the compiled pattern.
#include <memory>

#include "platform/text.h"

namespace pm {

class RegexFacility {
 public:
  RegexFacility();
  ~RegexFacility();
  RegexFacility(const RegexFacility&);
  RegexFacility& operator=(const RegexFacility&);
  RegexFacility(RegexFacility&&) noexcept;
  RegexFacility& operator=(RegexFacility&&) noexcept;

  // Turns a file wildcard into a pattern: \ ^ $ + . { } [ ] = ( ) - " get a
  // backslash, then * becomes .* and ? becomes .? (zero or one character).
  // No anchors are added, so the pattern matches anywhere in a name.
  static Text WildcardToPattern(const Text& wildcard);

  // Compiles `pattern`. False for a pattern that does not compile; the object
  // then holds no pattern (an earlier one is dropped).
  bool Create(const Text& pattern, bool ignoreCase = true, bool multiline = true, bool global = true);

  // True after a successful Create.
  bool IsCreated() const;

  // Number of matches in `subject`; at most 1 when global is off. Without a
  // pattern (Create not called or failed) the result is 0.
  int Execute(const Text& subject) const;

  // `subject` with its matches (all of them when global is on, else the first)
  // replaced by `replacement`. In the replacement $& is the match, $1..$99 a
  // group, $` and $' the text before and after the match, $$ a dollar sign;
  // any other $ stands for itself. Without a pattern the subject comes back
  // unchanged.
  Text Replace(const Text& subject, const Text& replacement = Text()) const;

 private:
  struct Compiled;
  std::shared_ptr<const Compiled> compiled_;
};

}  // namespace pm
