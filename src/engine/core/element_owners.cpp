#include "engine/core/element_owners.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <limits>
#include <type_traits>
#include <utility>
#include <vector>

#include "engine/core/stamps.h"

namespace orvane::ORVANE_PRECISION {
namespace {

constexpr int kNoPiece = std::numeric_limits<int>::max();
// The records are read in parts of about this many, for the threads that share the reading.
constexpr size_t kRecordsPerPart = 1024;
constexpr size_t kMostPartsPerTask = 64;
// The unknowns that an instance reaches are kept each once by a search of those found so far up to so many.
constexpr std::ptrdiff_t kMostSearchedUnknowns = 32;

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

  explicit ElementNumbers(SimCircuit& circuit) : trash_(Address(circuit.matrix.Trash())) {
    count_ = circuit.matrix.Positions().size();
    for (size_t index = 0; index < count_; ++index) {
      const std::uintptr_t address = Address(circuit.matrix.ElementAt(index));
      if (runs_.empty() || address != runs_.back().end) runs_.push_back({address, address, index});
      runs_.back().end = address + kElementBytes;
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
    if (word >= run.end || (word - run.begin) % kElementBytes != 0) return kNone;
    return run.first + (word - run.begin) / kElementBytes;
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
  // Known when compiled, so that the tests above take no division.
  static constexpr std::uintptr_t kElementBytes =
      sizeof(std::remove_pointer_t<decltype(std::declval<SimCircuit&>().matrix.Trash())>);
  std::uintptr_t trash_;
  std::uintptr_t low_ = 0;
  std::uintptr_t high_ = 0;
};

// The set-up binds the stamps in a few runs of rising addresses, one for each array that holds them: merged in turn,
// they take a few passes over the list, where a sort would take some twenty.
void SortByAddress(std::vector<ElementStamp*>& stamps) {
  constexpr std::ranges::less kBefore;
  std::vector<size_t> ends;  // Of the runs.
  for (size_t index = 1; index < stamps.size(); ++index) {
    if (kBefore(stamps[index], stamps[index - 1])) ends.push_back(index);
  }
  ends.push_back(stamps.size());
  while (ends.size() > 1) {
    std::vector<size_t> merged;
    for (size_t run = 0; run < ends.size(); run += 2) {
      if (run + 1 < ends.size()) {
        const auto first = stamps.begin() + static_cast<std::ptrdiff_t>(run == 0 ? 0 : ends[run - 1]);
        std::inplace_merge(first, stamps.begin() + static_cast<std::ptrdiff_t>(ends[run]),
                           stamps.begin() + static_cast<std::ptrdiff_t>(ends[run + 1]), kBefore);
      }
      merged.push_back(ends[std::min(run + 1, ends.size() - 1)]);
    }
    ends = std::move(merged);
  }
}

// Calls visit(stamp, element) for each stamp in the parts of an instance: the stamps that were bound there, `bound`
// in the order of their addresses, each once. `hints` holds where the last instance's stamps of each part ended in
// `bound`, which is mostly where this one's begin, as the records of a list lie one after another.
template <class Visit>
void ForEachStamp(const ElementNumbers& numbers, std::span<ElementStamp* const> bound,
                  std::span<const std::span<std::byte>> parts, std::vector<size_t>& hints, const Visit& visit) {
  if (hints.size() < parts.size()) hints.resize(parts.size(), 0);
  constexpr std::ranges::less kBefore;
  for (size_t part = 0; part < parts.size(); ++part) {
    const std::span<std::byte> bytes = parts[part];
    if (bytes.size() < sizeof(ElementStamp)) continue;
    const auto* first = reinterpret_cast<const ElementStamp*>(bytes.data());
    const auto* last = reinterpret_cast<const ElementStamp*>(bytes.data() + bytes.size() - sizeof(ElementStamp));
    size_t at = std::min(hints[part], bound.size());
    if ((at < bound.size() && kBefore(bound[at], first)) || (at > 0 && !kBefore(bound[at - 1], first))) {
      at = static_cast<size_t>(std::ranges::lower_bound(bound, first, kBefore) - bound.begin());
    }
    for (; at < bound.size() && !kBefore(last, bound[at]); ++at) {
      std::uintptr_t word;
      std::memcpy(&word, bound[at], sizeof word);
      const size_t element = numbers.Of(word & ~ElementStamp::kFlags);
      if (element != ElementNumbers::kNone) visit(bound[at], element);
    }
    hints[part] = at;
  }
}

// Calls visit(found, piece) for each stamp found, in the order of the records, with the piece of its instance.
template <class Visit>
void ForEachFound(const RecordStamps& stamps, std::span<const PieceTask> tasks, const Visit& visit) {
  for (const RecordStamps::Part& part : stamps.parts) {
    const std::span<const int> pieceOf = tasks[part.kind].pieceOf;
    int begin = 0;
    for (size_t instance = 0; instance < part.foundEnds.size(); ++instance) {
      const int piece = pieceOf[part.first + instance];
      const int end = part.foundEnds[instance];
      for (int index = begin; index < end; ++index) visit(part.found[index], piece);
      begin = end;
    }
  }
}

}  // namespace

RecordStamps ReadRecordStamps(SimCircuit& circuit, std::span<const PieceTask> kinds,
                              const SimCircuit::ShareJobs& share) {
  RecordStamps stamps;
  if (!CensusIsClear(circuit.stampCensus)) return stamps;
  // A stamp bound twice is found once, which leaves the reading incomplete, as does one that lies elsewhere.
  std::vector<ElementStamp*>& bound = circuit.stampCensus.bound;
  SortByAddress(bound);
  bound.erase(std::ranges::unique(bound).begin(), bound.end());
  const ElementNumbers numbers(circuit);
  stamps.elements = numbers.Count();
  const std::vector<MatrixPosition>& positions = circuit.matrix.Positions();
  std::vector<RecordStamps::Part>& parts = stamps.parts;
  for (int kind = 0; kind < std::ssize(kinds); ++kind) {
    const size_t count = kinds[kind].list->InstanceCount();
    const size_t cuts = std::clamp<size_t>(count / kRecordsPerPart, 1, kMostPartsPerTask);
    for (size_t cut = 0; cut < cuts; ++cut) {
      parts.push_back({.kind = kind, .first = count * cut / cuts, .end = count * (cut + 1) / cuts});
    }
  }
  share(static_cast<int>(parts.size()), [&](int number) {
    RecordStamps::Part& part = parts[number];
    part.foundEnds.reserve(part.end - part.first);
    part.reachedEnds.reserve(part.end - part.first);
    std::vector<size_t> hints;
    kinds[part.kind].list->VisitParts(part.first, part.end, [&](std::span<const std::span<std::byte>> records) {
      const auto first = static_cast<std::ptrdiff_t>(part.reached.size());
      ForEachStamp(numbers, bound, records, hints, [&](ElementStamp* stamp, size_t element) {
        part.found.push_back({stamp, element});
        if (element >= positions.size()) return;  // The trash.
        for (const int unknown : {positions[element].row, positions[element].column}) {
          // Each once: an instance reaches a few unknowns, and a long list is sorted at its end instead.
          const auto mine = part.reached.begin() + first;
          if (unknown > kGround &&
              (part.reached.end() - mine > kMostSearchedUnknowns || std::find(mine, part.reached.end(), unknown) ==
                                                                         part.reached.end())) {
            part.reached.push_back(unknown);
          }
        }
      });
      if (std::ssize(part.reached) - first > kMostSearchedUnknowns) {
        std::sort(part.reached.begin() + first, part.reached.end());
        part.reached.erase(std::unique(part.reached.begin() + first, part.reached.end()), part.reached.end());
      }
      part.foundEnds.push_back(static_cast<int>(part.found.size()));
      part.reachedEnds.push_back(static_cast<int>(part.reached.size()));
    });
  });
  std::vector<size_t> found(kinds.size(), 0);
  for (const RecordStamps::Part& part : parts) found[part.kind] += part.found.size();
  for (size_t kind = 0; kind < kinds.size(); ++kind) {
    // Otherwise its stamps may lie elsewhere and reach any element from any piece.
    const StampCensus::Counts& counts = circuit.stampCensus.byKind[static_cast<int>(kinds[kind].kind)];
    if (counts.copies != 0 || counts.binds != found[kind]) return stamps;
  }
  stamps.complete = true;
  return stamps;
}

void FindReachedUnknowns(const RecordStamps& stamps, std::span<CutTask> tasks) {
  if (!stamps.complete) return;
  for (CutTask& task : tasks) task.firstReached.assign(1, 0);
  for (const RecordStamps::Part& part : stamps.parts) {
    CutTask& task = tasks[part.kind];
    const int before = static_cast<int>(task.reached.size());
    task.reached.insert(task.reached.end(), part.reached.begin(), part.reached.end());
    for (const int end : part.reachedEnds) task.firstReached.push_back(before + end);
  }
}

bool MarkOwnedStamps(const RecordStamps& stamps, std::span<const PieceTask> tasks, std::vector<int>& owners,
                     int manyPieces, std::vector<PieceStamp>& shared) {
  if (!stamps.complete) return false;
  owners.assign(stamps.elements, kNoPiece);  // The first piece that reaches each element.
  // And all that reach it, as bits, where others are wanted.
  const bool wantsShared = manyPieces > 1;
  std::vector<std::uint64_t> reach(wantsShared ? stamps.elements : 0, 0);
  ForEachFound(stamps, tasks, [&](const RecordStamps::Found& entry, int piece) {
    owners[entry.element] = std::min(owners[entry.element], piece);
    if (wantsShared) reach[entry.element] |= std::uint64_t{1} << (piece % 64);
  });
  if (wantsShared) reach.back() = 0;  // The trash is reached from everywhere, and never read.
  bool marked = false;
  shared.clear();
  ForEachFound(stamps, tasks, [&](const RecordStamps::Found& entry, int piece) {
    if (owners[entry.element] == piece) {
      entry.stamp->MarkOwned();
      marked = true;
    } else if (wantsShared && std::popcount(reach[entry.element]) >= manyPieces) {
      shared.push_back({entry.stamp, entry.element, piece});
    }
  });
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
