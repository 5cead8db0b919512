// The expanded netlist listing: the flat circuit, one card on each line, with complete names and plain numbers.
#pragma once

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

class ExpandedListing {
 public:
  explicit ExpandedListing(std::string& text) : text_(text) {}

  // All cards of enciphered libraries together make one placeholder line.
  void Add(const DeckCard& card, std::span<const CardEdit> edits, std::string_view note = {});

 private:
  std::string& text_;
  bool hasPlaceholder_ = false;
};

}  // namespace orvane
