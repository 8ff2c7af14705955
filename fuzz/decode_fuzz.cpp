// DecodeBytesToText on arbitrary bytes under every mode (and some outside
// 0-6); also checks that the UTF-8 fast path agrees with iconv.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/byte_decoder.h"
#include "platform/charset.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
  int mode = static_cast<int>(data[0] % 9) - 1;  // -1 .. 7
  const int modeIn = mode;
  pm::Text text = pm::DecodeBytesToText(bytes, mode);
  if (mode < 1 || mode > 6) std::abort();  // the decoder always settles on a mode
  if (bytes.empty() && !text.empty()) std::abort();
  if (modeIn == pm::kCharsetGbk && text != bytes && !(bytes.size() >= 2 && data[1] == 0x1F && data[2] == 0x8B))
    std::abort();  // GBK without gzip is the bytes themselves

  if (pm::DecodeUtf8ToGb(bytes) != pm::Utf8ToGb(bytes)) std::abort();
  return 0;
}
