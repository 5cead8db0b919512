#include <gtest/gtest.h>

#include <optional>
#include <utility>

#include "engine/core/param_table.h"

namespace orvane::normal {
namespace {

struct Sizes {
  std::optional<double> l;
  std::optional<double> w;
};

// A group that many show stays as it is when one of them is edited: that one gets a copy of its own, which it then
// owns, frees and hands on when it is moved.
TEST(SeldomGiven, AnEditOfASharedGroupMakesACopyOfItsOwn) {
  const Sizes shared{.l = 2, .w = 3};
  SeldomGiven<Sizes> first;
  SeldomGiven<Sizes> second;
  EXPECT_FALSE(first->l.has_value());
  first.Share(shared);
  second.Share(shared);
  EXPECT_FALSE(first.Owns());
  EXPECT_EQ(first.operator->(), &shared);

  second.Edit().w = 5;
  EXPECT_TRUE(second.Owns());
  EXPECT_EQ(shared.w, 3);
  EXPECT_EQ(first->w, 3);
  EXPECT_EQ(second->l, 2);
  EXPECT_EQ(second->w, 5);

  SeldomGiven<Sizes> moved(std::move(second));
  EXPECT_EQ(moved->w, 5);
  EXPECT_FALSE(second.Owns());
  EXPECT_FALSE(second->w.has_value());
  moved.Share(shared);  // Frees its own.
  EXPECT_EQ(moved->w, 3);
  first = std::move(moved);
  EXPECT_EQ(first.operator->(), &shared);
}

}  // namespace
}  // namespace orvane::normal
