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

// The stamps that lie in the records of the instances of some kinds, each with the number of its element (creation
// order, as `SparseMatrix::ElementAt` takes it, the trash last), read once for both the cut into pieces and the marks.
// What an instance can reach is read from the stamps that the set-up bound in the parts of it that
// `DeviceList::VisitParts` shows (StampCensus::bound lists where); that holds for a kind only when the census shows
// that all the stamps bound by its operations lie there, none was copied, and no element was handed out but to a
// stamp: `complete` tells whether it held for every kind.
struct RecordStamps {
  struct Found {
    ElementStamp* stamp;
    size_t element;
  };
  // A part of a kind's records, read on its own: its instances' stamps in their order, and the unknowns that each
  // instance reaches (each once, ground left out).
  struct Part {
    int kind;
    size_t first;
    size_t end;
    std::vector<Found> found;
    std::vector<int> foundEnds;  // Where each instance's stamps end in `found`.
    std::vector<int> reached;
    std::vector<int> reachedEnds;  // Where each instance's unknowns end in `reached`.
  };
  std::vector<Part> parts;
  size_t elements = 0;  // With the trash.
  bool complete = false;
};

// Reads the stamps in the records of `kinds` (their `pieceOf` is not used). The records are read in parts, which
// `share` may hand to several threads. A stamp bound or copied since makes the reading stale.
RecordStamps ReadRecordStamps(SimCircuit& circuit, std::span<const PieceTask> kinds, const SimCircuit::ShareJobs& share);

// Marks each stamp whose element no earlier piece of `tasks` can reach, so that every element still receives its adds
// in the order of one thread. `stamps` holds what was read from the records of the same kinds in the same order. A
// piece holds instances of every kind of the pass, so if the reading is not complete, nothing is marked. Returns
// whether any stamp was marked. Where it marks, `owners` receives the piece that owns each element (by its number),
// or -1 where no piece reaches it. Where it marks, `shared` receives the other stamps of every element that at least
// `manyPieces` pieces reach (at most 64 pieces are told apart), piece after piece and, within a piece, element after
// element.
struct PieceStamp {
  ElementStamp* stamp;
  size_t element;  // By number.
  int piece;
};
bool MarkOwnedStamps(const RecordStamps& stamps, std::span<const PieceTask> tasks, std::vector<int>& owners,
                     int manyPieces, std::vector<PieceStamp>& shared);

// For the cut of a shared pass into pieces: the unknowns that the stamps of each instance of each kind reach, into
// `tasks` (CutTask::firstReached and reached), where the reading is complete; else nothing.
void FindReachedUnknowns(const RecordStamps& stamps, std::span<CutTask> tasks);

}  // namespace orvane::ORVANE_PRECISION
