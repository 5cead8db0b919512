// The steps that the parsers of all element letters are made of.
#pragma once

#include <array>

#include "engine/netlist/cards/model_cards.h"

namespace orvane {

class ElementReader : public CardReader {
 public:
  static constexpr int kMostTerminals = 32;

  // Reads the element's name.
  ElementReader(const DeckCard& card, Scope& scope);

  std::string_view Name() const { return name_; }
  // At the top level as the card spells it; inside a subcircuit the complete name.
  std::string DisplayName() const {
    return writtenName_.empty() ? FormatInstanceName(name_) : std::string(writtenName_);
  }

  void ReadNodes(int count);
  // Reads `least` to `most` nodes and then a model, which must be of one of the kinds.
  BuiltModel ReadNodesAndModel(int least, int most, std::span<const DeviceKind> kinds);
  BuiltModel ReadModel(std::span<const DeviceKind> kinds);
  int TerminalCount() const { return terminalCount_; }
  void AddTerminal(NodeRef node) { terminals_.at[terminalCount_++] = node; }
  NodeRef Terminal(int index) const { return terminals_.at[index]; }

  // True, with a notice, when all terminals are one node. Such an element is left out.
  bool DropIfShorted();
  void Create(BuiltModel model) { Create(model, name_); }
  void Create(BuiltModel model, std::string_view name);
  // Under the model that all elements of the kind without one share.
  void Create(DeviceKind kind);
  std::optional<InstanceId> Instance() const { return instance_; }

  void Set(std::string_view parameter, ParamValue&& value);
  // Reads the rest of the card. One value without a name goes to the parameter `unnamed`.
  void ReadParameters(std::string_view unnamed = {});

 private:
  void SetRow(int row, ParamValue&& value);
  void ReadNamedParameter(std::string_view word, std::string_view unnamed);
  static bool IsExpression(std::string_view field);
  int PlaceOfUnknownModel(std::span<const std::string_view> words, int least, int most) const;
  // The model of that name, which exists, when it is of one of the kinds.
  BuiltModel UsedModel(std::string_view name, std::span<const DeviceKind> kinds);
  BuiltModel StandInModel(std::string_view name, DeviceKind kind) const;

  std::string_view name_;
  std::string_view writtenName_;
  // Only the first terminalCount_ are ever read, and a card names a few: the rest is left as it is, unset.
  union Terminals {
    Terminals() {}
    NodeRef at[kMostTerminals];
  } terminals_;
  int terminalCount_ = 0;
  DeviceKind kind_ = {};
  std::span<const ParamDesc> table_;
  std::optional<InstanceId> instance_;
};

// Parses an element card other than a subcircuit call, and returns its instance unless it is left out.
std::optional<InstanceId> ParseElementCard(const DeckCard& card, Scope& scope);

// Behind the two nodes of an E, F, G or H: reads POLY, VALUE, TABLE, LAPLACE or FREQ into a behavioral source. False
// when the card has none of these forms.
bool ParseMacromodelForm(ElementReader& element);

}  // namespace orvane
