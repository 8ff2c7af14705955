#pragma once
// Small text operations shared by the admin client and the HTTP engine.
// All texts are GB18030 bytes; letter case is folded for ASCII letters only
// and searches never start inside a double-byte character.
#include "platform/text.h"

namespace pm::TextCodec {

// Percent-encodes the GB18030 bytes of `text`, or with `asUtf8` its UTF-8
// bytes. ASCII letters, digits and ! ( ) - . * _ stay; every other byte
// becomes %XX with upper-case hex digits (a space is %20, never '+').
Text PercentEncode(const Text& text, bool asUtf8);

// UTF-8 bytes of `text` (no terminating zero byte).
std::string GbkToUtf8(const Text& text);

enum class KeywordMode { Any, All };

// Tests `text` for the keywords of the '|'-separated `keywordList` (empty
// items skipped; in each keyword a doubled apostrophe '' stands for a double
// quote), ASCII letter case ignored.
// Any: true at the first keyword (in list order) found; it is stored in
//      `*found` (emptied when none is found).
// All: true when every keyword is found; false for a list without keywords.
bool ContainsKeywords(const Text& text, const Text& keywordList, KeywordMode mode, Text* found = nullptr);

enum class Direction { Forward, Backward };

// The text between a left and a right marker, searched from the byte offset
// `start` (in and out), ASCII letter case ignored. In both markers a doubled
// apostrophe '' stands for a double quote.
//
// Forward: the left marker at or after `start`, then the right marker after
// it. Backward: the right marker at or after `start`, then the last left
// marker that ends at or before it; a left marker that starts before `*guard`
// does not count, and on success `*guard` moves to the end of the right marker
// (so a later piece never reuses a quote of an earlier right marker as its
// left one). Without `guard` the limit is 0.
//
// An empty left marker matches at the earliest place allowed (forward: at
// `start`, which needs text left to search; backward: at the guard, else the
// beginning of the text); an empty right marker matches at the end of the
// text. When a marker is missing, the search is repeated once with every
// double quote removed from both markers; that retry is not made when it
// would leave a given marker empty (an empty marker would then quietly mean
// "start" or "end" and cut a piece the caller did not ask for).
//
// Success: the text strictly between the markers; `start` moves just past the
// right marker, so repeated calls walk through the text. Failure: empty text
// and `start` = -2; a call with `start` == -2 fails at once. Other negative
// starts count as 0.
Text TextBetween(const Text& text, const Text& left, const Text& right, int& start,
                 Direction direction = Direction::Forward, int* guard = nullptr);

// Splits both lists at '|' (the replacements padded with empty texts) and, for
// each find text in order, replaces every occurrence in the current text.
// Later replacements see the results of earlier ones; text put in by a
// replacement is not searched again by the same find text. Empty find texts
// are skipped.
Text ReplaceEach(const Text& text, const Text& findList, const Text& replaceList, bool ignoreCase);

}  // namespace pm::TextCodec
