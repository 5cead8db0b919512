// The expanded netlist listing: the deck as it was read, one card on each line.
#pragma once

#include <map>
#include <span>
#include <string>
#include <string_view>

#include "engine/netlist/deck/source_file.h"

namespace orvane {

// What a part of a card has turned out to mean.
struct CardEdit {
  std::string_view part;
  std::string replacement;
};

// The edits are parts of the text, in its order.
std::string ApplyEdits(std::string_view text, std::span<const CardEdit> edits);

// Without protected text, with single blanks, and with none inside parentheses' edges or around "=".
std::string NormalizeCardText(std::string_view text);

// The deck as it was written, with single blanks. Cards of enciphered libraries make one placeholder line together.
class ExpandedListing {
 public:
  // While the circuit is built: a card that was used, with what it has to say.
  void Add(const DeckCard& card, std::string_view note = {});
  // `deck` in the order in which it was read, with the notes behind their cards.
  std::string Write(std::span<const DeckCard* const> deck) const;

 private:
  std::map<const char*, std::string> notes_;  // By where the card's text lies, as cards are copied.
  bool usesEncipheredCards_ = false;
};

}  // namespace orvane
