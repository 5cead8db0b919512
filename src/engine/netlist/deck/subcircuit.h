// The cards of one .subckt, or of the top level, sorted by what they define. They are parsed only when it is called.
#pragma once

#include <exception>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

#include "engine/netlist/deck/field_cursor.h"
#include "engine/netlist/deck/source_file.h"
#include "engine/netlist/expression/expr_syntax.h"

namespace orvane {

template <class Value>
using ByName = std::unordered_map<std::string_view, Value>;

// A later definition replaces an earlier one, but one from a library never replaces the netlist's own.
struct DefinitionCard {
  DeckCard card;
  bool fromLibrary = false;

  bool Replaces(const DefinitionCard& earlier) const { return !fromLibrary || earlier.fromLibrary; }
};

// `name=expression`, or `name(formals)=expression` for a function.
struct Assignment {
  std::string_view name;
  std::optional<std::vector<std::string_view>> formals;
  ExprSyntax syntax;
  DefinitionCard source;
};

// Reads assignments to the end of the card.
std::vector<Assignment> ParseAssignments(FieldCursor cursor, const DefinitionCard& source, bool accept3k4);

// Reads the words before "params:" or the first assignment, and passes "params:".
std::vector<std::string_view> ReadWordsBeforeParameters(FieldCursor& cursor);

struct Declarations {
  std::vector<std::string_view> ports;
  ByName<int> portIndex;
  std::vector<Assignment> parameters;
  ByName<int> parameterIndex;
  ByName<Assignment> functions;
  ByName<std::string_view> nodeAliases;
};

class Subcircuit {
 public:
  std::string_view name;  // empty at the top level
  DefinitionCard header;
  const Subcircuit* parent = nullptr;  // the one in whose text it stands

  std::vector<const DeckCard*> elements;  // in their files, which never move
  std::vector<DeckCard> commands;               // those that no member below holds
  std::vector<std::vector<DeckCard>> machines;  // each from its .machine card to its .endmachine
  std::vector<DefinitionCard> definitionCards;  // .param and .func
  std::vector<DeckCard> aliasCards;
  ByName<DefinitionCard> models;
  ByName<std::vector<std::string_view>> bins;  // "n" has the models "n.1", "n.2" ...
  ByName<Subcircuit*> subcircuits;
  std::exception_ptr deferredError;  // in a library, where it matters only once the subcircuit is called

  // Parsed at the first call.
  const Declarations& Declared(bool accept3k4) const;

 private:
  mutable std::unique_ptr<Declarations> declarations_;
};

}  // namespace orvane
