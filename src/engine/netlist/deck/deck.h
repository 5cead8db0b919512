// A netlist with everything that it pulls in by .include and .lib.
#pragma once

#include <deque>
#include <map>
#include <memory>
#include <string>
#include <unordered_set>

#include "engine/netlist/deck/subcircuit.h"
#include "engine/netlist/netlist_reader.h"

namespace orvane {

struct Deck {
  std::string title;
  std::string folder;
  std::map<std::string, std::unique_ptr<SourceFile>> files;  // by path
  std::deque<Subcircuit> subcircuits;                        // the top level first
  std::unordered_set<std::string_view> globalNodes;
  bool backAnnotate = false;
  // The cards of the netlist and of the files that it includes, in the order in which they were read; the cards of a
  // whole library, which lends only its definitions, are not among them.
  std::vector<const DeckCard*> asWritten;

  const Subcircuit& Top() const { return subcircuits.front(); }
};

Deck ReadDeck(const std::string& path, const ReaderSettings& settings, RunLog& log);

// The file that a card names: beside the card's own file, beside the netlist, or in a library folder.
std::optional<std::string> FindNamedFile(std::string_view name, const DeckCard& card, const Deck& deck,
                                         const ReaderSettings& settings);

}  // namespace orvane
