/*
 * Pins down, by tables of examples, how part names are reduced to a core number and which value
 * texts count as not filled in.
 */
#include <gtest/gtest.h>

#include "schematic/files/value_text.h"

namespace orvane {
namespace {

// After a prefix the suffix is dropped, so "QDM1234-5" gives "1234", while the bare "1234-2" keeps
// it. Names that fit no pattern give nullopt.
TEST(PartNumbers, AreReducedToTheDigitsByWhichTheMakerKnowsThem) {
  const std::pair<const char*, std::optional<std::string>> cases[] = {
      {"QD1234", "1234"},     {"qdc1234A", "1234"}, {"QDM1234-5", "1234"}, {"QD123", std::nullopt},
      {"QDX1234", std::nullopt}, {"1234", "1234"},   {"1234-2", "1234-2"}, {"12345", std::nullopt},
      {"316", "316"},         {"316A", std::nullopt}, {"QX123", "123"},    {"qx12", std::nullopt},
      {"509", "509"},         {"509b", "509b"},     {"509BC", std::nullopt}, {"509-1", std::nullopt},
      {"", std::nullopt},     {"R1", std::nullopt},
  };
  for (const auto& [name, core] : cases) EXPECT_EQ(NormalizePartNumber(name), core) << name;
}

// IsEmptyParens is the narrower test: it ignores blanks and tabs but rejects "", which
// IsPlaceholderValue accepts.
TEST(PlaceholderValues, AreNothingACommentAnUnderscoreOrEmptyParentheses) {
  for (const char* value : {"", "*x", ";x", "_", "()", "( )"}) EXPECT_TRUE(IsPlaceholderValue(value)) << value;
  for (const char* value : {"(a)", "_1", "10k"}) EXPECT_FALSE(IsPlaceholderValue(value)) << value;
  for (const char* value : {"()", " ( \t) "}) EXPECT_TRUE(IsEmptyParens(value)) << value;
  for (const char* value : {"(a)", "(", ")", ""}) EXPECT_FALSE(IsEmptyParens(value)) << value;
}

}  // namespace
}  // namespace orvane
