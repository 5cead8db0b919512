// Which stamps of a shared load may add to their element at once, rather than wait for the ordered flush.
#pragma once

#include <span>

#include "engine/core/piece_cuts.h"
#include "engine/core/sim_circuit.h"
#include "engine/core/stamps.h"

namespace orvane::ORVANE_PRECISION {

// The instances of one kind in a shared load, and the piece of the pass that holds each of them.
struct PieceTask {
  DeviceKind kind;
  DeviceList* list;
  std::span<const int> pieceOf;  // By position.
};

// Marks each stamp whose element no earlier piece of `tasks` can reach, so that every element still receives its adds
// in the order of one thread. What an instance can reach is read from the stamps in the parts of it that
// `DeviceList::VisitParts` shows; that holds for a kind only when the census shows that all the stamps bound by its
// operations lie there, none was copied, and no element was handed out but to a stamp. A piece holds instances of
// every kind of the pass, so if this fails for one kind, nothing is marked. Returns whether any stamp was marked. The
// records are read in parts, which `share` may hand to several threads. Where it marks, `owners` receives the piece
// that owns each element (by its number, as `SparseMatrix::ElementAt` takes it), or -1 where no piece reaches it.
// Where it marks, `shared` receives the other stamps of every element that at least `manyPieces` pieces reach (at most
// 64 pieces are told apart), piece after piece and, within a piece, element after element.
struct PieceStamp {
  ElementStamp* stamp;
  size_t element;  // By number.
  int piece;
};
bool MarkOwnedStamps(SimCircuit& circuit, std::span<const PieceTask> tasks, const SimCircuit::ShareJobs& share,
                     std::vector<int>& owners, int manyPieces, std::vector<PieceStamp>& shared);

// For the cut of a shared pass into pieces: the unknowns that the stamps of each instance of each kind reach, into
// `tasks` (CutTask::firstReached and reached), where the census shows where all the kinds' stamps lie; else nothing.
// The records are read in parts, which `share` may hand to several threads.
void FindReachedUnknowns(SimCircuit& circuit, std::span<const PieceTask> kinds, const SimCircuit::ShareJobs& share,
                         std::span<CutTask> tasks);

}  // namespace orvane::ORVANE_PRECISION
