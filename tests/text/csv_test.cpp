// CSV rows for spreadsheet programs.
#include "text/csv.h"

#include <gtest/gtest.h>

namespace pm {
namespace {

TEST(Csv, FieldsAreQuotedAndFormulasDefused) {
  EXPECT_EQ(CsvRow({"a", "b,c", "say \"hi\"", "two\r\nlines"}), "a,\"b,c\",\"say \"\"hi\"\"\",\"two\r\nlines\"\r\n");
  EXPECT_EQ(CsvRow({"-5", "+3", "=1+1", "@SUM(A1)", "-x"}), "-5,'+3,'=1+1,'@SUM(A1),'-x\r\n");
  EXPECT_EQ(CsvRow({}), "\r\n");
}

}  // namespace
}  // namespace pm
