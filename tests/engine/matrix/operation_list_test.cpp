#include "engine/matrix/operation_list.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "engine/matrix/machine_code.h"

namespace orvane {
namespace {

using List = OperationList<double>;

// A solve-like chain over `values`: it takes in the caller's vector, each value subtracts products of those before it
// (the first value many of them, so that it overruns any even cut), and gives the values back in reverse.
struct Chain {
  explicit Chain(int size) : values(size), factors(size) {
    for (int i = 0; i < size; ++i) factors[i] = 1.0 / (3 + i % 7);
    for (int i = 0; i < size; ++i) {
      list.takeIn.push_back({&values[i], i + 1});
      list.giveBack.push_back({&values[i], size - i});
      const int products = i == 1 ? 3 * size : i % 4;
      for (int p = 0; p < products; ++p) list.products.push_back({&factors[(i + p) % size], &values[p % (i + 1)]});
      list.operations.push_back({&values[i], &values[i], i % 3 == 0 ? &factors[i] : nullptr, products,
                                 i % 3 == 0 ? OperationKind::kScaled : OperationKind::kPlain});
    }
  }

  std::vector<double> values;
  std::vector<double> factors;
  List list;
};

std::vector<double> Input(int size) {
  std::vector<double> vector(size + 1);
  for (int i = 1; i <= size; ++i) vector[i] = std::sin(i);
  return vector;
}

// The parts, run one after another as lists or as routines, or as one routine of their joined code, give the whole
// list's bits; none is empty, the first takes the right-hand side in, and the last gives the solution back.
TEST(OperationList, CutPartsGiveTheBitsOfTheWhole) {
  constexpr int kSize = 40;
  Chain whole(kSize);
  std::vector<double> expected = Input(kSize);
  whole.list.Run(expected.data());
  for (const int parts : {1, 2, 3, 8, kSize, 2 * kSize}) {
    SCOPED_TRACE(testing::Message() << parts << " parts");
    Chain chain(kSize);
    const std::vector<List> cut = CutList(chain.list, parts);
    ASSERT_LE(cut.size(), static_cast<size_t>(std::min(parts, kSize)));
    EXPECT_EQ(cut.size() > 1, parts > 1 && parts <= kSize);
    size_t operations = 0;
    for (const List& part : cut) {
      EXPECT_FALSE(part.operations.empty());
      EXPECT_EQ(part.takeIn.empty(), &part != &cut.front());
      EXPECT_EQ(part.giveBack.empty(), &part != &cut.back());
      operations += part.operations.size();
    }
    EXPECT_EQ(operations, static_cast<size_t>(kSize));

    std::vector<double> listed = Input(kSize);
    for (const List& part : cut) part.Run(listed.data());
    EXPECT_EQ(listed, expected);

    if (!MachineCode::IsSupported()) continue;
    std::vector<std::vector<uint8_t>> codes;
    for (const List& part : cut) codes.push_back(MachineCode::Translate(part));
    codes.push_back(MachineCode::Join(codes));
    codes.emplace_back();  // An empty code maps to no routine and takes no room.
    const std::vector<std::unique_ptr<MachineCode>> routines = MachineCode::Map(codes);
    ASSERT_EQ(routines.size(), codes.size());
    EXPECT_EQ(routines.back(), nullptr);
    std::vector<double> coded = Input(kSize);
    for (size_t i = 0; i < cut.size(); ++i) {
      ASSERT_NE(routines[i], nullptr);
      routines[i]->Run(coded.data());
    }
    EXPECT_EQ(coded, expected);
    std::vector<double> joined = Input(kSize);
    ASSERT_NE(routines[cut.size()], nullptr);
    routines[cut.size()]->Run(joined.data());
    EXPECT_EQ(joined, expected);
  }
}

}  // namespace
}  // namespace orvane
