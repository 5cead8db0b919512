/*
 * Edits a diode, bipolar transistor, JFET or MOSFET whose Value names a model of the library.
 * EditLibraryModel looks the model up, shows its ratings and, except for a JFET, the figures of
 * the last run if there are some, and offers a picker. The readouts and the picker share one local
 * ModelEntry, and the instance is written after acceptance. What is stored is the name alone; for
 * a diode, the type also decides the symbol.
 */
#include <algorithm>

#include "databases/editors/instance_edits.h"
#include "databases/editors/run_results.h"
#include "databases/editors/semiconductor_editors.h"
#include "databases/lists/model_picker.h"
#include "foundation/format.h"
#include "foundation/text.h"
#include "schematic/files/instance.h"

namespace orvane {
namespace {

using M = ModelEntry;

constexpr int kNameWidth = 20;

// One line of ratings. A rating of zero counts as unrated and shows whenUnrated instead: "--" for
// the average current of a diode, an empty text for the Vceo of a bipolar transistor.
struct RatingRow {
  const char* label;
  double ModelEntry::*rating;
  const char* whenUnrated = "";
};

struct ModelDialogTexts {
  const char* title;
  const char* noun;
  const char* nameLabel;
  const char* pickButton;
  const char* nType;  // For a model that the library lacks.
  const char* pType;
  std::vector<RatingRow> ratings;
};

// The kind serves as the index, so the rows must stand in the order of ModelKind's enumerators.
const ModelDialogTexts& DialogTextsOf(ModelKind kind) {
  // clang-format off
  static const ModelDialogTexts texts[] = {
      {"Bipolar Transistor", "Transistor", "Transistor:", "Pick New Transistor", "npn", "pnp",
       {{"Vceo[V]", &M::voltageRating}, {"Collector Current[A]", &M::currentRating}}},
      {"Diode", "Diode", "Diode:", "Pick New Diode", "", "",
       {{"Average Forward Current[A]:", &M::currentRating, "--"}, {"Breakdown Voltage[V]:", &M::voltageRating, "0"}}},
      {"JFET", "Transistor", "Transistor:", "Pick New JFET", "njf", "pjf", {}},
      {"MOSFET", "MOSFET", "MOSFET", "Pick New MOSFET", "nmos", "pmos",
       {{"Vds[V]", &M::voltageRating}, {"Rds(on)[ohm]", &M::onResistance}, {"Qgate[C]", &M::gateCharge}}}};
  // clang-format on
  return texts[static_cast<int>(kind)];
}

// From the second letter of a prefix such as "QN".
ModelPolarity PolarityOf(ModelKind kind, const SchSymbolInst& instance) {
  const std::string_view prefix = GetInstancePrefixAttr(instance);
  // A diode gets no polarity, whatever its prefix says. "QP" gives kP, in lower case too, and a
  // bare "Q" ends as kNone.
  const char letter = kind != ModelKind::kDiode && prefix.size() > 1 ? ToUpper(prefix[1]) : 0;
  if (letter == 'N') return ModelPolarity::kN;
  return letter == 'P' ? ModelPolarity::kP : ModelPolarity::kNone;
}

// Under the name as the instance writes it.
ModelEntry DescribeModel(ModelKind kind, ModelPolarity polarity, std::string_view name) {
  // FindModel points into this list, which is gone when the function returns, so the entry is
  // copied out of it.
  const ModelEntries library = LoadModelDatabase(kind, polarity);
  ModelEntry model;
  if (const ModelEntry* found = FindModel(library, name)) {
    model = *found;
  } else if (polarity != ModelPolarity::kNone) {
    // A model that the library lacks still gets a type, such as "npn" for the prefix "QN", so that
    // the dialog can show a polarity.
    model.type = polarity == ModelPolarity::kN ? DialogTextsOf(kind).nType : DialogTextsOf(kind).pType;
  }
  model.name = name;
  return model;
}

void AddProperties(Form& form, ModelKind kind, const ModelEntry& model) {
  const ModelDialogTexts& texts = DialogTextsOf(kind);
  Form& group = form.Group(Format("%s Properties", texts.noun));
  group.Readout(texts.nameLabel, [&] { return model.name; }).Width(kNameWidth);
  group.Readout("Manufacturer:", [&] { return model.manufacturer; });
  group.Readout(kind == ModelKind::kDiode ? "Type:" : "Polarity", [&] { return model.type; });
  // The callbacks are still in use after this function has returned. They refer to the caller's
  // model and to rows of the static table, so the model must outlive the form.
  for (const RatingRow& row : texts.ratings)
    group.Readout(row.label,
                  [&] { return model.*row.rating == 0 ? row.whenUnrated : Format("%g", model.*row.rating); });
}

void AddResults(Form& form, ModelKind kind, const RunFigures& run) {
  // The reverse voltage is the lowest voltage with its sign turned: a minimum of -40 V is shown as
  // 40 V. Diodes and MOSFETs take this branch.
  const RunResultRow voltage = kind == ModelKind::kBipolar
                                   ? RunResultRow{"Peak Collector Voltage:", run.voltage.maximum, "V"}
                                   : RunResultRow{"Peak Reverse Voltage:", -run.voltage.minimum, "V"};
  AddRunResults(form, run, {{"Peak Current:", run.current.maximum, "A"}, voltage});
}

void FitDiodeSymbol(SchSymbolInst& instance, std::string_view type, const SchematicSheet& sheet) {
  constexpr std::pair<std::string_view, std::string_view> kSymbolOfType[] = {
      {"silicon", "diode"},     {"schottky", "schottky"}, {"zener", "zener"},
      {"varactor", "varactor"}, {"LED", "LED"},           {"TVS", "TVSdiode"}};
  // A symbol that is not in the table, such as one drawn by the user, stays as it is. The test
  // also ensures that the instance has a symbol, which SwitchSymbol relies on.
  if (std::ranges::none_of(kSymbolOfType, [&](const auto& row) { return UsesLibrarySymbol(instance, {row.second}); }))
    return;
  for (const auto& [knownType, symbol] : kSymbolOfType) {
    // An empty or unknown type matches no row, and the symbol stays.
    if (EqualsNoCase(type, knownType)) SwitchSymbol(instance, symbol, sheet);
  }
}

}  // namespace

bool EditLibraryModel(ModelKind kind, SchSymbolInst& instance, const SchematicSheet& sheet) {
  const ModelPolarity polarity = PolarityOf(kind, instance);
  ModelEntry model = DescribeModel(kind, polarity, instance.attrs.Value(AttrIds().value));

  FormDialog dialog(Format("%s - %s", DialogTextsOf(kind).title, GetInstName(instance)));
  dialog.Button(DialogTextsOf(kind).pickButton, [&] {
    const std::optional<ModelEntry> picked = PickModel(kind, polarity, model.name);
    if (!picked) return;
    model = *picked;
    // A pick accepts the dialog at once, without a further OK. The new name is then stored below,
    // in the same way as after OK.
    dialog.Accept();
  });
  AddProperties(dialog, kind, model);
  if (const auto run = LastRunOf(instance); run && kind != ModelKind::kJfet) AddResults(dialog, kind, *run);
  if (!dialog.Run()) return false;

  StoreAttribute(instance, AttrIds().value, model.name);
  if (kind == ModelKind::kDiode) FitDiodeSymbol(instance, model.type, sheet);
  return true;
}

}  // namespace orvane
