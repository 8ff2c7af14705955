#include "platform/charset.h"

#include <iconv.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <memory>

namespace pm {
namespace {

constexpr int kCharsetCount = 6;

// One iconv descriptor per direction and thread: descriptors carry state and
// are not safe to share, and opening one per call costs more than the work.
class Converter {
 public:
  Converter(Charset from, Charset to) : Converter(from, CharsetName(to)) {}
  Converter(Charset from, const char* to) : cd_(iconv_open(to, CharsetName(from))) {}
  ~Converter() {
    if (ok()) iconv_close(cd_);
  }
  Converter(const Converter&) = delete;
  Converter& operator=(const Converter&) = delete;
  bool ok() const { return cd_ != reinterpret_cast<iconv_t>(-1); }
  iconv_t get() {
    iconv(cd_, nullptr, nullptr, nullptr, nullptr);  // back to the initial state
    return cd_;
  }

 private:
  iconv_t cd_;
};

Converter& ConverterFor(Charset from, Charset to) {
  thread_local std::array<std::unique_ptr<Converter>, kCharsetCount * kCharsetCount> cache;
  auto& slot = cache[static_cast<int>(from) * kCharsetCount + static_cast<int>(to)];
  // A descriptor that could not be opened (no file descriptor left to load
  // its tables, say) is asked for again next time, not kept as failed.
  if (!slot || !slot->ok()) slot = std::make_unique<Converter>(from, to);
  return *slot;
}

std::string_view Replacement(Charset to) {
  switch (to) {
    case Charset::Utf8: return "\xEF\xBF\xBD";
    case Charset::Utf16Le: return std::string_view("\xFD\xFF", 2);
    case Charset::Utf16Be: return std::string_view("\xFF\xFD", 2);
    default: return "?";
  }
}

// Length of the one valid source character at `in`, or 0 when the bytes there
// are not a valid, complete character of `from`. Converting into a 4-byte
// UTF-32 buffer takes exactly one character.
std::size_t SourceCharLength(Charset from, const char* in, std::size_t left) {
  thread_local std::array<std::unique_ptr<Converter>, kCharsetCount> probes;
  auto& slot = probes[static_cast<int>(from)];
  if (!slot || !slot->ok()) slot = std::make_unique<Converter>(from, "UTF-32LE");
  if (!slot->ok()) return 0;
  iconv_t probe = slot->get();
  char out[4];
  char* inp = const_cast<char*>(in);
  std::size_t inleft = left;
  char* outp = out;
  std::size_t outleft = sizeof out;
  iconv(probe, &inp, &inleft, &outp, &outleft);
  return outleft == 0 ? left - inleft : 0;
}

}  // namespace

const char* CharsetName(Charset charset) {
  switch (charset) {
    case Charset::Gb18030: return "GB18030";
    case Charset::Utf8: return "UTF-8";
    case Charset::Utf16Le: return "UTF-16LE";
    case Charset::Utf16Be: return "UTF-16BE";
    case Charset::Big5: return "BIG5";
    case Charset::Big5Hkscs: return "BIG5-HKSCS";
  }
  return "GB18030";
}

std::string ConvertCharset(std::string_view bytes, Charset from, Charset to) {
  std::string result;
  if (bytes.empty()) return result;
  Converter& conv = ConverterFor(from, to);
  if (!conv.ok()) return result;
  iconv_t cd = conv.get();

  result.resize(bytes.size() * 2 + 16);
  char* in = const_cast<char*>(bytes.data());
  std::size_t inleft = bytes.size();
  char* out = result.data();
  std::size_t outleft = result.size();

  auto grow = [&](std::size_t need) {
    std::size_t used = static_cast<std::size_t>(out - result.data());
    result.resize(std::max(result.size() * 2, used + need + 16));
    out = result.data() + used;
    outleft = result.size() - used;
  };

  while (inleft > 0) {
    std::size_t r = iconv(cd, &in, &inleft, &out, &outleft);
    if (r != static_cast<std::size_t>(-1)) break;
    if (errno == E2BIG) {
      grow(inleft * 2);
      continue;
    }
    // EILSEQ or EINVAL: either the source bytes are bad, or a valid character
    // has no form in the target. Both become one replacement character.
    std::size_t skip = SourceCharLength(from, in, inleft);
    if (skip == 0) skip = 1;
    std::string_view rep = Replacement(to);
    if (outleft < rep.size()) grow(rep.size());
    std::copy(rep.begin(), rep.end(), out);
    out += rep.size();
    outleft -= rep.size();
    in += skip;
    inleft -= skip;
    cd = conv.get();
  }
  // Flush any shift state.
  if (outleft < 16) grow(16);
  iconv(cd, nullptr, nullptr, &out, &outleft);
  result.resize(static_cast<std::size_t>(out - result.data()));
  return result;
}

std::string GbToUtf8(std::string_view gb) { return ConvertCharset(gb, Charset::Gb18030, Charset::Utf8); }

Text Utf8ToGb(std::string_view utf8) { return ConvertCharset(utf8, Charset::Utf8, Charset::Gb18030); }

Text Gb(std::string_view utf8) { return Utf8ToGb(utf8); }

bool IsValidUtf8(std::string_view s) {
  const auto* p = reinterpret_cast<const unsigned char*>(s.data());
  std::size_t n = s.size(), i = 0;
  while (i < n) {
    unsigned char c = p[i];
    if (c < 0x80) {
      ++i;
      continue;
    }
    std::size_t len;
    unsigned min;
    unsigned cp;
    if (c >= 0xC2 && c <= 0xDF) {
      len = 2;
      cp = c & 0x1F;
      min = 0x80;
    } else if (c >= 0xE0 && c <= 0xEF) {
      len = 3;
      cp = c & 0x0F;
      min = 0x800;
    } else if (c >= 0xF0 && c <= 0xF4) {
      len = 4;
      cp = c & 0x07;
      min = 0x10000;
    } else return false;
    if (i + len > n) return false;
    for (std::size_t k = 1; k < len; ++k) {
      if ((p[i + k] & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (p[i + k] & 0x3F);
    }
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
    i += len;
  }
  return true;
}

}  // namespace pm
