/*
 * Builds the tables of ports, parameters, functions and node aliases of one subcircuit on the
 * first call of Declared and keeps them for later calls. The header's own assignments are declared
 * first and the definition cards after them in order, so that a card in the body may replace a
 * default from the header. Each assignment passes from ParseAssignments to Declare, where
 * DefinitionCard::Replaces settles duplicates. Aliases come last and are flattened once all are
 * known. Names are held as string views, so the text behind them must outlive the tables.
 */
#include "engine/netlist/deck/subcircuit.h"

#include "foundation/text.h"

namespace orvane {
namespace {

std::vector<std::string_view> ReadFormals(FieldCursor& cursor) {
  std::vector<std::string_view> formals;
  while (!cursor.Skip(')')) formals.push_back(cursor.Require("\")\" after the arguments of a function"));
  return formals;
}

void Declare(Declarations& declared, Assignment assignment) {
  const std::string_view name = assignment.name;
  if (assignment.formals) {
    const auto [entry, isNew] = declared.functions.try_emplace(name);
    // A new entry has a default source, which counts as the netlist's own; without isNew a
    // library's function could never be stored.
    if (isNew || assignment.source.Replaces(entry->second.source)) entry->second = std::move(assignment);
    return;
  }
  // A replacement takes the slot of the earlier parameter: after a=1, b=2, a=3 the vector holds
  // a=3, b=2, and both indices still hold.
  const auto [entry, isNew] = declared.parameterIndex.emplace(name, declared.parameters.size());
  if (isNew) declared.parameters.emplace_back();
  Assignment& stored = declared.parameters[entry->second];
  if (isNew || assignment.source.Replaces(stored.source)) stored = std::move(assignment);
}

void DeclareAll(Declarations& declared, FieldCursor cursor, const DefinitionCard& source, bool accept3k4) {
  // The whole card is parsed before its first assignment is declared, so a card that fails to
  // parse declares nothing.
  for (Assignment& assignment : ParseAssignments(cursor, source, accept3k4)) Declare(declared, std::move(assignment));
}

FieldCursor AfterCommand(const DeckCard& card) { return FieldCursor(card.text.substr(card.Command().size())); }

void DeclareHeader(Declarations& declared, const DefinitionCard& header, bool accept3k4) {
  FieldCursor cursor = AfterCommand(header.card);
  cursor.Next();
  declared.ports = ReadWordsBeforeParameters(cursor);
  for (size_t index = 0; index < declared.ports.size(); ++index)
    declared.portIndex.emplace(declared.ports[index], index);
  DeclareAll(declared, cursor, header, accept3k4);
}

void DeclareAliases(Declarations& declared, const DeckCard& card) {
  for (FieldCursor cursor = AfterCommand(card); !cursor.AtEnd();) {
    const std::string_view alias = cursor.Next();
    const std::string_view node = cursor.Require("node of an alias");
    // An alias of itself is dropped, as FlattenAliases would take it for a loop.
    if (alias != node) declared.nodeAliases[alias] = node;
  }
}

// Makes every alias name its node directly.
void FlattenAliases(ByName<std::string_view>& aliases) {
  for (auto& [alias, node] : aliases) {
    size_t hops = 0;
    // With a to b and b to c, one hop makes a name c. A chain without a loop takes fewer hops than
    // there are aliases, so exceeding their number proves a loop.
    for (auto next = aliases.find(node); next != aliases.end(); next = aliases.find(node)) {
      if (++hops > aliases.size()) FatalError("The node alias \"%s\" leads back to itself", alias);
      node = next->second;
    }
  }
}

}  // namespace

std::vector<Assignment> ParseAssignments(FieldCursor cursor, const DefinitionCard& source, bool accept3k4) {
  std::vector<Assignment> assignments;
  while (!cursor.AtEnd()) {
    Assignment assignment = {.name = cursor.Next(), .source = source};
    if (!IsNameStartChar(assignment.name[0])) FatalError("Unexpected word \"%s\"", assignment.name);
    // Outside a .func card the bracket must touch the name to open formals; after a space it
    // begins the value, since the "=" may be left out.
    if (cursor.Rest().starts_with('(') || (source.card.Command() == ".func" && cursor.NextChar() == '(')) {
      cursor.Skip('(');
      assignment.formals = ReadFormals(cursor);
    }
    cursor.Skip('=');
    if (cursor.AtEnd()) FatalError("Missing value of \"%s\"", assignment.name);
    assignment.syntax = ParseExpression(cursor.Rest(), false, accept3k4);
    cursor.Advance(assignment.syntax.length);
    assignments.push_back(std::move(assignment));
  }
  return assignments;
}

std::vector<std::string_view> ReadWordsBeforeParameters(FieldCursor& cursor) {
  constexpr std::string_view kKeyword = "params:";
  std::vector<std::string_view> words;
  while (true) {
    cursor.SkipSeparators();
    const bool atKeyword = cursor.Rest().starts_with(kKeyword);
    if (atKeyword) cursor.Advance(kKeyword.size());
    // The test comes before the word is taken, so that the name of the first assignment is left
    // for ParseAssignments.
    if (atKeyword || cursor.AtEnd() || cursor.AtAssignment()) return words;
    words.push_back(cursor.Next());
  }
}

const Declarations& Subcircuit::Declared(bool accept3k4) const {
  if (deferredError) std::rethrow_exception(deferredError);
  if (declarations_) return *declarations_;
  auto declared = std::make_unique<Declarations>();
  if (parent) WithCard(header.card, [&] { DeclareHeader(*declared, header, accept3k4); });
  for (const DefinitionCard& source : definitionCards) {
    try {
      WithCard(source.card, [&] { DeclareAll(*declared, AfterCommand(source.card), source, accept3k4); });
    } catch (const CardError&) {
      // What a library fails to define at its top level is missed only by an expression that names it.
      if (parent || !source.fromLibrary) throw;
    }
  }
  for (const DeckCard& card : aliasCards) WithCard(card, [&] { DeclareAliases(*declared, card); });
  if (!aliasCards.empty()) WithCard(aliasCards.back(), [&] { FlattenAliases(declared->nodeAliases); });
  // Stored only when everything succeeded; after an error the next call parses again.
  declarations_ = std::move(declared);
  return *declarations_;
}

}  // namespace orvane
