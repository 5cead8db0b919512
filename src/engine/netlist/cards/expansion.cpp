/*
 * Walks a scope's element cards in order and turns them into instances, depth first. A card that
 * starts with x opens a child scope, which takes its arguments, its elements and then its commands
 * before the caller's next card is read; other cards go to the element parser. The scope's state
 * machines follow its elements. Nesting is checked before a child scope is made, and each card is
 * counted before it is parsed.
 */
#include "engine/netlist/cards/expansion.h"

#include "engine/netlist/cards/command_cards.h"
#include "engine/netlist/cards/element_reader.h"
#include "engine/netlist/cards/machine_cards.h"

namespace orvane {
namespace {

// Against hierarchies that would exhaust the stack or the memory.
constexpr int kDeepestCall = 2000;
constexpr long long kMostCards = 20'000'000;

constexpr int kCardsBetweenCancelChecks = 4096;

// `written` is the name as the card spells it.
const Subcircuit& FindSubcircuit(const Scope& from, std::string_view name, std::string_view written) {
  // The search goes outward through the definitions, not the callers, so an inner subcircuit hides
  // an outer one of the same name.
  for (const Subcircuit* level = &from.Definition(); level; level = level->parent) {
    if (const auto found = level->subcircuits.find(name); found != level->subcircuits.end()) return *found->second;
  }
  FatalError("Unknown subcircuit \"%s\"", written);
}

void CheckNesting(const Scope& caller, const Subcircuit& subcircuit) {
  // Comparing with the whole chain of callers also catches a loop through others, such as a
  // calling b calling a.
  for (const Scope* scope = &caller; scope; scope = scope->Caller()) {
    if (&scope->Definition() == &subcircuit) FatalError("The subcircuit \"%s\" calls itself", subcircuit.name);
  }
  if (caller.Depth() >= kDeepestCall) FatalError("Subcircuits are nested too deeply at \"%s\"", subcircuit.name);
}

void PassArguments(const DeckCard& card, FieldCursor cursor, Scope& caller, Scope& call) {
  if (cursor.AtEnd()) return;
  BuildContext& context = caller.Context();
  std::vector<Assignment> unshared;
  // A call card inside a subcircuit is met again at each expansion, so its parsed arguments are
  // kept under the address of its text. The values are still evaluated anew in each caller.
  std::vector<Assignment>& arguments = caller.Caller() ? context.parsedArguments[card.text.data()] : unshared;
  if (arguments.empty()) arguments = ParseAssignments(cursor, {card}, context.settings.accept3k4Notation);
  for (const Assignment& argument : arguments)
    call.SetParameter(argument.name, EvaluateConstant(argument.syntax, caller));
}

void ExpandCall(const DeckCard& card, Scope& caller) {
  FieldCursor cursor(card.text);
  const std::string_view name = cursor.Next();
  std::vector<std::string_view> nodes = ReadWordsBeforeParameters(cursor);
  if (nodes.empty()) FatalError("Missing subcircuit name");
  const Subcircuit& subcircuit = FindSubcircuit(caller, nodes.back(), card.file->Original(nodes.back()));
  nodes.pop_back();
  CheckNesting(caller, subcircuit);

  Scope call(caller, subcircuit, name, std::move(nodes));
  PassArguments(card, cursor, caller, call);
  ExpandElements(call);
  ReadCommands(call);
}

void CountCard(BuildContext& context) {
  if (++context.expandedCards > kMostCards) FatalError("The expanded circuit is too large");
  if (context.expandedCards % kCardsBetweenCancelChecks == 0 && context.settings.checkCancelled) {
    context.settings.checkCancelled();
  }
}

}  // namespace

void ExpandElements(Scope& scope) {
  for (const DeckCard* element : scope.Definition().elements) {
    const DeckCard& card = *element;
    CountCard(scope.Context());
    WithCard(card, [&] {
      if (card.text.starts_with('x')) return ExpandCall(card, scope);
      ParseElementCard(card, scope);
    });
  }
  ParseMachines(scope);
}

}  // namespace orvane
