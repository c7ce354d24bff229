#include "databases/name_table.h"

#include <gtest/gtest.h>

TEST(NameTable, ComparesNamesBeforeTheNulFoldingOnlyAToZ) {
  NameTable t;
  t.Add("W10X12\0junk", 11);
  t.Add("ABCDEFGH", 8);  // a full field without NUL
  t.Add("\xc4x", 2);     // not a letter of A to Z: compared by value
  EXPECT_TRUE(t.Contains("w10x12", 6));
  EXPECT_TRUE(t.Contains("W10X12\0other", 12));
  EXPECT_FALSE(t.Contains("W10X1", 5));
  EXPECT_TRUE(t.Contains("abcdefgh\0", 9));
  EXPECT_FALSE(t.Contains("ABCDEFG", 7));
  EXPECT_TRUE(t.Contains("\xc4X", 2));
  EXPECT_FALSE(t.Contains("\xe4x", 2));
  EXPECT_EQ(t.size(), 3u);
}
