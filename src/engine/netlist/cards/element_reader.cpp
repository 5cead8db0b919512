/*
 * Turns an element card into an instance in the netlist, step by step, as the card's parser
 * directs. The constructor takes the name, the node readers gather terminals, Create passes name,
 * model and terminals to the builder and selects the parameter table, and the setters then fill in
 * values by rows of that table. This order is binding: terminals added after Create don't reach
 * that instance, and a parameter set before it has no table. Lookahead works on copies of the
 * cursor, which are assigned back once the fields are accepted.
 */
#include "engine/netlist/cards/element_reader.h"

#include <algorithm>

#include "foundation/numbers.h"
#include "foundation/text.h"

namespace orvane {
namespace {

// "x4" on a capacitor means "m=4".
std::optional<int> MultiplierShorthand(std::string_view word) {
  // The digits must reach the end of the word: "x4" gives 4, "x4a" gives nothing. For a lone "x"
  // the digit test holds trivially, and ParseInt decides.
  return word.starts_with('x') && std::ranges::all_of(word.substr(1), IsDigit) ? ParseInt(word.substr(1))
                                                                               : std::nullopt;
}

// Expects a word that isn't empty. "2n2222" may be a model, because the number in it ends before
// the word does.
bool CouldNameModel(std::string_view word) {
  const bool isNumber = ScanDecimal(word).length == word.size();
  return !isNumber && word != "off" && word != "on" && word[0] != '{' && word[0] != '\'';
}

}  // namespace

ElementReader::ElementReader(const DeckCard& card, Scope& scope) : CardReader(card, scope) {
  const std::string_view field = Require("element name");
  name_ = scope.ElementName(field);
  // Kept for elements outside subcircuits, so that Create can pass on the spelling of the card.
  if (!scope.Caller()) writtenName_ = Unquoted(card.file->Original(field));
}

bool ElementReader::IsExpression(std::string_view field) { return field.starts_with('{') || field.starts_with('\''); }

void ElementReader::ReadNodes(int count) {
  for (int index = 0; index < count; ++index) {
    FieldCursor after = *this;
    const std::string_view field = after.Next();  // read once: a million cards name two million nodes
    if (field.empty() || IsExpression(field) || after.NextChar() == '=') {
      FatalError("%s: Missing node(s).", DisplayName());
    }
    static_cast<FieldCursor&>(*this) = after;
    AddTerminal(NodeOf(field));
  }
}

BuiltModel ElementReader::ReadNodesAndModel(int least, int most, std::span<const DeviceKind> kinds) {
  // Only the words read are ever looked at.
  union Words {
    // The empty constructor leaves the array uninitialized, which saves clearing it for each card.
    // Read no entry at or beyond count.
    Words() {}
    std::string_view at[kMostTerminals + 1];
  } words;
  int count = 0;
  for (FieldCursor cursor = *this; count < std::ssize(words.at); ++count) {
    // Each word is read once; the words end at the first that is followed by "=".
    FieldCursor after = cursor;
    const std::string_view word = after.Next();
    if (word.empty() || after.NextChar() == '=') break;
    cursor = after;
    words.at[count] = word;
    // The first known model with enough nodes before it wins. With 3 to 4 nodes, "c b e s qmod"
    // has four nodes, unless "s" is itself a model: then it has three.
    if (count < least || count > most || !HasModel(GetScope(), word)) continue;
    // The fields before the model are the nodes, none of them followed by "=", and the cursor stands behind it.
    for (const std::string_view node : std::span(words.at).first(count)) {
      if (IsExpression(node)) FatalError("%s: Missing node(s).", DisplayName());
      AddTerminal(NodeOf(node));
    }
    static_cast<FieldCursor&>(*this) = cursor;
    return UsedModel(word, kinds);
  }
  ReadNodes(PlaceOfUnknownModel(std::span(words.at).first(count), least, most));
  return ReadModel(kinds);
}

// The word that was most likely meant as the model.
int ElementReader::PlaceOfUnknownModel(std::span<const std::string_view> words, int least, int most) const {
  const int count = static_cast<int>(words.size());
  // A known model beyond the last allowed place shows that there are too many nodes, which is a
  // better message than an unknown model.
  for (int index = count - 1; index > most; --index) {
    if (HasModel(GetScope(), words[index])) FatalError("%s: Too many nodes before \"%s\"", DisplayName(), words[index]);
  }
  // Takes the rightmost plausible word. For 3 to 4 nodes and "c b e qmod 2", the "2" at place 4 is
  // a number, so place 3 is returned. The word at the least place is taken whatever it looks like.
  for (int index = std::min(count - 1, most); index >= least; --index) {
    if (index == least || CouldNameModel(words[index])) return index;
  }
  // Reached with no more words than the least number of nodes. If the last of them is a known
  // model, a node is missing; if it isn't and the nodes are complete, the model is.
  const bool namesModel = count > 0 && HasModel(GetScope(), words.back());
  FatalError(count < least || namesModel ? "%s: Missing node(s)." : "%s: Missing model name", DisplayName());
}

BuiltModel ElementReader::ReadModel(std::span<const DeviceKind> kinds) {
  const std::string_view name = Require("model name");
  // The first kind in the list serves for a missing model, so the order in which callers list
  // their kinds matters.
  if (!HasModel(GetScope(), name)) return StandInModel(name, kinds.front());
  return UsedModel(name, kinds);
}

BuiltModel ElementReader::UsedModel(std::string_view name, std::span<const DeviceKind> kinds) {
  const BuiltModel model = UseModel(name, *this);
  if (std::ranges::find(kinds, model.kind) == kinds.end()) {
    FatalError("%s: incorrect model type of \"%s\"", DisplayName(), Original(name));
  }
  return model;
}

BuiltModel ElementReader::StandInModel(std::string_view name, DeviceKind kind) const {
  BuildContext& context = Context();
  const std::string model(name);
  // A name accepted once isn't asked about again, so many elements with the same missing model
  // cause one question and one notice.
  if (!context.acceptedMissingModels.contains(model)) {
    const auto& accept = context.settings.acceptMissingModel;
    if (Card().file->Origin() != CardOrigin::kPlain || !accept || !accept(model))
      FatalError("Unknown model \"%s\"", Original(name));
    context.acceptedMissingModels.insert(model);
    context.log.Notice("Can't find definition of model \"%s\": using the default model.\n", Original(name));
  }
  return DefaultModel(context, kind, name);
}

// Needs at least two terminals, as fewer would count as shorted. On true no instance exists, so
// the caller must leave without setting parameters.
bool ElementReader::DropIfShorted() {
  for (int index = 1; index < terminalCount_; ++index) {
    if (terminals_.at[index].number != terminals_.at[0].number) return false;
  }
  Context().netlist.shortedElements.emplace_back(name_);
  if (Card().file->Origin() == CardOrigin::kPlain) {
    Context().log.Printf("%s: all pins shorted together -- ignoring.\n", DisplayName());
  }
  return true;
}

void ElementReader::Create(BuiltModel model, std::string_view name) {
  BuildContext& context = Context();
  kind_ = model.kind;
  table_ = context.Describe(kind_).instanceParams;
  std::array<int, kMostTerminals> nodes;
  for (int index = 0; index < terminalCount_; ++index) nodes[index] = terminals_.at[index].number;
  instance_ = context.builder->AddInstance(model.id, name, std::span(nodes).first(terminalCount_));
  if (!instance_) FatalError("Duplicate element name \"%s\"", FormatInstanceName(name));
  // Comparing the pointers first spares comparing the characters in the usual case. A further name
  // such as "K1#2" doesn't match and gets no written spelling.
  const bool ownName = (name.data() == name_.data() && name.size() == name_.size()) || name == name_;
  if (ownName && !writtenName_.empty()) context.builder->SpellInstance(*instance_, writtenName_);

  for (int index = 0; index < terminalCount_; ++index) {
    const auto [number, port] = terminals_.at[index];
    if (number == kGroundNode) context.hasGround = true;
    if (port != kNoPort) context.netlist.portTerminals.push_back({port, *instance_, index});
  }
  if (Card().file->Origin() == CardOrigin::kEnciphered) context.netlist.protectedInstances.push_back(*instance_);
}

void ElementReader::Create(DeviceKind kind) {
  // A behavioral source can come from a resistor card, so its letter is fixed instead of taken
  // from the name.
  const char letter = kind == DeviceKind::kBehavioralSource ? 'B' : ToUpper(name_[0]);
  Create(
      DefaultModel(Context(), kind, kind == DeviceKind::kNonlinearCapacitor ? "!NLC" : std::string_view(&letter, 1)));
}

void ElementReader::Set(std::string_view parameter, ParamValue&& value) {
  const int row = FindParamRow(table_, parameter);
  if (row == kNoRow) FatalError("%s: Unknown parameter \"%s\"", DisplayName(), parameter);
  SetRow(row, std::move(value));
}

void ElementReader::SetRow(int row, ParamValue&& value) {
  if (Context().builder->SetInstanceParam(row, std::move(value))) return;
  FatalError("%s: The parameter \"%s\" can't take this value", DisplayName(), table_[row].name);
}

void ElementReader::ReadParameters(std::string_view unnamed) {
  bool awaitsValue = !unnamed.empty();
  while (!AtEnd()) {
    // A word in the parameter table is read as that parameter, even if the scope has a parameter
    // of the same name. Other bare names count as the unnamed value, and just while one is still
    // awaited.
    if (AtNumber() || (awaitsValue && FindParamRow(table_, Peek()) == kNoRow && AtValue())) {
      if (!awaitsValue) FatalError("%s: Unexpected value \"%s\"", DisplayName(), Peek());
      Set(unnamed, {.real = ReadValue(unnamed)});
      awaitsValue = false;
    } else {
      ReadNamedParameter(Next(), unnamed);
    }
  }
}

void ElementReader::ReadNamedParameter(std::string_view word, std::string_view unnamed) {
  if (const int row = FindParamRow(table_, word); row != kNoRow) {
    // "DC" may stand without a value before another word.
    if (word == "dc" && (AtEnd() || FindParamRow(table_, Peek()) != kNoRow)) return;
    return SetRow(row, ReadParamValue(table_, row));
  }
  const bool isCapacitor = kind_ == DeviceKind::kCapacitor || kind_ == DeviceKind::kNonlinearCapacitor;
  // Tried after the table, so a real parameter of that name would come first.
  if (const std::optional<int> count = isCapacitor ? MultiplierShorthand(word) : std::nullopt) {
    return Set("m", {.real = static_cast<double>(*count)});
  }
  // Accepts "value=1u" or the element's own letter, as in "l=1u" on L1, for the main value. The
  // "=" is required, and kinds without an unnamed value refuse both.
  const bool namesMainValue = NextChar() == '=' && (word == "value" || word == name_.substr(0, 1));
  if (unnamed.empty() || !namesMainValue) FatalError("%s: Unknown parameter \"%s\"", DisplayName(), word);
  Set(unnamed, {.real = ReadValue(unnamed)});
}

}  // namespace orvane
