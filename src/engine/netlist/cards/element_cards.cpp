// The card of each element letter. A kind's own parameters come from its table, so a new kind needs nothing here.
#include <algorithm>

#include "engine/netlist/cards/element_reader.h"
#include "foundation/text.h"

namespace orvane {
namespace {

using enum DeviceKind;

// A model may stand before the value or behind it.
std::optional<BuiltModel> ReadOptionalModel(ElementReader& element, DeviceKind kind) {
  // Looks ahead on a copy, so the element hasn't moved when there is no model.
  FieldCursor after = element;
  const std::string_view word = after.Next();
  if (word.empty() || after.NextChar() == '=' || !HasModel(element.GetScope(), word)) return std::nullopt;
  // A lone number at the end is the value, even if a model bears that name. With more fields
  // behind it, it can still be the model.
  if (element.PeekNumber() && after.AtEnd()) return std::nullopt;
  return element.ReadModel({&kind, 1});
}

// A name that is neither a parameter's nor followed by a value was meant as a model.
void RefuseUnknownModel(const ElementReader& element) {
  // Lets pass what ReadParameters can judge better: values, assignments, and words with characters
  // that no name has.
  const std::string_view word = element.Peek();
  if (word.empty() || element.AtValue() || element.AtAssignment() || !std::ranges::all_of(word, IsNameChar)) return;
  if (element.CharAfterField() != '(') FatalError("Unknown model or parameter \"%s\"", element.Original(word));
}

// The value, with a model before or behind it, and the parameters of a linear resistor or capacitor.
void ReadPassive(ElementReader& element, DeviceKind kind, std::string_view valueName, std::optional<BuiltModel> model,
                 std::optional<double> value) {
  // Covers both orders. In "R1 a b 1k rmod" the value is read here and the model found behind it;
  // in "R1 a b rmod 1k" the caller has already passed the model in.
  if (!value && element.AtValue()) value = element.ReadValue(valueName);
  if (!model && !value) RefuseUnknownModel(element);
  if (!model) model = ReadOptionalModel(element, kind);
  model ? element.Create(*model) : element.Create(kind);
  if (value) element.Set(valueName, {.real = *value});
  // Once the value is set, no unnamed one is awaited, so a second bare number is an error.
  // Otherwise the value may still come among the parameters, as in "value=1k".
  element.ReadParameters(value ? "" : valueName);
}

// Most cards of a large netlist are as plain as "R1 a b 1k": a number and nothing behind it. That number is the value
// on the longer road too, even where a model has its name, so the card is read without looking for models or
// parameters. False, having read nothing, for any other card.
bool ReadPlainValue(ElementReader& element, DeviceKind kind, std::string_view valueName) {
  FieldCursor after = element;
  const std::string_view field = after.Next();
  if (!after.AtEnd()) return false;
  const std::optional<double> value = element.NumberIn(field);
  if (!value) return false;
  // Assigns the cursor part alone. The reading place moves on, while the name and terminals
  // gathered in the element stay.
  static_cast<FieldCursor&>(element) = after;
  element.Create(kind);
  element.Set(valueName, {.real = *value});
  return true;
}

// A resistance that depends on the circuit or on time makes a behavioral source.
void ParseResistorCard(ElementReader& element) {
  element.ReadNodes(2);
  // The order matters: a shorted element must be dropped before ReadPlainValue creates an instance
  // of it.
  if (element.DropIfShorted() || ReadPlainValue(element, kResistor, "resistance")) return;
  const std::optional<BuiltModel> model = ReadOptionalModel(element, kResistor);
  // Rest() is tested for its first character, so separators in front of the brace have to go
  // first.
  element.SkipSeparators();
  const bool bracketed = element.Rest().starts_with('{') || element.Rest().starts_with('\'');
  if (!bracketed && !(element.AtAssignment() && element.Accept("r"))) {
    return ReadPassive(element, kResistor, "resistance", model, {});
  }
  ExprBuilder builder;
  // Keeps the place before the expression, because it may have to be read a second time as a
  // constant.
  CardReader again = element;
  const ExprTerm resistance = element.ReadExpression(ExprUse::kBehavioral, builder);
  if (resistance.IsConstant()) return ReadPassive(element, kResistor, "resistance", model, resistance.constant);
  auto expression = builder.Finish(resistance);
  // An expression whose sole operand is the temperature still makes a linear resistor. It is read
  // again for constant use to get its number, so "{1k*(1+temp/100)}" doesn't become a behavioral
  // source.
  if (expression->operands.size() == 1 && expression->operands[0].kind == ExprOperand::Kind::kTemp) {
    return ReadPassive(element, kResistor, "resistance", model,
                       again.ReadExpression(ExprUse::kConstant, builder).constant);
  }
  element.Create(kBehavioralSource);
  element.Set("r", {.expression = std::move(expression)});
  element.ReadParameters();
}

// The cursor is passed by value, so the search runs over the whole card without moving the
// caller's reader.
bool CapacitorCardHasCharge(FieldCursor cursor) {
  while (!cursor.AtEnd()) {
    if (cursor.Next() == "q" && cursor.NextChar() == '=') return true;
  }
  return false;
}

void ParseCapacitorCard(ElementReader& element) {
  element.ReadNodes(2);
  if (element.DropIfShorted()) return;
  // Comes after the test for shorted pins, so a shorted capacitor without a value is dropped
  // rather than refused.
  if (element.AtEnd()) FatalError("%s: Missing capacitance value.", element.DisplayName());
  if (CapacitorCardHasCharge(element)) {
    element.Create(kNonlinearCapacitor);
    return element.ReadParameters("capacitance");
  }
  if (ReadPlainValue(element, kCapacitor, "capacitance")) return;
  ReadPassive(element, kCapacitor, "capacitance", ReadOptionalModel(element, kCapacitor), {});
}

void ParseInductorCard(ElementReader& element) {
  element.ReadNodes(2);
  if (element.DropIfShorted()) return;
  element.Create(kInductor);
  element.ReadParameters("inductance");
}

// One coupling for each pair of inductors. The first bears the card's name.
void ParseMutualInductanceCard(ElementReader& element) {
  std::vector<std::string> inductors;
  // The names end at the first value or assignment, so both "K1 L1 L2 0.9" and "K1 L1 L2 k=0.9"
  // leave the coupling as the next thing to read.
  while (!element.AtEnd() && !element.AtValue() && !element.AtAssignment()) {
    inductors.push_back(element.ReadElementReference("inductor"));
  }
  if (inductors.size() < 2) FatalError("Mutual Inductance card missing coupled inductor: %s", element.DisplayName());
  if (element.AtAssignment() && !element.Accept("k")) element.Accept("coefficient");
  if (element.AtEnd()) FatalError("%s: Missing mutual inductance value", element.DisplayName());
  const double coupling = element.ReadValue("mutual inductance value");
  element.ExpectEnd();

  const BuiltModel model = DefaultModel(element.Context(), kMutualInductance, "K");
  // Three inductors L1, L2 and L3 on card K1 give K1 for L1 and L2, K1#2 for L1 and L3, and K1#3
  // for L2 and L3, all with the same coupling. In general n inductors give n*(n-1)/2 instances,
  // and element.Instance() is the last of them.
  int pairs = 0;
  for (size_t first = 0; first < inductors.size(); ++first) {
    for (size_t second = first + 1; second < inductors.size(); ++second) {
      ++pairs;
      element.Create(model, pairs == 1 ? std::string(element.Name()) : Format("%s#%d", element.Name(), pairs));
      element.Set("inductor1", {.text = inductors[first]});
      element.Set("inductor2", {.text = inductors[second]});
      element.Set("k", {.real = coupling});
    }
  }
}

template <DeviceKind kind>
void ParseIndependentSourceCard(ElementReader& element) {
  element.ReadNodes(2);
  element.Create(kind);
  element.ReadParameters("dc");
  // Runs after ReadParameters, so a pending value overrides the "dc" on the card. The flag records
  // that the setting found its source.
  for (auto& [setting, applied] : element.Context().pendingSettings) {
    if (setting.target.kind != SweepTarget::Kind::kSource || setting.target.name != element.Name()) continue;
    element.Set("dc", {.real = setting.value});
    applied = true;
  }
}

template <DeviceKind kind>
void ParseVoltageControlledCard(ElementReader& element) {
  element.ReadNodes(2);
  // Has to be tried before two more nodes are read, since ReadNodes would take the words of the
  // other form as node names. When it returns true, the card is finished.
  if (ParseMacromodelForm(element)) return;
  element.ReadNodes(2);
  element.Create(kind);
  element.ReadParameters("gain");
}

template <DeviceKind kind>
void ParseCurrentControlledCard(ElementReader& element) {
  element.ReadNodes(2);
  if (ParseMacromodelForm(element)) return;
  element.Create(kind);
  // The controlling source's name stands before the gain, so it is read here, and Create must
  // already have run for Set to have a table.
  element.Set("control", {.text = element.ReadElementReference("controlling source")});
  element.ReadParameters("gain");
}

template <DeviceKind kind, int nodeCount>
void ParseCardWithoutModel(ElementReader& element) {
  element.ReadNodes(nodeCount);
  element.Create(kind);
  element.ReadParameters();
}

template <int nodeCount, DeviceKind... kinds>
void ParseCardWithModel(ElementReader& element) {
  // The temporary array lives until the end of this statement, which is as long as the span onto
  // it is in use.
  element.Create(element.ReadNodesAndModel(nodeCount, nodeCount, std::array{kinds...}));
  element.ReadParameters();
}

template <int nodeCount, DeviceKind... kinds>
void ParseSemiconductorCard(ElementReader& element) {
  // The model is looked up before the test for shorted pins, so even a card that gets dropped must
  // name a model of a fitting kind or one that may be replaced.
  const BuiltModel model = element.ReadNodesAndModel(nodeCount, nodeCount, std::array{kinds...});
  if (element.DropIfShorted()) return;
  element.Create(model);
  element.ReadParameters("area");
}

void ParseCurrentSwitchCard(ElementReader& element) {
  element.ReadNodes(2);
  // The card names the control before the model, but Set needs the instance that the model makes.
  // The name is therefore held until then.
  std::string control = element.ReadElementReference("controlling source");
  element.Create(element.ReadModel(std::array{kCurrentSwitch}));
  element.Set("control", {.text = std::move(control)});
  element.ReadParameters();
}

void ParseBipolarCard(ElementReader& element) {
  const BuiltModel model = element.ReadNodesAndModel(3, 4, std::array{kBjt, kVbic, kMextram});
  if (element.DropIfShorted()) return;
  // An omitted fourth node is filled with a default NodeRef. This comes after the test for shorted
  // pins, so that the filler doesn't count there.
  if (element.TerminalCount() == 3) element.AddTerminal({});
  element.Create(model);
  element.ReadParameters("area");
}

void ParseMosfetCard(ElementReader& element) {
  constexpr int kSource = 2;
  constexpr std::array kKinds = {kMos1,  kMos2,  kMos3,  kMos6,  kEkv,   kVdmos,
                                 kBsim1, kBsim2, kBsim3, kBsim4, kB3soi, kHisimHv};
  const BuiltModel model = element.ReadNodesAndModel(3, 7, kKinds);
  const int count = element.TerminalCount();
  if (count == 3 && model.kind != kVdmos) FatalError("%s: Missing node(s).", element.DisplayName());
  // ReadNodesAndModel takes up to seven nodes without regard to the kind, so the kind's own limit
  // is applied here. Five nodes pass with kHisimHv but not with kBsim4.
  if (count > (model.kind == kB3soi ? 7 : model.kind == kHisimHv ? 6 : 4)) {
    FatalError("%s: Only a level 9 B3SOI can have %d nodes", element.DisplayName(), count);
  }
  // A second limit, from the settings, holds for whatever kind has passed the first.
  if (count > element.Context().settings.maxMosfetNodes) {
    FatalError("%s: More than four nodes need the command-line word SOI", element.DisplayName());
  }
  if (element.DropIfShorted()) return;
  // The source stands in for the bulk, without counting twice in the current of a port.
  if (count == 3) element.AddTerminal({element.Terminal(kSource).number});
  element.Create(model);
  element.ReadParameters();
}

// The terminals are the near ends, their reference, the far ends and theirs.
void ParseCplCard(ElementReader& element) {
  constexpr int kTooManyLines = 16;
  int words = 0;
  // For n lines the words before "length" are 2n+2 nodes and the model, thus 2n+3, an odd number.
  // Seven words give (7-2)/2 = 2 lines, six nodes and a model. An even count means that the model
  // is missing, and fewer than four words give less than one line.
  for (FieldCursor cursor = element; !cursor.AtEnd() && cursor.Peek() != "length"; cursor.Next()) ++words;
  const int lines = (words - 2) / 2;
  if (lines < 1) FatalError("Syntax error in coupled transmission line statement: \"%s\"", element.Card().text);
  if (lines >= kTooManyLines) FatalError("Number of cpl lines exceeded %d\n", kTooManyLines);
  if (words % 2 == 0) FatalError("Missing model name in CPL statement: \"%s\"", element.Card().text);
  element.ReadNodes(2 * lines + 2);
  element.Create(element.ReadModel(std::array{kCpl}));
  element.ReadParameters();
}

template <DeviceKind kind, int nodeCount>
void ParseCardWithBuiltInType(ElementReader& element) {
  BuildContext& context = element.Context();
  element.ReadNodes(nodeCount);
  if (element.AtEnd() || element.AtAssignment()) FatalError("%s: Missing node(s).", element.DisplayName());
  const std::string_view type = element.Next();
  // May be empty for a kind without such a check, so it is tested before it is called.
  const auto hasType = context.Describe(kind).hasBuiltInType;
  // The types that only the libraries of parts may use are checked by the device's set-up.
  const bool fromLibrary = element.Card().file->Origin() == CardOrigin::kEnciphered;
  const bool lenient = kind == kSpecialFunction && context.settings.acceptUnknownSpecialFunctions;
  if (hasType && !hasType(type) && !fromLibrary && !lenient) {
    // When the deck is merely parsed, an unknown type isn't an error. No instance is made, and
    // ParseElementCard returns nothing for the card.
    if (context.settings.parseOnly) return;
    FatalError(kind == kCosim ? "Unknown model \"%s\"" : "Unknown special function name: \"%s\"",
               element.Original(type));
  }
  const BuiltModel model = DefaultModel(context, kind, type);
  if (fromLibrary) context.netlist.protectedModels.push_back(model.id);
  element.Create(model);
  element.ReadParameters();
}

using CardParser = void (*)(ElementReader& element);

// Chooses by the first byte, so the text must not be empty and its letter must be in lower case.
// An unlisted letter gives nullptr, which ParseElementCard reports.
CardParser ParserOf(std::string_view card) {
  switch (card[0]) {
    case 'a': return ParseCardWithBuiltInType<kSpecialFunction, 8>;
    case 'b': return ParseCardWithoutModel<kBehavioralSource, 2>;
    case 'c': return ParseCapacitorCard;
    case 'd': return ParseSemiconductorCard<2, kDiode, kFowlerNordheimDiode>;
    case 'e': return ParseVoltageControlledCard<kVcvs>;
    case 'f': return ParseCurrentControlledCard<kCccs>;
    case 'g': return ParseVoltageControlledCard<kVccs>;
    case 'h': return ParseCurrentControlledCard<kCcvs>;
    case 'i': return ParseIndependentSourceCard<kCurrentSource>;
    case 'j': return ParseSemiconductorCard<3, kJfet>;
    case 'k': return ParseMutualInductanceCard;
    case 'l': return ParseInductorCard;
    case 'm': return ParseMosfetCard;
    case 'o': return ParseCardWithModel<4, kLtra>;
    case 'p': return ParseCplCard;
    case 'q': return ParseBipolarCard;
    case 'r': return ParseResistorCard;
    case 's': return ParseCardWithModel<4, kSwitch, kSwitch2>;
    case 't': return ParseCardWithoutModel<kTranline, 4>;
    case 'u': return ParseCardWithModel<3, kUrc>;
    case 'v': return ParseIndependentSourceCard<kVoltageSource>;
    case 'w': return ParseCurrentSwitchCard;
    case 'y': return ParseCardWithModel<4, kTxl>;
    case 'z': return ParseSemiconductorCard<3, kMesfet, kIgbt>;
    // This letter takes more than one byte in UTF-8, so no case on card[0] can match it. It is
    // compared as a string, in both its cases.
    default: return card.starts_with("Å") || card.starts_with("å") ? ParseCardWithBuiltInType<kCosim, 32> : nullptr;
  }
}

}  // namespace

// Returns the instance made last. The result is empty if the element was dropped as shorted, or if
// its type was unknown while merely parsing.
std::optional<InstanceId> ParseElementCard(const DeckCard& card, Scope& scope) {
  const CardParser parse = ParserOf(card.text);
  if (!parse) FatalError("Unknown element letter in \"%s\"", card.file->Original(card.text.substr(0, card.text.find(' '))));
  ElementReader element(card, scope);
  parse(element);
  element.List();
  return element.Instance();
}

}  // namespace orvane
