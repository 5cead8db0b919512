/*
 * Turns model cards into models of the circuit and hands them to the elements that name them. A
 * name is searched outward from the element's scope; when no model has it, it stands for a group
 * of bins, one of which is chosen by channel size. A model's card is read after those that it
 * inherits from, so its own values win, and the resulting type and level decide the device kind.
 * Built models are kept for all calls, or with one scope when their values depend on variables or
 * random draws.
 */
#include "engine/netlist/cards/model_cards.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "foundation/format.h"
#include "foundation/numbers.h"
#include "foundation/text.h"

namespace orvane {
namespace {

struct ModelType {
  std::string_view words;   // each between blanks
  std::string_view family;  // as messages name it
  std::initializer_list<int> levels;
  DeviceKind kind;
};

constexpr std::string_view kBipolar = " npn pnp lnpn lpnp ";
constexpr std::string_view kMos = " nmos pmos ";
constexpr std::string_view kVdmos = " vdmos nvdmos pvdmos ";

// The first row that fits holds. A type of one kind takes level 0 for its first level, as the bipolar and the MOS do.
const ModelType kModelTypes[] = {
    {" d ", "diode", {2}, DeviceKind::kFowlerNordheimDiode},
    {" d ", "diode", {0, 1}, DeviceKind::kDiode},
    {kBipolar, "BJT", {0, 1}, DeviceKind::kBjt},
    {kBipolar, "BJT", {2, 6, 504}, DeviceKind::kMextram},
    {kBipolar, "BJT", {4, 9}, DeviceKind::kVbic},
    {kMos, "MOS", {0, 1}, DeviceKind::kMos1},
    {kMos, "MOS", {2}, DeviceKind::kMos2},
    {kMos, "MOS", {3}, DeviceKind::kMos3},
    {kMos, "MOS", {4}, DeviceKind::kBsim1},
    {kMos, "MOS", {5}, DeviceKind::kBsim2},
    {kMos, "MOS", {6}, DeviceKind::kMos6},
    {kMos, "MOS", {7, 8, 49}, DeviceKind::kBsim3},
    {kMos, "MOS", {9}, DeviceKind::kB3soi},
    {kMos, "MOS", {12}, DeviceKind::kEkv},
    {kMos, "MOS", {14, 54}, DeviceKind::kBsim4},
    {kMos, "MOS", {73}, DeviceKind::kHisimHv},
    {kVdmos, "VDMOS", {1}, DeviceKind::kVdmos},
    {" njf pjf ", "JFET", {0, 1}, DeviceKind::kJfet},
    {" nmf pmf ", "MESFET", {0, 1}, DeviceKind::kMesfet},
    {" nigbt pigbt ", "IGBT", {0, 1}, DeviceKind::kIgbt},
    {" res r ", "resistor", {0, 1}, DeviceKind::kResistor},
    {" cap c ", "capacitor", {0, 1}, DeviceKind::kCapacitor},
    {" sw vswitch ", "switch", {2}, DeviceKind::kSwitch2},
    {" sw vswitch ", "switch", {0, 1}, DeviceKind::kSwitch},
    {" csw iswitch ", "current switch", {0, 1}, DeviceKind::kCurrentSwitch},
    {" urc ", "URC", {0, 1}, DeviceKind::kUrc},
    {" ltra ", "LTRA", {0, 1}, DeviceKind::kLtra},
    {" txl ", "TXL", {0, 1}, DeviceKind::kTxl},
    {" cpl ", "CPL", {0, 1}, DeviceKind::kCpl},
};

// Words that any model may carry without a remark: its level and size range, and the ratings of the part.
constexpr std::string_view kSilentWords =
    " level lmin lmax wmin wmax mfg pn type vceo icrating iave irms ipk vpk diss vds ron qg dev lot ";

// The blanks around the word make it match only as a whole: "nmos" is among " nmos pmos ", but
// "mos" is not.
bool IsAmong(std::string_view word, std::string_view words) {
  return words.find(" " + std::string(word) + " ") != kNotFound;
}

bool IsModelType(std::string_view word) {
  return std::ranges::any_of(kModelTypes, [&](const ModelType& row) { return IsAmong(word, row.words); });
}

// A card's level: the last that its lineage gives, 1 when none does. `unreadable` holds the text of one that is no
// whole number, which names no level of any kind.
struct ModelLevel {
  int number = 1;
  std::optional<std::string> unreadable;
};

// The type alone settles the family that messages name; type and level together settle the kind.
// An "nmos" of level 49 is a kBsim3, while level 10 is in no MOS row and ends in the error below.
DeviceKind KindOfModel(std::string_view type, const ModelLevel& level) {
  const auto takesType = [&](const ModelType& row) { return IsAmong(type, row.words); };
  const auto family = std::ranges::find_if(kModelTypes, takesType);
  if (family == std::end(kModelTypes)) FatalError("Unknown model type \"%s\"", type);
  if (level.unreadable) FatalError("Unknown %s level: %s", family->family, *level.unreadable);
  for (const ModelType& row : kModelTypes) {
    if (takesType(row) && std::ranges::count(row.levels, level.number) > 0) return row.kind;
  }
  FatalError("Unknown %s level: %d", family->family, level.number);
}

// A definition together with the scope it was found in, where its expressions are evaluated. Both
// are null when there is none.
struct FoundModel {
  const DefinitionCard* definition = nullptr;
  Scope* scope = nullptr;
};

// `except` is skipped, so a model can inherit from one of the same name in an outer scope instead
// of finding itself.
FoundModel FindModel(Scope& from, std::string_view name, const DefinitionCard* except = nullptr) {
  for (Scope* scope = &from; scope; scope = scope->Enclosing()) {
    const auto model = scope->Definition().models.find(name);
    if (model != scope->Definition().models.end() && &model->second != except) return {&model->second, scope};
  }
  return {};
}

// A model's card, read up to its parameters.
struct ModelHead {
  CardReader reader;
  std::string_view name;
  std::string_view base;  // after "ako:"
  std::string_view type;
};

ModelHead ReadHead(const DeckCard& card, Scope& scope) {
  constexpr std::string_view kInherits = "ako:";
  ModelHead head = {CardReader(card, scope)};
  CardReader& reader = head.reader;
  reader.Next();
  head.name = reader.Require("model name");
  if (!reader.Peek().starts_with(kInherits)) {
    head.type = reader.Require("model type");
    return head;
  }
  // Takes both "ako:base" and "ako: base"; in the second case the rest of the word is empty and
  // the name is the next word.
  head.base = reader.Next().substr(kInherits.size());
  if (head.base.empty()) head.base = reader.Require("model name after \"ako:\"");
  // The type may be left out, as the base has one. A word with an assignment is a parameter even
  // if it is spelled like a type, as "r" is.
  if (!reader.AtAssignment() && IsModelType(reader.Peek())) head.type = reader.Next();
  return head;
}

// The model's card after those that it inherits from.
std::vector<ModelHead> ReadLineage(FoundModel model) {
  std::vector<ModelHead> lineage;
  std::unordered_set<const DefinitionCard*> seen;
  while (model.definition) {
    const DefinitionCard& definition = *model.definition;
    WithCard(definition.card, [&] {
      const ModelHead& head = lineage.emplace_back(ReadHead(definition.card, *model.scope));
      // Catches a longer loop, such as a from b from a; the lookup below only keeps a model from
      // finding itself directly.
      if (!seen.insert(&definition).second) FatalError("The model \"%s\" inherits from itself", head.name);
      // The base is searched from the scope of the model that names it, not from that of the
      // element. `definition` refers to the card itself and stays valid when `model` changes.
      model = head.base.empty() ? FoundModel() : FindModel(*model.scope, head.base, &definition);
      if (!head.base.empty() && !model.definition) FatalError("Unknown model \"%s\"", head.base);
    });
  }
  // Collected from the model to its oldest base, then turned round: later cards override earlier
  // ones, and back() is the model's own card.
  std::ranges::reverse(lineage);
  return lineage;
}

// The last value that a card gives to a name.
std::optional<double> FindValue(CardReader reader, std::string_view name) {
  // The reader is a copy, so the caller's stays where it was and can be used for another search.
  std::optional<double> value;
  while (!reader.AtEnd()) {
    if (reader.Next() == name && reader.AtValue()) value = reader.ReadValue(name);
  }
  return value;
}

// `value` is the default. Each card that gives the name replaces it: a base with lmin=1u and a
// model with lmin=2u give 2u.
double InheritedValue(const std::vector<ModelHead>& lineage, std::string_view name, double value) {
  for (const ModelHead& head : lineage) {
    value = WithCard(head.reader.Card(), [&] { return FindValue(head.reader, name); }).value_or(value);
  }
  return value;
}

ModelLevel ReadLevel(const std::vector<ModelHead>& lineage) {
  // A level that can't be read is only noted here, since a later card may still replace it.
  // KindOfModel reports it if it is the last.
  ModelLevel level;
  for (const ModelHead& head : lineage) {
    WithCard(head.reader.Card(), [&] {
      for (CardReader reader = head.reader; !reader.AtEnd();) {
        if (reader.Next() != "level") continue;
        // Looked up before the value is read, because afterwards the reader has moved on. A bare
        // "level" with neither "=" nor a value is passed over.
        const bool assigned = reader.NextChar() == '=';
        if (reader.AtValue()) {
          const double value = reader.ReadValue("level");
          // The range is tested before the cast, as converting a double that doesn't fit an int is
          // undefined. 8.0 becomes level 8, while 4.5 is kept as text for the message.
          const bool whole = std::abs(value) < std::numeric_limits<int>::max() && value == std::trunc(value);
          level =
              whole ? ModelLevel{.number = static_cast<int>(value)} : ModelLevel{.unreadable = Format("%.15g", value)};
        } else if (assigned) {
          // In "level= vto=1" the next word belongs to another parameter and is not taken for the
          // level.
          if (reader.AtEnd() || reader.AtAssignment()) FatalError("Missing value of \"level\"");
          level = {.unreadable = reader.Original(reader.Peek())};
        }
      }
    });
  }
  return level;
}

// Writes the parameters of one built model. What the model doesn't take is gathered as remarks for
// each card and does not stop the build.
class ModelFiller {
 public:
  ModelFiller(BuildContext& context, BuiltModel model, std::string name)
      : context_(context), id_(model.id), table_(context.Describe(model.kind).modelParams), name_(std::move(name)) {}

  void SetTypeFlag(std::string_view type) {
    const int row = FindParamRow(table_, type);
    // Kinds with a flag named after the type, such as "npn", get it set. A parameter of that name
    // that is no flag is left alone.
    if (row != kNoRow && table_[row].type == ParamType::kFlag) Set(row, {.integer = 1});
  }

  void ReadParameters(CardReader& reader) {
    remarks_.clear();
    while (!reader.AtEnd()) {
      // Asked before Next() moves past the word.
      const bool isNumber = reader.AtNumber();
      const std::string_view word = reader.Next();
      if (const int row = FindParamRow(table_, word); row != kNoRow) {
        Set(row, reader.ReadParamValue(table_, row));
        continue;
      }
      // Passes the value of an unknown parameter, so that it isn't taken for a word of its own. In
      // "foo= bar=1" nothing is skipped and bar is still read.
      if (reader.NextChar() == '=' && !reader.AtAssignment()) reader.Next();
      const bool isTolerance = word.starts_with("lot/") || word.starts_with("dev/") || word.starts_with('%');
      if (isNumber || isTolerance || IsAmong(word, kSilentWords)) continue;
      AppendFormat(remarks_, "* Unrecognized parameter \"%s\" -- ignored ", word);
    }
    // The notice is only for cards of plain origin; the listing below gets the remarks in any
    // case.
    if (!remarks_.empty() && reader.Card().file->Origin() == CardOrigin::kPlain) {
      context_.log.Notice("%s\n    in %s\n", TrimRight(remarks_), DescribeCard(reader.Card()));
    }
    reader.List(remarks_);
  }

  // A setting may give the local name, which fits models of that name in any scope, or the
  // complete name.
  void ApplySweeps(std::string_view localName) {
    for (auto& [setting, applied] : context_.pendingSettings) {
      const SweepTarget& target = setting.target;
      if (target.kind != SweepTarget::Kind::kModelParameter || (target.name != localName && target.name != name_))
        continue;
      const int row = FindParamRow(table_, target.modelParameter);
      // The value is passed both as a real and as a rounded integer, so it suits a parameter of
      // either type.
      applied = row != kNoRow && context_.builder->SetModelParam(
                                     id_, row, {.real = setting.value, .integer = RoundToInt(setting.value)});
    }
  }

 private:
  // A refusal by the builder becomes a remark on the card instead of an error.
  void Set(int row, ParamValue value) {
    if (context_.builder->SetModelParam(id_, row, std::move(value))) return;
    AppendFormat(remarks_, "model \"%s\", no such input parameter \"%s\" ", name_, table_[row].name);
  }

  BuildContext& context_;
  ModelId id_;
  std::span<const ParamDesc> table_;
  std::string name_;
  std::string remarks_;
};

// The nearest enclosing scope with bins under that name, or null.
Scope* FindBins(Scope& from, std::string_view name) {
  Scope* scope = &from;
  while (scope && !scope->Definition().bins.contains(name)) scope = scope->Enclosing();
  return scope;
}

// The bounds are remembered with the scope that they were evaluated in.
const SizeRange& BinRange(FoundModel bin) {
  // Kept for each scope, as the bounds may use parameters that differ from call to call.
  const auto [entry, isNew] = bin.scope->binRanges.try_emplace(bin.definition);
  if (isNew) {
    // A bin without bounds takes any size: its lower limits are 0 and its upper ones infinite.
    constexpr double kUnbounded = std::numeric_limits<double>::infinity();
    const std::vector<ModelHead> lineage = ReadLineage(bin);
    entry->second = {InheritedValue(lineage, "lmin", 0), InheritedValue(lineage, "lmax", kUnbounded),
                     InheritedValue(lineage, "wmin", 0), InheritedValue(lineage, "wmax", kUnbounded)};
  }
  return entry->second;
}

// The last type given holds; a card that inherits without naming one keeps that of its base.
std::string_view LineageType(const std::vector<ModelHead>& lineage) {
  std::string_view type;
  for (const ModelHead& head : lineage) type = head.type.empty() ? type : head.type;
  return type;
}

DeviceKind KindOfLineage(const std::vector<ModelHead>& lineage, const ModelLevel& level) {
  return WithCard(lineage.back().reader.Card(), [&] { return KindOfModel(LineageType(lineage), level); });
}

// The size that the device will have: a kind that settles a missing l or w itself is chosen for at that size, the
// others at the run options'.
ChannelSize ElementChannel(const CardReader& element, const std::vector<ModelHead>& someBin) {
  constexpr double kDefaultSize = 100e-6;
  const BuildContext& context = element.Context();
  // The kind of one bin stands for the whole group, as the size is needed before the bin is known.
  const DeviceKind kind = KindOfLineage(someBin, ReadLevel(someBin));
  const std::optional<ChannelSize> own = context.Describe(kind).ownDefaultChannel;
  const double length = own ? own->length : context.Option("defl").value_or(kDefaultSize);
  const double width = own ? own->width : context.Option("defw").value_or(kDefaultSize);
  // The element's own l and w come first, then the kind's default, or for other kinds the option
  // and at last 100u. An element with only w=1u, no default of its kind and no defl is sized
  // l=100u, w=1u.
  return {FindValue(element, "l").value_or(length), FindValue(element, "w").value_or(width)};
}

FoundModel ChooseBin(std::string_view name, const CardReader& element) {
  // So that 0.18u lies on the edge 180n, whatever the last digit of either.
  constexpr double kRounding = 1 + 1e-12;
  // The lower edge belongs to the bin and the upper does not, so of two bins that meet at 180n
  // only the one that starts there takes 0.18u.
  const auto within = [](double size, double least, double bound) {
    return least <= size * kRounding && size * kRounding < bound;
  };
  // Some enclosing scope must have bins of that name, since the result of FindBins is used
  // unchecked.
  Scope& scope = *FindBins(element.GetScope(), name);
  const std::vector<std::string_view>& bins = scope.Definition().bins.at(name);
  const auto [length, width] = ElementChannel(element, ReadLineage(FindModel(scope, bins.front())));
  for (const std::string_view binName : bins) {
    const FoundModel bin = FindModel(scope, binName);
    // Bins are tried in the order of their list, and the first that fits is taken.
    const SizeRange& range = BinRange(bin);
    if (within(length, range.lmin, range.lmax) && within(width, range.wmin, range.wmax)) return bin;
  }
  FatalError("No bin of the model \"%s\" fits l=%g w=%g", name, length, width);
}

const BuildContext::NamedModel* RecentTopModel(const Scope& scope, std::string_view name) {
  const BuildContext& context = scope.Context();
  // Only names used at the top level are remembered. Once there are generated models the memory is
  // not used, as a name noted as absent may have become one of them. An empty name would match an
  // unused entry.
  if (scope.Caller() || !context.generatedModels.empty() || name.empty()) return nullptr;
  for (const BuildContext::NamedModel& recent : context.recentTopModels) {
    if (recent.name.size() == name.size() && std::ranges::equal(recent.name, name)) return &recent;
  }
  return nullptr;
}

void RememberTopModel(const Scope& scope, std::string_view name, std::optional<BuiltModel> model) {
  if (scope.Caller()) return;
  BuildContext& context = scope.Context();
  // The entries form a ring, so the oldest is overwritten. An empty model records that the name is
  // known not to exist.
  BuildContext::NamedModel& recent = context.recentTopModels[context.nextRecentTopModel];
  context.nextRecentTopModel = (context.nextRecentTopModel + 1) % std::ssize(context.recentTopModels);
  recent = {std::string(name), model};
}

}  // namespace

bool HasModel(Scope& scope, std::string_view name) {
  // The entry answers for both cases: it holds a model or records that there is none.
  if (const BuildContext::NamedModel* recent = RecentTopModel(scope, name)) return recent->model.has_value();
  if (FindModel(scope, name).definition || FindBins(scope, name) || scope.Context().generatedModels.contains(name)) {
    return true;
  }
  RememberTopModel(scope, name, std::nullopt);
  return false;
}

BuiltModel BuildModel(const DefinitionCard& definition, Scope& scope) {
  BuildContext& context = scope.Context();
  std::vector<ModelHead> lineage = ReadLineage({&definition, &scope});
  const std::string_view localName = lineage.back().name;
  const std::string name = scope.Qualified(localName);
  const ModelLevel level = ReadLevel(lineage);
  const DeviceKind kind = KindOfLineage(lineage, level);
  WithCard(definition.card, [&] { context.Describe(kind); });
  // An enciphered model is built like any other, but its id is recorded as protected and the
  // notice below, which would show its name, is left out.
  const bool hidden = definition.card.file->Origin() == CardOrigin::kEnciphered;
  if (kind == DeviceKind::kVbic && level.number == 4 && !hidden) {
    context.log.Notice("Model %s: Using VBIC99(level 9) for VBIC95(level 4)\n", name);
  }
  const BuiltModel model = {kind, context.builder->AddModel(kind, name)};
  if (hidden) context.netlist.protectedModels.push_back(model.id);
  ModelFiller filler(context, model, name);
  // Set before the cards are read, so that a parameter on a card can still override it.
  filler.SetTypeFlag(LineageType(lineage));
  // From the oldest base to the model itself, so the value set last is the model's own.
  for (ModelHead& head : lineage) WithCard(head.reader.Card(), [&] { filler.ReadParameters(head.reader); });
  // Comes last, so that a swept value replaces the one on the cards.
  filler.ApplySweeps(localName);
  return model;
}

BuiltModel UseModel(std::string_view name, const CardReader& element) {
  BuildContext& context = element.Context();
  Scope& scope = element.GetScope();
  if (const BuildContext::NamedModel* recent = RecentTopModel(scope, name); recent && recent->model) {
    return *recent->model;
  }
  // Generated models are asked before the scopes and so hide a model card of the same name.
  if (const auto model = context.generatedModels.find(name); model != context.generatedModels.end())
    return model->second;
  FoundModel found = FindModel(scope, name);
  const bool binned = !found.definition;
  if (binned) found = ChooseBin(name, element);
  const BuiltModel model = [&] {
    // Both maps are keyed by the definition, not by the name, so models of equal names in
    // different subcircuits stay apart.
    for (const auto* built : {&context.sharedModels, &found.scope->models}) {
      if (const auto model = built->find(found.definition); model != built->end()) return model->second;
    }
    // If the count is unchanged after the build, no parameter, user function or random draw went
    // into the model, and one copy serves all calls. Otherwise, as with vto={vt}, it is kept with
    // the scope that the definition was found in, and another call builds its own.
    const long long readsBefore = context.variableReads;
    const BuiltModel model = BuildModel(*found.definition, *found.scope);
    const bool sameInEveryCall = context.variableReads == readsBefore;
    (sameInEveryCall ? context.sharedModels : found.scope->models).emplace(found.definition, model);
    return model;
  }();
  // A bin depends on the size of the element, so the name alone must not lead the next element to
  // the same model.
  if (!binned) RememberTopModel(scope, name, model);
  return model;
}

BuiltModel DefaultModel(BuildContext& context, DeviceKind kind, std::string_view name) {
  auto& last = context.lastDefaultModels[static_cast<int>(kind)];
  // Elements of one kind often follow each other with the same name, and this spares them the
  // search in the map.
  if (last && last->first.second == name) return {kind, last->second};
  auto entry = context.defaultModels.find(std::pair(kind, name));
  if (entry == context.defaultModels.end()) {
    context.Describe(kind);
    // The key gets its own copy of the name, as the view may point to text that doesn't last as
    // long as the map.
    entry = context.defaultModels.emplace(std::pair(kind, std::string(name)), context.builder->AddModel(kind, name)).first;
  }
  // Points into the map, whose entries must therefore stay in place when it grows.
  last = &*entry;
  return {kind, entry->second};
}

}  // namespace orvane
