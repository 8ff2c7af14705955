// Numbers typed into edit boxes.
#include "text/text_numbers.h"

#include <gtest/gtest.h>

#include <climits>

namespace pm {
namespace {

// The site form's counts, the batch window's, the random text tool's and the
// stored settings all go through this reader.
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
               {"\t5", 5},
               {"- 5", 0},                        // no blank between sign and digits
               {"１２", 0},                       // full-width digits are not digits here
               {"00000000000000000001", 1},       // leading zeros count no digit towards the limit
               {"2147483647", INT_MAX},
               {"2147483648", INT_MAX},
               {"-2147483648", INT_MIN},
               {"-2147483649", INT_MIN},
               {"99999999999", INT_MAX},
               {"-99999999999", INT_MIN},
               {"99999999999999999999999", INT_MAX}};
  for (const auto& c : cases) EXPECT_EQ(IntegerOf(c.text), c.value) << c.text;
}

}  // namespace
}  // namespace pm
