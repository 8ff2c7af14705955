/*
 * Checks that a category tree survives being turned into a byte block and back, and that a block
 * altered in any of the ways tried here parses to an empty list. Sample supplies the items for the
 * round trip and for the good block that the damage cases alter. The last test covers the step
 * before storage: category entries become tree items, and the checked items become a
 * comma-separated id list.
 */
#include "config/category_tree_data.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <string>
#include <vector>

#include "platform/charset.h"

namespace pm {
namespace {

using ui::TreeItem;

std::vector<TreeItem> Sample() {
  // Each item gives text, value, image, check state and level. The last one pairs an empty text
  // with the lowest 32-bit int, written as a subtraction because 2147483648 does not fit an int.
  return {
      {Utf8ToGb("新闻[12]"), 12, 0, 1, 0}, {Utf8ToGb("国内[4]"), 4, 0, 0, 1}, {Utf8ToGb("北京[5]"), 5, 0, 1, 2},
      {Utf8ToGb("频道[3]"), 3, 1, 2, 0},   {Utf8ToGb("体育[7]"), 7, 0, 1, 1}, {"", -2147483647 - 1, 0, 0, 0},
  };
}

TEST(TreeData, RoundTripsItemsHierarchyTextsImagesValuesAndChecks) {
  for (const std::vector<TreeItem>& items :
       {Sample(), std::vector<TreeItem>{}, std::vector<TreeItem>(500, Sample()[0])}) {
    const std::string data = SerialiseTreeItems(items);
    EXPECT_EQ(ParseTreeItems(data), items);
  }
}

TEST(TreeData, ADamagedOrForeignBlockReadsAsAnEmptyTree) {
  const std::string good = SerialiseTreeItems(Sample());
  // An empty result also means refusal, so without this check a parser that refused everything
  // would pass the cases below.
  ASSERT_FALSE(ParseTreeItems(good).empty());
  std::string flipped = good;
  flipped[20] ^= 0x01;
  std::string version = good;
  version[4] = 2;
  // A block whose CRC is right but whose items break the rules.
  auto resealed = [](std::vector<TreeItem> items) { return SerialiseTreeItems(items); };
  // The only item sits at level 1 with no level 0 item before it.
  std::string badLevel = resealed({{"a", 1, 0, 0, 1}});
  struct Case {
    const char* what;
    std::string data;
  } cases[] = {
      {"empty", ""},
      {"a byte changed", flipped},
      {"cut short", good.substr(0, good.size() - 1)},
      {"cut in the middle", good.substr(0, good.size() / 2)},
      {"a byte more", good + "x"},
      {"another version", version},
      {"another program's bytes", "\x78\x9c\x01\x02\x03\x04\x05\x06\x07\x08\x09\x0a\x0b\x0c\x0d"},
      {"the magic alone", "PMCT\x01"},
      {"first item below the top level", badLevel},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_TRUE(ParseTreeItems(c.data).empty());
  }
  // Every cut of a good block, and every single-bit change, is refused.
  for (std::size_t n = 0; n < good.size(); ++n) EXPECT_TRUE(ParseTreeItems(good.substr(0, n)).empty()) << n;
  for (std::size_t i = 0; i < good.size(); ++i) {
    std::string bad = good;
    bad[i] ^= 0x10;
    EXPECT_TRUE(ParseTreeItems(bad).empty()) << i;
  }
}

TEST(TreeData, ASealedBlockWithAHugeCountIsRefusedWithoutReservingIt) {
  // The explicit lengths matter for raw bytes; the count reads 0x7FFFFFFF, lowest byte first.
  std::string data = std::string("PMCT\x01", 5) + std::string("\xff\xff\xff\x7f", 4);
  const uLong crc = crc32(0L, reinterpret_cast<const Bytef*>(data.data()), static_cast<uInt>(data.size()));
  // The CRC covers all bytes before it and is appended lowest byte first.
  for (int i = 0; i < 4; ++i) data += static_cast<char>((crc >> (8 * i)) & 0xFF);
  EXPECT_TRUE(ParseTreeItems(data).empty());
}

TEST(CategoryTreeItems, CaptionsImagesChecksAndTreeOrder) {
  // The parent is an index into the entries, not an id: E's 1 points at B, and -1 marks a top
  // entry.
  auto entry = [](int id, const char* name, int depth, bool selectable, int parent) {
    return CategoryEntry{id, Utf8ToGb(name), depth, selectable, parent};
  };
  // 8 hangs under 2, which was met before 4: the tree shows it under 2.
  const std::vector<CategoryEntry> entries = {
      entry(1, "A", 1, true, -1), entry(2, "B", 2, true, 0), entry(3, "C", 1, false, -1),
      entry(4, "D", 2, true, 2),  entry(8, "E", 3, true, 1),
  };
  // C is chosen but not selectable, so it gets check state 2 instead of 1; 99 matches no entry and
  // adds nothing.
  const std::vector<TreeItem> items = CategoryTreeItems(entries, {2, 3, 4, 99});
  const std::vector<TreeItem> expected = {
      {"A[1]", 1, 0, 0, 0}, {"B[2]", 2, 0, 1, 1}, {"E[8]", 8, 0, 0, 2}, {"C[3]", 3, 1, 2, 0}, {"D[4]", 4, 0, 1, 1},
  };
  EXPECT_EQ(items, expected);
  EXPECT_EQ(ChosenCategoryIds(items), "2,4");
  EXPECT_EQ(ChosenCategoryIds({}), "");
  // Ids follow item order, not numeric order.
  EXPECT_EQ(ChosenCategoryIds({{"x[12]", 12, 0, 1, 0}, {"y[7]", 7, 0, 1, 1}}), "12,7");
}

}  // namespace
}  // namespace pm
