#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/common/name_table.h"

namespace orvane {
namespace {

// Numbered names share runs of slots; names alike but for the digits must still be told apart.
TEST(NameTable, NumbersNamesOnceAndFindsThemAgain) {
  NameTable table;
  std::vector<std::string> names;
  for (int i = 0; i < 5000; ++i) {
    names.push_back("n" + std::to_string(i));
    names.push_back("r" + std::to_string(i));
  }
  for (const char* odd : {"n07", "n007", "", "7", "gnd", "n99999999999999999999999", "n9999999999999999999999"}) {
    names.push_back(odd);
  }
  for (size_t i = 0; i < names.size(); ++i) {
    const NameTable::Entry entry = table.Intern(names[i]);
    EXPECT_TRUE(entry.isNew) << names[i];
    EXPECT_EQ(entry.index, static_cast<int>(i));
  }
  for (size_t i = 0; i < names.size(); ++i) {
    EXPECT_EQ(table.Find(names[i]), static_cast<int>(i)) << names[i];
    EXPECT_FALSE(table.Intern(names[i]).isNew) << names[i];
    EXPECT_EQ(table[static_cast<int>(i)], names[i]);
    EXPECT_EQ(table[static_cast<int>(i)].data()[names[i].size()], '\0') << "the stored text ends in a null";
  }
  EXPECT_EQ(table.Find("N1"), NameTable::kAbsent) << "letter case matters";
  EXPECT_EQ(table.Find("n5000"), NameTable::kAbsent);
}

// The trailing number is read by length: none, one digit, a word of up to eight, and more. Names that differ in it,
// or only in what stands before it, are told apart, in a table made large ahead as in one that grows.
TEST(NameTable, TellsApartNamesAlikeButForTheirNumbers) {
  std::vector<std::string> names;
  for (const char* stem : {"", "n", "ab", "x1:", "\xe9", "long_stem_of_names_", "n\xff"}) {
    for (const char* number : {"", "0", "7", "00", "07", "70", "12345678", "012345678", "123456789", "99999999",
                               "100000000", "1234567890123456789", "1234567890123456788"}) {
      names.push_back(std::string(stem) + number);
    }
  }
  std::ranges::sort(names);
  names.erase(std::ranges::unique(names).begin(), names.end());
  for (const bool reserved : {false, true}) {
    NameTable table;
    if (reserved) table.Reserve(names.size());
    for (size_t i = 0; i < names.size(); ++i) EXPECT_EQ(table.Intern(names[i]).index, static_cast<int>(i)) << names[i];
    for (size_t i = 0; i < names.size(); ++i) {
      EXPECT_EQ(table.Find(names[i]), static_cast<int>(i)) << names[i];
      EXPECT_FALSE(table.Intern(names[i]).isNew) << names[i];
    }
    EXPECT_EQ(table.size(), static_cast<int>(names.size()));
  }
}

}  // namespace
}  // namespace orvane
