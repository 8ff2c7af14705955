#include "platform/byte_decoder.h"

#include <iconv.h>
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "platform/charset.h"
#include "platform/gbtext.h"

namespace pm {
namespace {

inline unsigned char At(std::string_view s, std::size_t i) { return static_cast<unsigned char>(s[i]); }

inline bool StartsWith(std::string_view s, std::string_view prefix) {
  return s.size() >= prefix.size() && s.compare(0, prefix.size(), prefix) == 0;
}

inline char Lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; }

// Case-insensitive search for a marker that begins with '<' or '>'. Neither
// byte can be part of a double-byte GB18030 character, so every hit of the
// first byte is a character boundary and the ASCII rest compares bytewise.
std::size_t FindMarkup(std::string_view text, std::string_view marker, std::size_t from) {
  const char first = marker[0];
  while (from < text.size()) {
    const void* hit = std::memchr(text.data() + from, first, text.size() - from);
    if (hit == nullptr) return std::string_view::npos;
    std::size_t pos = static_cast<std::size_t>(static_cast<const char*>(hit) - text.data());
    if (pos + marker.size() > text.size()) return std::string_view::npos;
    std::size_t k = 1;
    while (k < marker.size() && Lower(text[pos + k]) == marker[k]) ++k;
    if (k == marker.size()) return pos;
    from = pos + 1;
  }
  return std::string_view::npos;
}

int CharsetInSegment(std::string_view segment) {
  struct Group {
    const char* name;
    int mode;
  };
  // Big5 before Big5-HKSCS: an unquoted "charset=Big5-HKSCS" contains the
  // unquoted Big5 form and so counts as Big5.
  static const Group kGroups[] = {{"UTF-8", kCharsetUtf8}, {"Big5", kCharsetBig5}, {"Big5-HKSCS", kCharsetBig5Hkscs}};
  for (const Group& g : kGroups) {
    const std::string name = g.name;
    const std::string forms[] = {"charset=" + name, "charset=\"" + name + "\"", "charset='" + name + "'"};
    for (const std::string& form : forms) {
      if (FindNoCase(segment, form) != std::string_view::npos) return g.mode;
    }
  }
  return kCharsetDetect;
}

// --- UTF-8 to GB18030 ------------------------------------------------------

// GB18030 form of every BMP code point, bytes packed big-endian: below 0x80 one
// byte, below 0x10000 two bytes, else four. 0 marks a code point that iconv
// does not convert; such characters take the iconv path.
class BmpTable {
 public:
  BmpTable() : codes_(0x10000, 0) {
    iconv_t cd = iconv_open("GB18030", "UTF-8");
    if (cd == reinterpret_cast<iconv_t>(-1)) return;
    for (std::uint32_t cp = 0x80; cp < 0x10000; ++cp) {
      if (cp >= 0xD800 && cp <= 0xDFFF) continue;
      char in[3];
      std::size_t inLen;
      if (cp < 0x800) {
        in[0] = static_cast<char>(0xC0 | (cp >> 6));
        in[1] = static_cast<char>(0x80 | (cp & 0x3F));
        inLen = 2;
      } else {
        in[0] = static_cast<char>(0xE0 | (cp >> 12));
        in[1] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        in[2] = static_cast<char>(0x80 | (cp & 0x3F));
        inLen = 3;
      }
      char out[8];
      char* inp = in;
      char* outp = out;
      std::size_t inLeft = inLen, outLeft = sizeof out;
      iconv(cd, nullptr, nullptr, nullptr, nullptr);
      if (iconv(cd, &inp, &inLeft, &outp, &outLeft) == static_cast<std::size_t>(-1) || inLeft != 0) continue;
      std::size_t n = sizeof out - outLeft;
      std::uint32_t code = 0;
      for (std::size_t k = 0; k < n; ++k) code = (code << 8) | static_cast<unsigned char>(out[k]);
      // Only the shapes the packing can tell apart are kept; anything else
      // (never seen from glibc) goes through iconv.
      bool fits = (n == 2 && code >= 0x8100) || (n == 4 && code >= 0x81000000u);
      if (fits) codes_[cp] = code;
    }
    iconv_close(cd);
  }
  std::uint32_t operator[](std::uint32_t cp) const { return codes_[cp]; }

 private:
  std::vector<std::uint32_t> codes_;
};

const BmpTable& Table() {
  static const BmpTable table;
  return table;
}

inline bool IsCont(unsigned char c) { return (c & 0xC0) == 0x80; }

// The code point of a well-formed one- to three-byte sequence at `i` (BMP, no
// surrogates, no overlongs) with its length, or length 0.
inline std::uint32_t BmpAt(const unsigned char* p, std::size_t n, std::size_t i, std::size_t& len) {
  unsigned char c = p[i];
  if (c < 0x80) {
    len = 1;
    return c;
  }
  if (c >= 0xC2 && c <= 0xDF && i + 1 < n && IsCont(p[i + 1])) {
    len = 2;
    return (static_cast<std::uint32_t>(c & 0x1F) << 6) | (p[i + 1] & 0x3F);
  }
  if (c >= 0xE0 && c <= 0xEF && i + 2 < n && IsCont(p[i + 1]) && IsCont(p[i + 2])) {
    std::uint32_t cp = (static_cast<std::uint32_t>(c & 0x0F) << 12) |
                       (static_cast<std::uint32_t>(p[i + 1] & 0x3F) << 6) | (p[i + 2] & 0x3F);
    if (cp >= 0x800 && (cp < 0xD800 || cp > 0xDFFF)) {
      len = 3;
      return cp;
    }
  }
  len = 0;
  return 0;
}

// True when a well-formed four-byte sequence starts at `i`.
inline bool SupplementaryAt(const unsigned char* p, std::size_t n, std::size_t i) {
  unsigned char c = p[i];
  if (c < 0xF0 || c > 0xF4 || i + 3 >= n) return false;
  if (!IsCont(p[i + 1]) || !IsCont(p[i + 2]) || !IsCont(p[i + 3])) return false;
  if (c == 0xF0 && p[i + 1] < 0x90) return false;  // overlong
  if (c == 0xF4 && p[i + 1] > 0x8F) return false;  // above U+10FFFF
  return true;
}

}  // namespace

Text DecodeUtf8ToGb(std::string_view utf8) {
  const BmpTable& table = Table();
  const auto* p = reinterpret_cast<const unsigned char*>(utf8.data());
  const std::size_t n = utf8.size();
  Text out;
  out.resize(n + n / 2 + 16);  // GB18030 never needs more than 4/3 of the UTF-8 length, plus slack
  std::size_t o = 0;
  auto ensure = [&](std::size_t more) {
    if (o + more > out.size()) out.resize((o + more) * 2);
  };
  std::size_t i = 0;
  while (i < n) {
    // Runs of ASCII, eight bytes at a time.
    while (i + 8 <= n) {
      std::uint64_t w;
      std::memcpy(&w, p + i, 8);
      if (w & 0x8080808080808080ull) break;
      ensure(8);
      std::memcpy(&out[o], p + i, 8);
      o += 8;
      i += 8;
    }
    if (i >= n) break;
    std::size_t len;
    std::uint32_t cp = BmpAt(p, n, i, len);
    std::uint32_t code = len == 0 ? 0 : (len == 1 ? cp : table[cp]);
    if (len == 1) {
      ensure(1);
      out[o++] = static_cast<char>(cp);
      i += 1;
      continue;
    }
    if (code != 0) {
      ensure(4);
      if (code < 0x10000) {
        out[o++] = static_cast<char>(code >> 8);
        out[o++] = static_cast<char>(code);
      } else {
        out[o++] = static_cast<char>(code >> 24);
        out[o++] = static_cast<char>(code >> 16);
        out[o++] = static_cast<char>(code >> 8);
        out[o++] = static_cast<char>(code);
      }
      i += len;
      continue;
    }
    // Everything the table does not cover (four-byte sequences, invalid bytes,
    // characters iconv maps specially) goes to iconv, up to the next character
    // the table converts. A continuation byte never starts such a character, so
    // iconv sees every sequence it could read whole.
    std::size_t j = i;
    while (j < n) {
      std::size_t l;
      std::uint32_t c = BmpAt(p, n, j, l);
      if (l == 1 || (l > 1 && table[c] != 0)) break;
      j += SupplementaryAt(p, n, j) ? 4 : (l > 1 ? l : 1);
    }
    Text slow = ConvertCharset(utf8.substr(i, j - i), Charset::Utf8, Charset::Gb18030);
    ensure(slow.size());
    std::memcpy(&out[o], slow.data(), slow.size());
    o += slow.size();
    i = j;
  }
  out.resize(o);
  return out;
}

std::string InflateGzip(std::string_view bytes, std::size_t maxBytes, bool* overLimit) {
  if (overLimit != nullptr) *overLimit = false;
  std::string out;
  z_stream zs;
  std::memset(&zs, 0, sizeof zs);
  if (inflateInit2(&zs, 16 + MAX_WBITS) != Z_OK) return out;
  constexpr std::size_t kPiece = 8192;
  char buffer[65536];
  std::size_t fed = 0;
  int rc = Z_OK;
  try {
    while (rc == Z_OK && out.size() < maxBytes) {
      if (zs.avail_in == 0) {
        if (fed >= bytes.size()) break;  // input ended before the stream did
        std::size_t piece = std::min(kPiece, bytes.size() - fed);
        zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data() + fed));
        zs.avail_in = static_cast<uInt>(piece);
        fed += piece;
      }
      zs.next_out = reinterpret_cast<Bytef*>(buffer);
      zs.avail_out = static_cast<uInt>(std::min(sizeof buffer, maxBytes - out.size()));
      const uInt offered = zs.avail_out;
      rc = inflate(&zs, Z_NO_FLUSH);
      out.append(buffer, offered - zs.avail_out);
      if (rc == Z_BUF_ERROR && zs.avail_in == 0) rc = Z_OK;  // needs the next piece
    }
    if (overLimit != nullptr && rc == Z_OK && out.size() >= maxBytes) {
      // Full at the limit: only one more byte of output tells whether the
      // stream ends here.
      char probe = 0;
      zs.next_out = reinterpret_cast<Bytef*>(&probe);
      zs.avail_out = 1;
      for (;;) {
        if (zs.avail_in == 0 && fed < bytes.size()) {
          std::size_t piece = std::min(kPiece, bytes.size() - fed);
          zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data() + fed));
          zs.avail_in = static_cast<uInt>(piece);
          fed += piece;
        }
        rc = inflate(&zs, Z_NO_FLUSH);
        if (zs.avail_out == 0) {
          *overLimit = true;
          break;
        }
        if (rc != Z_OK || (zs.avail_in == 0 && fed >= bytes.size())) break;
      }
    }
  } catch (const std::bad_alloc&) {
    // Out of memory: what was inflated so far stands, as after a stream error.
  }
  inflateEnd(&zs);
  return out;
}

bool PassesUtf8Test(std::string_view bytes) {
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  const std::size_t n = bytes.size();
  bool sawSequence = false;
  std::size_t i = 0;
  while (i < n) {
    while (i + 8 <= n) {
      std::uint64_t w;
      std::memcpy(&w, p + i, 8);
      if (w & 0x8080808080808080ull) break;
      i += 8;
    }
    if (i >= n) break;
    unsigned char c = p[i];
    if (c < 0x80) {
      ++i;
    } else if ((c & 0xE0) == 0xC0) {
      if (i + 1 >= n || !IsCont(p[i + 1])) return false;
      i += 2;
      sawSequence = true;
    } else if ((c & 0xF0) == 0xE0) {
      if (i + 2 >= n || !IsCont(p[i + 1]) || !IsCont(p[i + 2])) return false;
      i += 3;
      sawSequence = true;
    } else {
      return false;
    }
  }
  return sawSequence;
}

int MetaCharsetMode(std::string_view page) {
  std::string_view region = page;
  std::size_t head = FindMarkup(page, "<head>", 0);
  if (head != std::string_view::npos) {
    std::size_t end = FindMarkup(page, "</head>", head + 6);
    if (end != std::string_view::npos) region = page.substr(head + 6, end - head - 6);
  }
  std::size_t pos = 0;
  for (;;) {
    std::size_t meta = FindMarkup(region, "<meta", pos);
    if (meta == std::string_view::npos) return kCharsetDetect;
    std::size_t gt = FindMarkup(region, ">", meta + 5);
    if (gt == std::string_view::npos) return kCharsetDetect;
    std::string_view segment = region.substr(meta + 5, gt - meta - 5);
    if (segment.empty()) return kCharsetDetect;
    int mode = CharsetInSegment(segment);
    if (mode != kCharsetDetect) return mode;
    pos = gt + 1;
  }
}

Text DecodeBytesToText(std::string_view bytes, int& mode) {
  std::string inflated;
  std::string_view content = bytes;
  if (content.size() >= 2 && At(content, 0) == 0x1F && At(content, 1) == 0x8B) {
    bool overLimit = false;
    inflated = InflateGzip(content, kMaxInflatedBytes, &overLimit);
    if (overLimit) return Text();
    if (!inflated.empty()) content = inflated;
  }

  std::size_t start = 0;
  switch (mode) {
    case kCharsetUtf16Le:
    case kCharsetUtf16Be:
      start = std::min<std::size_t>(2, content.size());  // taken as the byte-order mark
      break;
    case kCharsetUtf8:
      if (StartsWith(content, "\xEF\xBB\xBF")) start = 3;
      break;
    case kCharsetDetect:
      if (StartsWith(content, "\xEF\xBB\xBF")) {
        mode = kCharsetUtf8;
        start = 3;
      } else if (StartsWith(content, "\xFF\xFE")) {
        mode = kCharsetUtf16Le;
        start = 2;
      } else if (StartsWith(content, "\xFE\xFF")) {
        mode = kCharsetUtf16Be;
        start = 2;
      } else {
        mode = MetaCharsetMode(content);
      }
      break;
    default: break;
  }
  std::string_view body = content.substr(start);
  if (mode == kCharsetDetect && PassesUtf8Test(body)) mode = kCharsetUtf8;

  Text text;
  if (!body.empty()) {
    switch (mode) {
      case kCharsetUtf8: text = DecodeUtf8ToGb(body); break;
      case kCharsetUtf16Le: text = ConvertCharset(body, Charset::Utf16Le, Charset::Gb18030); break;
      case kCharsetUtf16Be: text = ConvertCharset(body, Charset::Utf16Be, Charset::Gb18030); break;
      case kCharsetBig5: text = ConvertCharset(body, Charset::Big5, Charset::Gb18030); break;
      case kCharsetBig5Hkscs: text = ConvertCharset(body, Charset::Big5Hkscs, Charset::Gb18030); break;
      default: break;
    }
  }
  if (text.empty()) {
    text.assign(content);  // the whole content, marks included, as GBK
    mode = kCharsetGbk;
  }
  return text;
}

Text DecodeBytesToText(std::string_view bytes, std::string_view textWhenEmpty, int& mode) {
  return DecodeBytesToText(bytes.empty() ? textWhenEmpty : bytes, mode);
}

}  // namespace pm
