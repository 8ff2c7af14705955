// Numbers typed into edit boxes.
#include "text/text_numbers.h"

#include <gtest/gtest.h>

#include <climits>

namespace pm {
namespace {

TEST(IntegerOf, ReadsTheLeadingNumberAndZeroOtherwise) {
  const struct {
    const char* text;
    int value;
  } cases[] = {{"100", 100},
               {" 12", 12},
               {"-3", -3},
               {"+4", 4},
               {"7x", 7},
               {"abc", 0},
               {"", 0},
               {"-", 0},
               {"99999999999", INT_MAX},
               {"-99999999999", INT_MIN}};
  for (const auto& c : cases) EXPECT_EQ(IntegerOf(c.text), c.value) << c.text;
}

}  // namespace
}  // namespace pm
