#include <gtest/gtest.h>

#include <string>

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

}  // namespace
}  // namespace orvane
