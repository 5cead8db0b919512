#include <gtest/gtest.h>

#include <sys/mman.h>

#include <chrono>
#include <numeric>
#include <thread>
#include <vector>

#include "foundation/fresh_memory.h"

namespace orvane {
namespace {

// The other thread only maps pages: what the owner wrote before, during and after stays, and memory that is given
// back before the thread comes to it is passed over.
TEST(FreshMemory, FaultingInElsewhereKeepsWhatIsWritten) {
  constexpr size_t kCount = size_t{4} << 20;
  std::vector<int> values;
  values.reserve(kCount);
  values.resize(kCount / 4);
  std::iota(values.begin(), values.end(), 0);
  FaultInSpareRoom(values);
  FaultInElsewhere(values.data(), kCount * sizeof(int));
  for (size_t i = values.size(); i < kCount; ++i) values.push_back(static_cast<int>(i));

  const size_t bytes = size_t{8} << 20;
  void* gone = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  ASSERT_NE(gone, MAP_FAILED);
  FaultInElsewhere(gone, bytes);
  munmap(gone, bytes);

  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  for (size_t i = 0; i < kCount; ++i) ASSERT_EQ(values[i], static_cast<int>(i)) << i;
}

}  // namespace
}  // namespace orvane
