// The text of a netlist or library, cut into cards: comments gone and continuation lines joined.
#pragma once

#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/common/fatal_error.h"

namespace orvane {

class SourceFile;

enum class CardOrigin {
  kPlain,
  kEnciphered,  // its text must reach no log, message or listing
  kGenerated,   // by a device, during set-up
};

struct DeckCard {
  std::string_view text;  // lower case; a command starts with a single "."
  const SourceFile* file = nullptr;
  int line = 0;
  // Set as the card is cut: the passes that sort a million cards then need not reach each one's text.
  bool isCommand = false;

  // ".tran"; empty for an element card.
  std::string_view Command() const;
};

class SourceFile {
 public:
  // A large file is cut into cards by up to `threads` threads; the cards are the same for any number.
  SourceFile(std::string path, std::string_view contents, CardOrigin origin, bool hasTitle, int threads = 1);
  SourceFile(const SourceFile&) = delete;
  SourceFile& operator=(const SourceFile&) = delete;

  const std::string& Path() const { return path_; }
  CardOrigin Origin() const { return origin_; }
  const std::string& Title() const { return title_; }
  std::span<const DeckCard> Cards() const { return cards_; }

  // Any part of a card's text in its own letter case.
  std::string_view Original(std::string_view part) const {
    return {original_.get() + (part.data() - lower_.get()), part.size()};
  }

 private:
  struct Piece;

  // Cuts a run of whole lines into cards, writing their text where the run stands in `contents`.
  void CutPiece(Piece& piece, std::string_view contents) const;
  // Moves the pieces' texts together and numbers their cards' lines through.
  void JoinPieces(std::vector<Piece>& pieces, int firstLine);

  std::string path_;
  CardOrigin origin_;
  std::string title_;
  // The cards' texts one after another, as written and in lower case; neither moves once cut.
  std::unique_ptr<char[]> original_;
  std::unique_ptr<char[]> lower_;
  // The cards of a file cut in one piece are the piece's own. Those of several pieces go to room that nothing writes
  // before the threads that cut them place them there: a million cards are 32 MB, whose first touches they share.
  struct FreeRoom {
    void operator()(DeckCard* cards) const { ::operator delete(cards); }
  };
  std::vector<DeckCard> pieceCards_;
  std::unique_ptr<DeckCard, FreeRoom> joinedCards_;
  std::span<DeckCard> cards_;
};

// An error that already says where it arose.
class CardError : public SimulationError {
 public:
  using SimulationError::SimulationError;
};

// "file, line 3: the card".
std::string DescribeCard(const DeckCard& card);
[[noreturn]] void FailAt(const DeckCard& card, std::string_view message);

// Does the work for a card, and adds the card's place to an error that has none.
template <class Work>
decltype(auto) WithCard(const DeckCard& card, Work&& work) {
  try {
    return work();
  } catch (const CardError&) {
    throw;
  } catch (const SimulationError& error) {
    FailAt(card, error.what());
  }
}

}  // namespace orvane
