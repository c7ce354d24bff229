// The letter case the product ignores: A to Z only. The bytes next to the
// letters, which differ from one another by the same bit as the two cases
// of a letter, stay apart.
#include "platform/case_fold.h"

#include <gtest/gtest.h>

namespace {

TEST(CaseFold, FoldsOnlyTheLettersAToZ) {
  struct Case {
    char in;
    char folded;
  } cases[] = {
      {'A', 'a'}, {'M', 'm'}, {'Y', 'y'}, {'Z', 'z'}, {'a', 'a'},       {'z', 'z'},       {'@', '@'},   {'[', '['},
      {'`', '`'}, {'{', '{'}, {'_', '_'}, {'0', '0'}, {'\xc4', '\xc4'}, {'\xe4', '\xe4'}, {'\0', '\0'},
  };
  for (const Case& c : cases) EXPECT_EQ(plat::FoldCase(c.in), c.folded) << c.in;
}

TEST(CaseFold, SameFoldedOnlyForTheTwoCasesOfALetter) {
  struct Case {
    char a;
    char b;
    bool same;
  } cases[] = {
      {'A', 'a', true},        {'Z', 'z', true},     {'z', 'Z', true},       {'y', 'Y', true},  {'a', 'b', false},
      {'@', '`', false},       {'[', '{', false},    {'Z', '[', false},      {'z', '{', false}, {'A', '@', false},
      {'\xc4', '\xe4', false}, {'_', '\x7f', false}, {'\xc4', '\xc4', true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(plat::SameFolded(c.a, c.b), c.same) << c.a << " " << c.b;
    EXPECT_EQ(plat::SameFolded(c.b, c.a), c.same) << c.b << " " << c.a;
  }
}

}  // namespace
