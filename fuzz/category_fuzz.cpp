// The category reading and the stored category tree on arbitrary bytes. The
// first byte chooses the part: even, the bytes are an admin page whose
// category drop-down is walked (entries must be well placed); odd, they are a
// stored tree block, which must either be refused or written back byte for
// byte, and a tree made from them must read back as it was written.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "config/category_tree_data.h"
#include "text/html_entities.h"
#include "twcms/category_list.h"

namespace {

void Check(bool condition) {
  if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const std::string_view in(reinterpret_cast<const char*>(data) + 1, size - 1);
  if ((data[0] & 1) == 0) {
    const pm::Text page(in);
    (void)pm::DecodeEntities(page);
    const std::vector<pm::CategoryEntry> entries = pm::ParseCategoryOptions(page);
    for (std::size_t i = 0; i < entries.size(); ++i) {
      Check(entries[i].id != 0 && entries[i].depth >= 1);
      Check(entries[i].parent < static_cast<int>(i));
      if (entries[i].parent >= 0) Check(entries[static_cast<std::size_t>(entries[i].parent)].depth < entries[i].depth);
    }
    return 0;
  }
  const std::vector<pm::ui::TreeItem> read = pm::ParseTreeItems(in);
  if (!read.empty()) Check(pm::SerialiseTreeItems(read) == in);

  // A tree of its own from the bytes: 4 bytes an item.
  std::vector<pm::ui::TreeItem> items;
  int level = -1;
  for (std::size_t i = 0; i + 4 <= in.size(); i += 4) {
    pm::ui::TreeItem item;
    level = static_cast<unsigned char>(in[i]) % (level + 2);
    item.level = level;
    item.value = static_cast<signed char>(in[i + 1]);
    item.image = static_cast<unsigned char>(in[i + 2]) & 1;
    item.check = static_cast<unsigned char>(in[i + 3]) % 3;
    item.caption = pm::Text(in.substr(i, 4));
    items.push_back(item);
  }
  Check(pm::ParseTreeItems(pm::SerialiseTreeItems(items)) == items);
  return 0;
}
