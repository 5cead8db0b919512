/*
 * Runs the dialog for a resistor, capacitor, inductor or bead and writes the result to the
 * instance. The controls are bound to texts_, while chosen_ holds the values that belong to the
 * named stock part. As long as the two agree, the identity of the part is shown and kept; if they
 * differ on acceptance, it is dropped. Run writes the attributes first and then fits the symbol of
 * an inductor or capacitor.
 */
#include "databases/editors/passive_editor.h"

#include <cmath>

#include "databases/editors/instance_edits.h"
#include "databases/editors/passive_attributes.h"
#include "databases/editors/run_results.h"
#include "databases/lists/stock_picker.h"
#include "foundation/format.h"
#include "foundation/text.h"
#include "schematic/files/connectivity.h"
#include "schematic/files/instance.h"
#include "settings/settings.h"

namespace orvane {
namespace {

constexpr int kFieldWidth = 16;
constexpr const char* kNoIdentity = "--------";
constexpr const char* kNoFigure = "-- N/A--";

// Null for a type that says nothing of the polarity.
const char* CapacitorSymbolFor(std::string_view type) {
  // A type outside the two groups below, the empty one included, leaves the symbol as it is.
  const auto isType = [&](std::string_view name) { return EqualsNoCase(type, name); };
  if (isType("Al electrolytic") || isType("Tantalum") || isType("POSCAP")) return "polcap";
  return isType("X7R") || isType("X5R") ? "cap" : nullptr;
}

// The dialog's callbacks hold this object's address and its controls point at members, so the
// object must stay where it is while the dialog exists. Members are initialised in the order of
// their declaration, which matters here: chosen_ copies texts_, and mayChangeDot_ reads
// isWinding_.
class PassiveEditor {
 public:
  PassiveEditor(PartKind kind, SchSymbolInst& instance, const SchematicSheet& sheet)
      : kind_(kind),
        instance_(instance),
        sheet_(sheet),
        texts_(ReadPassiveAttributes(kind, instance)),
        chosen_(texts_),
        isWinding_(kind == PartKind::kInductor && IsCoupledInductor(sheet, GetInstName(instance))),
        mayChangeDot_(kind == PartKind::kInductor && !isWinding_ && UsesLibrarySymbol(instance, {"ind", "ind2"})),
        showDot_(UsesLibrarySymbol(instance, {"ind2"})),
        dialog_(Format("%s - %s", isWinding_ ? "Transformer Winding" : SchemaOf(kind).name, GetInstName(instance))) {
    AddIdentity();
    AddProperties();
    if (const auto run = LastRunOf(instance); run && kind != PartKind::kFerriteBead) AddResults(*run);
  }

  bool Run() {
    if (!dialog_.Run()) return false;
    // This clears the type too, so CapacitorSymbolFor gives null below and a capacitor with
    // changed values keeps its symbol.
    if (!ValuesUnchanged()) texts_.manufacturer = texts_.partNumber = texts_.type = "";
    WritePassiveAttributes(kind_, texts_, instance_);
    // SwitchSymbol does nothing when the symbol is already the wanted one, so an untouched check
    // box has no effect.
    if (mayChangeDot_) SwitchSymbol(instance_, showDot_ ? "ind2" : "ind", sheet_);
    const char* symbol = CapacitorSymbolFor(texts_.type);
    if (symbol && UsesLibrarySymbol(instance_, {"cap", "polcap"})) SwitchSymbol(instance_, symbol, sheet_);
    return true;
  }

 private:
  // Other values make it another part than the one that is named.
  bool ValuesUnchanged() const { return HaveSameValues(kind_, texts_, chosen_); }

  void AddIdentity() {
    // The text is captured by reference, so the readout can follow a later pick. Differing values
    // hide the name without clearing it, and typing the old value again brings it back.
    const auto add = [this](const char* label, const std::string& text) {
      dialog_.Readout(label, [this, &text] { return ValuesUnchanged() && !text.empty() ? text : kNoIdentity; });
    };
    add("Manufacturer:", texts_.manufacturer);
    add("Part Number:", texts_.partNumber);
    if (kind_ == PartKind::kCapacitor) add("Type:", texts_.type);
    dialog_.Button(Format("Select %s", SchemaOf(kind_).name), [this] { SelectStockPart(); }).EnabledIf([this] {
      return !isWinding_;
    });
  }

  void AddProperties() {
    const bool isBead = kind_ == PartKind::kFerriteBead;
    Form& group = dialog_.Group(Format("%s Properties", isBead ? "Bead" : SchemaOf(kind_).name));
    for (const PassiveField& field : PassiveFields(kind_)) {
      FormField& control = group.Text(field.label, &(texts_.*field.text)).Width(kFieldWidth);
      if (field.text == &PassiveTexts::value) control.Focus();
      // The current rating of a bead changes through a stock pick, not by typing.
      if (isBead && field.text == &PassiveTexts::currentRating) control.ReadOnly();
    }
    if (isBead) AddImpedance(group);
    if (isBead || (kind_ == PartKind::kInductor && !isWinding_))
      group.Label(Format("(Series resistance defaults to %s)", LiveSettings().useOmegaForOhm ? "1mohm" : "1milliOhm"));
    if (kind_ == PartKind::kInductor)
      group.Check("Show Phase Dot", &showDot_).EnabledIf([this] { return mayChangeDot_; });
  }

  void AddImpedance(Form& group) {
    const auto add = [&](const char* label, auto text) {
      // The current texts are turned into a part whenever the readout is evaluated, so the
      // impedance figures follow what is typed in the fields.
      group.Readout(label, [this, text] { return text(WantedPart(kind_, texts_).AsBead(), kNoFigure); });
    };
    add("Impedance @ 100Mhz[ohm]:", ImpedanceAt100MHzText);
    add("Max Impedance[ohm]:", MaxImpedanceText);
    add("Freq of Max. Impedance[MHz]:", PeakFrequencyText);
  }

  void AddResults(const RunFigures& run) {
    // A capacitor current between -0.5 A and 1.5 A is shown as 2 A peak to peak. The other kinds
    // show the larger magnitude, so -3 A to 2 A gives 3 A.
    if (kind_ == PartKind::kCapacitor) {
      AddRunResults(dialog_, run,
                    {{"Peak-to-peak Current:", run.current.maximum - run.current.minimum, "A"},
                     {"Peak Voltage:", run.voltage.maximum, "V"}});
    } else {
      AddRunResults(dialog_, run,
                    {{"Peak Current:", std::max(std::abs(run.current.minimum), std::abs(run.current.maximum)), "A"}});
    }
  }

  void SelectStockPart() {
    const StockChoice choice = PickStockPart(kind_, WantedPart(kind_, texts_));
    // Leaving to edit the database cancels this dialog, so what was typed in it is not written to
    // the instance.
    if (choice.leftToEditDatabase) return dialog_.Cancel();
    if (!choice.part) return;
    TakeStockPart(kind_, *choice.part, texts_);
    // Must follow TakeStockPart. Otherwise the new values would differ from chosen_, and Run would
    // wipe the name of the part just picked.
    chosen_ = texts_;
    dialog_.Accept();
  }

  PartKind kind_;
  SchSymbolInst& instance_;
  const SchematicSheet& sheet_;
  PassiveTexts texts_;
  PassiveTexts chosen_;  // As the named part has them.
  bool isWinding_;
  bool mayChangeDot_;
  bool showDot_;
  FormDialog dialog_;
};

}  // namespace

bool EditPassive(PartKind kind, SchSymbolInst& instance, const SchematicSheet& sheet) {
  return PassiveEditor(kind, instance, sheet).Run();
}

}  // namespace orvane
