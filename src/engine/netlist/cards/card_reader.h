// Reads the fields of a card as nodes, numbers, expressions and parameter values of a scope.
#pragma once

#include <optional>
#include <span>
#include <vector>

#include "engine/netlist/cards/expr_compiler.h"
#include "engine/netlist/deck/field_cursor.h"

namespace orvane {

inline constexpr int kNoRow = -1;
int FindParamRow(std::span<const ParamDesc> table, std::string_view name);

// A copy remembers a place on the card.
class CardReader : public FieldCursor {
 public:
  CardReader(const DeckCard& card, Scope& scope) : FieldCursor(card.text), card_(&card), scope_(&scope) {}

  const DeckCard& Card() const { return *card_; }
  Scope& GetScope() const { return *scope_; }
  BuildContext& Context() const { return scope_->Context(); }
  // A field without its quotes, in its own letter case.
  std::string Original(std::string_view field) const { return std::string(Unquoted(card_->file->Original(field))); }

  NodeRef ReadNode() { return NodeOf(Require("node")); }
  // The node that a field read from this card names.
  NodeRef NodeOf(std::string_view field);
  std::string ReadNodeName();
  std::string ReadElementReference(std::string_view what);

  // Whether the next field is written as a number, or as an expression in braces or apostrophes.
  bool AtNumber() const;
  // The same, or the bare name of a parameter.
  bool AtValue() const;
  // The next field when it is a number and nothing else.
  std::optional<double> PeekNumber() const { return NumberIn(Peek()); }
  // The same for a field read from this card.
  std::optional<double> NumberIn(std::string_view field) const;
  // A number or a constant expression, which holds blanks only inside brackets.
  double ReadValue(std::string_view what);
  // Values up to the next word that is none, or up to the parenthesis that closes them. `reserved` words end them too.
  std::vector<double> ReadValues(std::span<const ParamDesc> reserved = {});
  // The longest expression that starts here.
  ExprTerm ReadExpression(ExprUse use, ExprBuilder& builder);
  // What follows the name of the parameter in that row.
  ParamValue ReadParamValue(std::span<const ParamDesc> table, int row);

  // For the listing: the card was used, with a note about it.
  bool IsListed() const { return Context().listing != nullptr; }
  void List(std::string_view note = {}) const;

 private:
  const ExprSyntax& Parse(std::string_view text, bool caretIsPower, ExprSyntax& unshared) const;
  std::shared_ptr<const BehavioralExpr> ReadWholeExpression(ExprUse use);

  const DeckCard* card_;
  Scope* scope_;
};

// The points of a PWL: t0, v0, t1, v1 ...
std::vector<double> ReadPwlPoints(CardReader& reader, std::span<const ParamDesc> reserved);

}  // namespace orvane
