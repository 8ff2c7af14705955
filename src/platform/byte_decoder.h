#pragma once
// Turns incoming bytes (an article file's content, an HTTP answer's body) into
// text: gzip inflation, byte-order marks, the charset named by an HTML page's
// meta tags, a UTF-8 test, and GBK as the fallback. Every conversion targets
// GB18030; bytes that are invalid in the source charset follow the rule of
// platform/charset.h.
//
// Safe to call from several threads at once: every call works on its own
// buffers (the shared UTF-8 fast-path table is built once, thread-safely).
#include <cstddef>
#include <string>
#include <string_view>

#include "platform/text.h"

namespace pm {

// How bytes become text. Passed in and handed back out by the decoder as an
// int, since callers keep it in settings (the file-encoding combo box gives
// modes 0 to 4 by its item index).
enum CharsetMode : int {
  kCharsetDetect = 0,  // decided by the content
  kCharsetGbk = 1,     // the bytes are used as they are
  kCharsetUtf8 = 2,
  kCharsetUtf16Le = 3,
  kCharsetUtf16Be = 4,
  kCharsetBig5 = 5,
  kCharsetBig5Hkscs = 6,
};

// Decodes `bytes` under `mode` and hands back the mode that was used (1 when
// the text came out as GBK unchanged). A mode outside 0-6 decodes as GBK.
// Empty bytes give empty text and mode 1.
Text DecodeBytesToText(std::string_view bytes, int& mode);

// The same, but when `bytes` is empty `textWhenEmpty` is decoded instead
// (an HTTP answer whose body came back as text rather than bytes).
Text DecodeBytesToText(std::string_view bytes, std::string_view textWhenEmpty, int& mode);

// The pieces of the decoder, for callers and tests that need one of them.

// Most bytes one gzip stream may inflate to. Articles and admin pages stay
// far below it; a 1 MB stream can inflate to about 1 GB, so a stream that
// would grow past it is a failed read (DecodeBytesToText gives empty text,
// HttpEngine::FetchBytes nothing), not a reason to exhaust the memory.
inline constexpr std::size_t kMaxInflatedBytes = std::size_t{64} << 20;

// Inflates a gzip stream (from its 1F 8B header) until the end of the first
// member, the first error or `maxBytes` of output; yields what was inflated
// up to then. `overLimit` (when given) tells whether the stream went on past
// `maxBytes`.
std::string InflateGzip(std::string_view bytes, std::size_t maxBytes = kMaxInflatedBytes, bool* overLimit = nullptr);

// The decoder's UTF-8 test: every byte with the top bit set starts a complete
// two- or three-byte sequence (lead 110xxxxx / 1110xxxx, continuations
// 10xxxxxx), and at least one such sequence occurs. Four-byte sequences, stray
// continuation bytes and pure ASCII fail.
bool PassesUtf8Test(std::string_view bytes);

// The charset named by the meta tags of a page (taken as GBK): kCharsetUtf8,
// kCharsetBig5, kCharsetBig5Hkscs, or kCharsetDetect when none is named.
int MetaCharsetMode(std::string_view page);

// UTF-8 to GB18030 with exactly the result of Utf8ToGb (platform/charset.h),
// through a table for the Basic Multilingual Plane; iconv does the rest.
Text DecodeUtf8ToGb(std::string_view utf8);

}  // namespace pm
