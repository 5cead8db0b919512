/*
 * Checks by a table of patterns and names how wildcards match node names, whose levels are parted
 * by colons, without regard to case.
 */
#include "foundation/wildcard.h"

#include <gtest/gtest.h>

namespace orvane {
namespace {

TEST(Wildcard, AStarStaysWithinOneLevelOfTheHierarchy) {
  const struct {
    const char* pattern;
    const char* name;
    bool matches;
  } cases[] = {
      {"x1:*", "X1:out", true}, {"x1:*", "x1:x2:out", false}, {"*", "out", true},
      {"*", "x1:out", false},   {"*:ou?", "x1:out", true},    {"ou?", "ou", false},
      {"n*1", "n101", true},    {"n*1", "n102", false},       {"", "out", false},
      {"*", "", false},         {"V(o*)", "v(out)", true},
  };
  // "x1:*" stops short of "x1:x2:out", since the star takes no colon. A lone star needs at least
  // one character.
  for (const auto& [pattern, name, matches] : cases) {
    EXPECT_EQ(MatchNodeWildcard(pattern, name), matches) << pattern << " on " << name;
  }
}

}  // namespace
}  // namespace orvane
