#include "formats/name_table.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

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

// Names are hashed eight bytes at a time: a difference in case or in value
// in any of the words, or in the length alone, must tell them apart, and
// every name must be found after the table grew several times.
TEST(NameTable, FindsEveryNameOfAGrownTableByEachOfItsBytes) {
  NameTable t;
  std::vector<std::string> names;
  for (int i = 0; i < 5000; ++i) names.push_back("Shape-" + std::to_string(i * 7919) + "-of-A-Long-Name-" + std::to_string(i));
  for (const std::string& n : names) t.Add(n.c_str(), n.size());
  EXPECT_EQ(t.size(), names.size());
  for (const std::string& n : names) {
    std::string folded = n;
    for (char& c : folded) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c >= 'a' && c <= 'z' ? c - 32 : c);
    ASSERT_TRUE(t.Contains(folded.c_str(), folded.size())) << n;
    // One byte changed anywhere, or one more or one fewer.
    for (std::size_t at = 0; at < n.size(); at += 5) {
      std::string other = n;
      other[at] = '\x7f';
      ASSERT_FALSE(t.Contains(other.c_str(), other.size())) << other;
    }
    const std::string longer = n + "X";
    ASSERT_FALSE(t.Contains(longer.c_str(), longer.size())) << longer;
    ASSERT_FALSE(t.Contains(n.c_str(), n.size() - 1)) << n;
  }
  // Bytes beside the letters fold to nothing: @ [ ` { and the high bytes.
  NameTable edges;
  edges.Add("@[`{\xc1\xda", 6);
  EXPECT_TRUE(edges.Contains("@[`{\xc1\xda", 6));
  EXPECT_FALSE(edges.Contains("`{@[\xc1\xda", 6));
  EXPECT_FALSE(edges.Contains("@[`{\xe1\xfa", 6));
  EXPECT_FALSE(edges.Contains("`[`{\xc1\xda", 6));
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
