#pragma once
// Character-aware helpers on GB18030 text.
//
// A character is an ASCII byte, a two-byte sequence (lead 0x81-0xFE, trail
// 0x40-0xFE) or a four-byte sequence (lead, 0x30-0x39, lead, 0x30-0x39).
// Trail bytes can be ASCII letters, so case folding, trimming and searching
// walk characters and never look at a trail byte on its own.
#include <cstddef>
#include <string_view>

#include "platform/text.h"

namespace pm {

// Length in bytes of the character that starts at `pos` (1 at the end of the
// text or for a lead byte without its trail).
std::size_t CharLength(std::string_view text, std::size_t pos);

// True when `pos` is the start of a character (walks from the beginning).
bool IsCharBoundary(std::string_view text, std::size_t pos);

// ASCII letters folded, double-byte characters untouched; the byte length and
// every character position stay the same.
Text ToLowerAscii(std::string_view text);
Text ToUpperAscii(std::string_view text);

// Removes ASCII spaces, tabs, CR and LF at both ends.
Text Trim(std::string_view text);

// Finds `needle` at or after `from`, ASCII letters compared without case and
// double-byte characters byte for byte. A match starts only at a character
// boundary of `text`, so a trail byte never matches the start of the needle.
// `from` must itself be a character boundary (0, or a position an earlier
// search returned). Returns std::string_view::npos when not found.
std::size_t FindNoCase(std::string_view text, std::string_view needle, std::size_t from = 0);

// The same, case-sensitive, still only at character boundaries.
std::size_t FindChars(std::string_view text, std::string_view needle, std::size_t from = 0);

// Last match starting before `before` (npos: anywhere), at a character boundary.
std::size_t RFindNoCase(std::string_view text, std::string_view needle, std::size_t before = std::string_view::npos);

// Splits at every occurrence of `sep` (character-aware); empty pieces are kept.
TextList Split(std::string_view text, std::string_view sep);

// Number of characters.
std::size_t CharCount(std::string_view text);

}  // namespace pm
