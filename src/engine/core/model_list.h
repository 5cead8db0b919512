// The models and instances of one device kind, and the loops over them.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <span>
#include <vector>

#include "engine/core/device_records.h"
#include "engine/core/worker.h"
#include "foundation/fresh_memory.h"

namespace orvane::ORVANE_PRECISION {

// A kind may keep what its loads read, `Instance::Hot`, apart from the rest of its records: in an array of its own
// beside each block's records, in the same order, so that a pass of loads walks over those bytes alone. The instance
// is told where its part lies (`AttachHot`), for the operations that read both.
template <class Instance>
concept HasHotPart = requires { typename Instance::Hot; };

template <class Instance>
struct HotPartOf {
  struct type {};  // Never made.
};
template <HasHotPart Instance>
struct HotPartOf<Instance> {
  using type = typename Instance::Hot;
};

// As the core sees them, without the kind's record types.
class DeviceList {
 public:
  virtual ~DeviceList() = default;

  // The models are numbered from 0 as they are added.
  virtual DeviceModel& AddModel() = 0;
  virtual DeviceInstance& AddInstance(int model, std::span<const Equation> terminals) = 0;

  int ModelCount() const { return modelCount_; }
  size_t InstanceCount() const { return instanceCount_; }
  // The bytes of the records of the instances at positions first to end - 1, in the order of the positions that a
  // worker's share counts.
  virtual void VisitRecords(size_t first, size_t end, const std::function<void(std::span<std::byte>)>& visit) = 0;
  // Likewise, with every part of an instance in which the census of stamps looks for its stamps: its record, its hot
  // part where the kind keeps one apart (`Instance::Hot`), and the stamps that it keeps elsewhere (`StampsElsewhere`);
  // a part that it lacks is empty. By default the record alone, as VisitRecords shows it.
  using PartsVisit = std::function<void(std::span<const std::span<std::byte>> parts)>;
  virtual void VisitParts(size_t first, size_t end, const PartsVisit& visit) {
    VisitRecords(first, end, [&](std::span<std::byte> record) { visit(std::span(&record, 1)); });
  }
  // The runs of instances of one model that lie together, in the order of the positions: the model's number and how
  // many instances the run holds. A model's instances fill its runs in the order in which they were added.
  virtual void VisitRuns(const std::function<void(int model, size_t count)>& visit) const = 0;

 protected:
  int modelCount_ = 0;
  size_t instanceCount_ = 0;
};

template <class Model, class Instance>
class ModelList : public DeviceList {
 public:
  using Hot = typename HotPartOf<Instance>::type;

  // A run of instances of one model. It never outgrows its first allocation, so they stay in place. `hot` holds the
  // hot part of each instance, at the same index, and is empty for a kind that keeps none apart.
  struct Block {
    Model* model;
    std::vector<Instance> instances;
    std::vector<Hot> hot;
    int modelNumber = 0;
  };

  static std::unique_ptr<DeviceList> Make() { return std::make_unique<ModelList>(); }

  DeviceModel& AddModel() override {
    ++modelCount_;
    openBlocks_.push_back(kNoBlock);
    return models.emplace_back();
  }

  DeviceInstance& AddInstance(int model, std::span<const Equation> terminals) override {
    ++instanceCount_;
    Block& block = BlockWithRoom(model);
    Instance& instance = block.instances.emplace_back();
    if constexpr (HasHotPart<Instance>) instance.AttachHot(block.hot.emplace_back());
    instance.model = &models[model];
    const size_t inHead = std::min(terminals.size(), instance.nodes.size());
    instance.nodes.fill(kNoTerminal);
    std::copy_n(terminals.begin(), inHead, instance.nodes.begin());
    if constexpr (requires { instance.moreNodes; })
      instance.moreNodes.assign(terminals.begin() + inHead, terminals.end());
    return instance;
  }

  void VisitRecords(size_t first, size_t end, const std::function<void(std::span<std::byte>)>& visit) override {
    VisitInstances(first, end, [&](Block& block, size_t index) {
      visit(std::as_writable_bytes(std::span(&block.instances[index], 1)));
    });
  }

  void VisitParts(size_t first, size_t end, const PartsVisit& visit) override {
    if constexpr (!HasHotPart<Instance> && !requires(Instance& instance) { instance.StampsElsewhere(); }) {
      DeviceList::VisitParts(first, end, visit);
    } else {
      VisitInstances(first, end, [&](Block& block, size_t index) {
        Instance& instance = block.instances[index];
        std::array<std::span<std::byte>, 3> parts = {std::as_writable_bytes(std::span(&instance, 1))};
        if constexpr (HasHotPart<Instance>) parts[1] = std::as_writable_bytes(std::span(&block.hot[index], 1));
        if constexpr (requires { instance.StampsElsewhere(); }) parts[2] = instance.StampsElsewhere();
        visit(parts);
      });
    }
  }

  void VisitRuns(const std::function<void(int model, size_t count)>& visit) const override {
    for (const Block& block : blocks) visit(block.modelNumber, block.instances.size());
  }

  std::deque<Model> models;
  std::vector<Block> blocks;

 private:
  // Calls visit(block, index) for the instances at positions first to end - 1, by their block and their index in it.
  void VisitInstances(size_t first, size_t end, auto&& visit) {
    size_t blockFirst = 0;
    for (Block& block : blocks) {
      const size_t blockEnd = blockFirst + block.instances.size();
      for (size_t position = std::max(first, blockFirst); position < std::min(end, blockEnd); ++position) {
        visit(block, position - blockFirst);
      }
      if (blockEnd >= end) return;
      blockFirst = blockEnd;
    }
  }

  static constexpr size_t kNoBlock = -1;
  static constexpr size_t kFirstBlockSize = 4;
  static constexpr size_t kLargestBlockSize = 2048;

  Block& BlockWithRoom(int model) {
    size_t& open = openBlocks_[model];
    size_t capacity = kFirstBlockSize;
    if (open != kNoBlock) {
      const std::vector<Instance>& instances = blocks[open].instances;
      if (instances.size() < instances.capacity()) return blocks[open];
      capacity = std::min(2 * instances.size(), kLargestBlockSize);
    }
    open = blocks.size();
    blocks.push_back({&models[model], {}, {}, model});
    Block& block = blocks.back();
    block.instances.reserve(capacity);
    FaultInSpareRoom(block.instances);
    if constexpr (HasHotPart<Instance>) {
      block.hot.reserve(capacity);
      FaultInSpareRoom(block.hot);
    }
    return block;
  }

  std::vector<size_t> openBlocks_;  // By model: the block that takes its next instance.
};

// A record of so many bytes or more is asked for while the one before it is worked on. The processor fetches ahead
// by itself as it sees lines read in order, but an operation reads the fields of a large record out of their order,
// and threads that share a pass wait longer for their records than one thread alone (docs/performance.md). Of a very
// large record only the first part is asked for, so that it does not push the record in hand out of the first cache.
inline constexpr size_t kLargeRecordBytes = 1024;
inline constexpr size_t kMostAskedBytes = 4096;

template <class Instance>
void AskForRecord(const Instance* instance) {
  const char* bytes = reinterpret_cast<const char*>(instance);
  for (size_t at = 0; at < std::min(sizeof(Instance), kMostAskedBytes); at += 64) __builtin_prefetch(bytes + at, 1, 3);
}

// Calls visit(model, instance) for every instance that is in the circuit. It must add none of this kind.
template <class Model, class Instance>
void ForEachInstance(ModelList<Model, Instance>& list, auto&& visit) {
  for (auto& block : list.blocks) {
    for (Instance& instance : block.instances) {
      if (instance.m != 0) visit(*block.model, instance);
    }
  }
}

// What is left of a worker's share as the walk goes over the blocks. A thread alone takes every block whole, by its
// bounds: only a share is cut out of them.
struct ShareOfBlocks {
  ShareOfBlocks(const WorkerThreadRecord& worker, size_t instances)
      : whole(worker.first == 0 && worker.end == instances), toSkip(worker.first), toVisit(worker.end - worker.first) {}

  // Narrows [first, end), the indices of a block of `size` instances, to its part of the share; false if it has none.
  [[gnu::always_inline]] bool Cut(size_t size, size_t& first, size_t& end) {
    if (toSkip >= size) {
      toSkip -= size;
      return false;
    }
    const size_t count = std::min(toVisit, size - toSkip);
    first = toSkip;
    end = first + count;
    toSkip = 0;
    toVisit -= count;
    return true;
  }

  bool whole;
  size_t toSkip;
  size_t toVisit;
};

// Likewise for the worker's share. Other threads may be at other instances, so the model is read-only.
// A thread alone takes every block whole, by its bounds: only a share is cut out of them.
template <class Model, class Instance>
void ForEachInstance(ModelList<Model, Instance>& list, WorkerThreadRecord& worker, auto&& visit) {
  const bool whole = worker.first == 0 && worker.end == list.InstanceCount();
  size_t toSkip = worker.first;
  size_t toVisit = worker.end - worker.first;
  for (auto& block : list.blocks) {
    Instance* instance = block.instances.data();
    Instance* end = std::to_address(block.instances.end());
    if (!whole) [[unlikely]] {
      if (toVisit == 0) return;
      const size_t size = block.instances.size();
      if (toSkip >= size) {
        toSkip -= size;
        continue;
      }
      const size_t count = std::min(toVisit, size - toSkip);
      instance += toSkip;
      end = instance + count;
      toSkip = 0;
      toVisit -= count;
    }
    const Model& model = *block.model;
    for (; instance != end; ++instance) {
      if constexpr (sizeof(Instance) >= kLargeRecordBytes) {
        if (instance + 1 != end) AskForRecord(instance + 1);
      }
      if (instance->m == 0) continue;
      worker.instance = instance;
      visit(model, *instance);
    }
  }
}

// For the passes that read the hot parts alone: calls visit(model, instance, hot) for the worker's share, and reads
// nothing of an instance's record itself, not even its m, which the hot part must hold as well.
template <class Model, HasHotPart Instance>
void ForEachHotPart(ModelList<Model, Instance>& list, WorkerThreadRecord& worker, auto&& visit) {
  ShareOfBlocks share(worker, list.InstanceCount());
  for (auto& block : list.blocks) {
    size_t first = 0;
    size_t last = block.instances.size();
    if (!share.whole) [[unlikely]] {
      if (share.toVisit == 0) return;
      if (!share.Cut(last, first, last)) continue;
    }
    const Model& model = *block.model;
    auto* hot = block.hot.data() + first;
    Instance* const end = block.instances.data() + last;
    for (Instance* instance = block.instances.data() + first; instance != end; ++instance, ++hot) {
      if (hot->m == 0) continue;
      worker.instance = instance;
      visit(model, *instance, *hot);
    }
  }
}

template <class Model, class Instance>
bool AnyInstance(ModelList<Model, Instance>& list, auto&& test) {
  bool found = false;
  ForEachInstance(list, [&](const Model& model, const Instance& instance) { found = found || test(model, instance); });
  return found;
}

}  // namespace orvane::ORVANE_PRECISION
