#include "databases/name_table.h"

#include <gtest/gtest.h>

#include <string>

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

// Each name keeps the check of the values it was first added with, found
// under any spelling of the name that Contains finds.
TEST(NameTable, KeepsTheValuesANameWasFirstAddedWith) {
  NameTable t;
  EXPECT_EQ(t.ValuesOf("A", 1), nullptr);
  t.Add("W10X12", 6, 7);
  t.Add("w10x12", 6, 8);  // the same name: the first values stand
  t.Add("B", 1, 9);
  for (int i = 0; i < 200; ++i) {  // the table grows: the values move along
    const std::string name = "N" + std::to_string(i);
    t.Add(name.c_str(), name.size(), i);
  }
  ASSERT_NE(t.ValuesOf("w10X12\0x", 8), nullptr);
  EXPECT_EQ(*t.ValuesOf("w10X12\0x", 8), 7u);
  EXPECT_EQ(*t.ValuesOf("b", 1), 9u);
  EXPECT_EQ(*t.ValuesOf("N199", 4), 199u);
  EXPECT_EQ(t.ValuesOf("W10X1", 5), nullptr);
}
