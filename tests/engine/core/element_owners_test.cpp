#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <vector>

#include "engine/core/element_owners.h"
#include "engine/run/sim_run.h"

namespace orvane::normal {
namespace {

// Instances whose records hold one stamp each, and a word of their own beside it.
struct Record {
  ElementStamp stamp;
  std::uintptr_t word = 0;
};

class Records final : public DeviceList {
 public:
  explicit Records(size_t count) : records(count) {
    instanceCount_ = count;
    modelCount_ = 1;
  }
  DeviceModel& AddModel() override { return model_; }
  DeviceInstance& AddInstance(int, std::span<const Equation>) override { return instance_; }
  void VisitRecords(size_t first, size_t end, const std::function<void(std::span<std::byte>)>& visit) override {
    for (size_t index = first; index < end; ++index) visit(std::as_writable_bytes(std::span(&records[index], 1)));
  }
  void VisitRuns(const std::function<void(int, size_t)>& visit) const override { visit(0, records.size()); }

  std::vector<Record> records;

 private:
  DeviceModel model_;
  DeviceInstance instance_;
};

// The reading finds the stamps that the kind bound in its records, and nothing else: a word that merely holds the
// address of an element (two small numbers side by side may spell one, where the allocator put the elements at such
// an address) is no stamp, and one stamp that lies elsewhere leaves the reading incomplete.
TEST(ElementOwners, ReadsTheStampsBoundInTheRecordsAndNothingElse) {
  for (const bool oneElsewhere : {false, true}) {
    const Settings settings;
    RunLog log;
    EngineGuiFlags gui;
    SimRun run(settings, log, gui);
    SimCircuit circuit(run);
    Records list(3);
    ElementStamp elsewhere;
    circuit.stampCensus.Charge(DeviceKind::kResistor, [&] {
      // Not in the order of their addresses.
      for (const int index : {1, 2, 0}) list.records[index].stamp.Bind(circuit, index + 1, index + 1);
      if (oneElsewhere) elsewhere.Bind(circuit, 1, 2);
    });
    list.records[1].word = reinterpret_cast<std::uintptr_t>(circuit.matrix.ElementAt(0));
    list.records[2].word = reinterpret_cast<std::uintptr_t>(circuit.matrix.ElementAt(1)) | 1;

    const PieceTask tasks[] = {{DeviceKind::kResistor, &list, {}}};
    const RecordStamps read = ReadRecordStamps(circuit, tasks, [](int jobs, const std::function<void(int)>& job) {
      for (int number = 0; number < jobs; ++number) job(number);
    });
    EXPECT_EQ(read.complete, !oneElsewhere);
    ASSERT_EQ(read.parts.size(), 1u);
    const RecordStamps::Part& part = read.parts.front();
    EXPECT_EQ(part.foundEnds, (std::vector<int>{1, 2, 3}));
    for (size_t index = 0; index < part.found.size(); ++index) {
      EXPECT_EQ(part.found[index].stamp, &list.records[index].stamp) << index;
      EXPECT_EQ(part.found[index].element, (index + 2) % 3);
    }
    EXPECT_EQ(part.reached, (std::vector<int>{1, 2, 3}));
  }
}

}  // namespace
}  // namespace orvane::normal
