#include "engine/core/element_owners.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

#include "engine/core/stamps.h"

namespace orvane::ORVANE_PRECISION {
namespace {

constexpr int kNoPiece = std::numeric_limits<int>::max();
// The records are read in parts of about this many, for the threads that share the reading.
constexpr size_t kRecordsPerPart = 1024;
constexpr size_t kMostPartsPerTask = 64;

// Whether a stamp can lie in a record, or a pointer to an element somewhere else, only where the census allows it.
bool CensusIsClear(const StampCensus& census) {
  StampCensus::Counts charged;
  for (const StampCensus::Counts& counts : census.byKind) {
    if (counts.gets != counts.binds) return false;  // An element in a plain pointer.
    charged += counts;
  }
  // A copy made outside the kinds' operations could have gone anywhere.
  return census.Now().copies - census.atStart.copies == charged.copies;
}

// Finds the number of the element at an address (creation order, the trash last), from the runs of elements that
// lie next to each other in memory: a few searches a word instead of one among all the elements.
class ElementNumbers {
 public:
  static constexpr size_t kNone = std::numeric_limits<size_t>::max();

  explicit ElementNumbers(SimCircuit& circuit)
      : trash_(Address(circuit.matrix.Trash())), elementBytes_(sizeof *circuit.matrix.Trash()) {
    count_ = circuit.matrix.Positions().size();
    for (size_t index = 0; index < count_; ++index) {
      const std::uintptr_t address = Address(circuit.matrix.ElementAt(index));
      if (runs_.empty() || address != runs_.back().end) runs_.push_back({address, address, index});
      runs_.back().end = address + elementBytes_;
    }
    std::ranges::sort(runs_, {}, &Run::begin);
    low_ = std::min(trash_, runs_.empty() ? trash_ : runs_.front().begin);
    high_ = std::max(trash_, runs_.empty() ? trash_ : runs_.back().end);
  }

  size_t Count() const { return count_ + 1; }

  size_t Of(std::uintptr_t word) const {
    if (word < low_ || word > high_) return kNone;
    if (word == trash_) return count_;
    const auto after = std::ranges::upper_bound(runs_, word, {}, &Run::begin);
    if (after == runs_.begin()) return kNone;
    const Run& run = *(after - 1);
    if (word >= run.end || (word - run.begin) % elementBytes_ != 0) return kNone;
    return run.first + (word - run.begin) / elementBytes_;
  }

 private:
  struct Run {
    std::uintptr_t begin;
    std::uintptr_t end;
    size_t first;
  };
  static std::uintptr_t Address(const void* element) { return reinterpret_cast<std::uintptr_t>(element); }

  std::vector<Run> runs_;
  size_t count_ = 0;
  std::uintptr_t trash_;
  std::uintptr_t elementBytes_;
  std::uintptr_t low_ = 0;
  std::uintptr_t high_ = 0;
};

// Calls visit(stamp, element) for each stamp in the parts of an instance.
template <class Visit>
void ForEachStamp(const ElementNumbers& numbers, std::span<const std::span<std::byte>> parts, const Visit& visit) {
  for (const std::span<std::byte> bytes : parts) {
    for (size_t offset = 0; offset + sizeof(ElementStamp) <= bytes.size(); offset += alignof(ElementStamp)) {
      std::uintptr_t word;
      std::memcpy(&word, bytes.data() + offset, sizeof word);
      word &= ~ElementStamp::kFlags;
      const size_t element = numbers.Of(word);
      if (element != ElementNumbers::kNone) visit(reinterpret_cast<ElementStamp*>(bytes.data() + offset), element);
    }
  }
}

}  // namespace

void FindReachedUnknowns(SimCircuit& circuit, std::span<const PieceTask> kinds, const SimCircuit::ShareJobs& share,
                         std::span<CutTask> tasks) {
  if (!CensusIsClear(circuit.stampCensus)) return;
  const ElementNumbers numbers(circuit);
  const std::vector<MatrixPosition>& positions = circuit.matrix.Positions();
  // Each part of a kind's records, read on its own, finds the unknowns of its instances in their order.
  struct Part {
    int task;
    size_t first;
    size_t end;
    size_t stamps = 0;
    std::vector<int> reached;
    std::vector<int> ends;  // Where each instance's unknowns end in `reached`.
  };
  std::vector<Part> parts;
  for (int task = 0; task < std::ssize(kinds); ++task) {
    const size_t count = kinds[task].list->InstanceCount();
    const size_t cuts = std::clamp<size_t>(count / kRecordsPerPart, 1, kMostPartsPerTask);
    for (size_t cut = 0; cut < cuts; ++cut) parts.push_back({task, count * cut / cuts, count * (cut + 1) / cuts});
  }
  share(static_cast<int>(parts.size()), [&](int number) {
    Part& part = parts[number];
    part.ends.reserve(part.end - part.first);
    kinds[part.task].list->VisitParts(part.first, part.end, [&](std::span<const std::span<std::byte>> records) {
      const auto first = static_cast<std::ptrdiff_t>(part.reached.size());
      ForEachStamp(numbers, records, [&](ElementStamp*, size_t element) {
        ++part.stamps;
        if (element >= positions.size()) return;  // The trash.
        for (const int unknown : {positions[element].row, positions[element].column}) {
          if (unknown > kGround) part.reached.push_back(unknown);
        }
      });
      std::sort(part.reached.begin() + first, part.reached.end());
      part.reached.erase(std::unique(part.reached.begin() + first, part.reached.end()), part.reached.end());
      part.ends.push_back(static_cast<int>(part.reached.size()));
    });
  });
  std::vector<size_t> stamps(kinds.size(), 0);
  for (const Part& part : parts) stamps[part.task] += part.stamps;
  for (size_t task = 0; task < kinds.size(); ++task) {
    const StampCensus::Counts& counts = circuit.stampCensus.byKind[static_cast<int>(kinds[task].kind)];
    if (counts.copies != 0 || counts.binds != stamps[task]) return;
  }
  for (CutTask& task : tasks) task.firstReached.assign(1, 0);
  for (const Part& part : parts) {
    CutTask& task = tasks[part.task];
    const int before = static_cast<int>(task.reached.size());
    task.reached.insert(task.reached.end(), part.reached.begin(), part.reached.end());
    for (const int end : part.ends) task.firstReached.push_back(before + end);
  }
}

bool MarkOwnedStamps(SimCircuit& circuit, std::span<const PieceTask> tasks, const SimCircuit::ShareJobs& share,
                     std::vector<int>& owners, int manyPieces, std::vector<PieceStamp>& shared) {
  if (!CensusIsClear(circuit.stampCensus)) return false;
  const ElementNumbers numbers(circuit);
  struct Found {
    ElementStamp* stamp;
    size_t element;
    int piece;
  };
  // Each part of a task's records, read on its own, finds its stamps in their order.
  struct Part {
    int task;
    size_t first;
    size_t end;
    std::vector<Found> found;
  };
  std::vector<Part> parts;
  for (int task = 0; task < std::ssize(tasks); ++task) {
    const size_t count = tasks[task].list->InstanceCount();
    const size_t cuts = std::clamp<size_t>(count / kRecordsPerPart, 1, kMostPartsPerTask);
    for (size_t cut = 0; cut < cuts; ++cut) parts.push_back({task, count * cut / cuts, count * (cut + 1) / cuts, {}});
  }
  share(static_cast<int>(parts.size()), [&](int number) {
    Part& part = parts[number];
    const PieceTask& task = tasks[part.task];
    size_t position = part.first;
    task.list->VisitParts(part.first, part.end, [&](std::span<const std::span<std::byte>> parts) {
      const int piece = task.pieceOf[position++];
      ForEachStamp(numbers, parts, [&](ElementStamp* stamp, size_t element) {
        part.found.push_back({stamp, element, piece});
      });
    });
  });

  std::vector<size_t> foundOfTask(tasks.size(), 0);
  owners.assign(numbers.Count(), kNoPiece);  // The first piece that reaches each element.
  // And all that reach it, as bits, where others are wanted.
  const bool wantsShared = manyPieces > 1;
  std::vector<std::uint64_t> reach(wantsShared ? numbers.Count() : 0, 0);
  for (const Part& part : parts) {
    foundOfTask[part.task] += part.found.size();
    for (const Found& entry : part.found) {
      owners[entry.element] = std::min(owners[entry.element], entry.piece);
      if (wantsShared) reach[entry.element] |= std::uint64_t{1} << (entry.piece % 64);
    }
  }
  for (size_t task = 0; task < tasks.size(); ++task) {
    // Otherwise its stamps may lie elsewhere and reach any element from any piece.
    const StampCensus::Counts& counts = circuit.stampCensus.byKind[static_cast<int>(tasks[task].kind)];
    if (counts.copies != 0 || counts.binds != foundOfTask[task]) return false;
  }
  if (wantsShared) reach.back() = 0;  // The trash is reached from everywhere, and never read.
  bool marked = false;
  shared.clear();
  for (const Part& part : parts) {
    for (const Found& entry : part.found) {
      if (owners[entry.element] == entry.piece) {
        entry.stamp->MarkOwned();
        marked = true;
      } else if (wantsShared && std::popcount(reach[entry.element]) >= manyPieces) {
        shared.push_back({entry.stamp, entry.element, entry.piece});
      }
    }
  }
  if (!marked) shared.clear();
  // The order of the stamps of one element within a piece does not matter: they add to one sum.
  std::ranges::sort(shared, [](const PieceStamp& a, const PieceStamp& b) {
    return a.piece != b.piece ? a.piece < b.piece : a.element < b.element;
  });
  owners.pop_back();  // The trash's.
  std::ranges::replace(owners, kNoPiece, -1);
  return marked;
}

}  // namespace orvane::ORVANE_PRECISION
