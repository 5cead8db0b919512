#include "engine/core/element_owners.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

#include "engine/core/stamps.h"

namespace orvane::ORVANE_PRECISION {
namespace {

constexpr int kNoPiece = std::numeric_limits<int>::max();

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

// The addresses of all elements, with the trash, in order.
std::vector<std::uintptr_t> ElementAddresses(SimCircuit& circuit) {
  std::vector<std::uintptr_t> addresses;
  addresses.reserve(circuit.matrix.Positions().size() + 1);
  for (const MatrixPosition& position : circuit.matrix.Positions()) {
    addresses.push_back(reinterpret_cast<std::uintptr_t>(circuit.matrix.GetElement(position.row, position.column)));
  }
  addresses.push_back(reinterpret_cast<std::uintptr_t>(circuit.matrix.Trash()));
  std::ranges::sort(addresses);
  return addresses;
}

}  // namespace

bool MarkOwnedStamps(SimCircuit& circuit, std::span<const PieceTask> tasks) {
  if (!CensusIsClear(circuit.stampCensus)) return false;
  const std::vector<std::uintptr_t> addresses = ElementAddresses(circuit);
  std::vector<int> owners(addresses.size(), kNoPiece);  // The first piece that reaches each element.
  struct Found {
    ElementStamp* stamp;
    size_t element;
    int piece;
  };
  std::vector<Found> found;

  int firstPiece = 0;
  for (const PieceTask& task : tasks) {
    const size_t count = task.list->InstanceCount();
    const size_t foundBefore = found.size();
    size_t position = 0;
    int piece = 0;
    task.list->VisitRecords([&](std::span<std::byte> record) {
      while (count * (piece + 1) / task.pieces <= position) ++piece;
      ++position;
      for (size_t offset = 0; offset + sizeof(ElementStamp) <= record.size(); offset += alignof(ElementStamp)) {
        std::uintptr_t word;
        std::memcpy(&word, record.data() + offset, sizeof word);
        word &= ~ElementStamp::kFlags;
        if (word < addresses.front() || word > addresses.back()) continue;
        const auto at = std::ranges::lower_bound(addresses, word);
        if (*at != word) continue;
        const size_t element = at - addresses.begin();
        found.push_back({reinterpret_cast<ElementStamp*>(record.data() + offset), element, firstPiece + piece});
        owners[element] = std::min(owners[element], firstPiece + piece);
      }
    });
    const StampCensus::Counts& counts = circuit.stampCensus.byKind[static_cast<int>(task.kind)];
    if (counts.copies != 0 || counts.binds != found.size() - foundBefore) {
      // Its stamps may lie elsewhere and reach any element: its pieces, and all later ones, own nothing. The
      // owners that it set are of elements that no earlier piece reaches, so no stamp found before is marked for them.
      found.resize(foundBefore);
      break;
    }
    firstPiece += task.pieces;
  }
  bool marked = false;
  for (const Found& entry : found) {
    if (owners[entry.element] != entry.piece) continue;
    entry.stamp->MarkOwned();
    marked = true;
  }
  return marked;
}

}  // namespace orvane::ORVANE_PRECISION
