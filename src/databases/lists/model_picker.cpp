/*
 * Lets the user pick a semiconductor model of one kind and polarity from its library. Loading
 * first saves open, modified documents of that kind, so that the file read from disk holds the
 * latest edits. The entries then go into a pick list whose columns depend on the kind, and the
 * sort order is derived from those same columns. An empty library ends in a message and no choice.
 */
#include "databases/lists/model_picker.h"

#include <QKeyEvent>

#include "databases/lists/pick_list.h"
#include "databases/lists/standard_database.h"
#include "foundation/messages.h"
#include "foundation/text.h"
#include "platform/clipboard.h"
#include "platform/qt_bridge.h"
#include "platform/workspace.h"

namespace orvane {
namespace {

using M = ModelEntry;
using ModelColumn = ItemColumn<ModelEntry, ModelKey>;
using enum ModelKey;

struct ModelListTexts {
  DocumentKind documentKind;
  const char* filter;
  const char* fileTitle;
  const char* listTitle;
  const char* noneOfTypeN;
  const char* noneOfTypeP;
};

// The rows are indexed by the value of `kind`, so they must keep the order of ModelKind. The array
// is static, which keeps the returned reference valid.
const ModelListTexts& TextsOf(ModelKind kind) {
  static constexpr ModelListTexts kTexts[] = {
      {DocumentKind::kBipolars, "Bjt", "Bipolar Transistor", "Select Bipolar Transistor", "No NPN bipolars found.",
       "No PNP bipolars found."},
      {DocumentKind::kDiodes, "Diode", "Diode", "Select Diode", "No Diode Library Found", "No Diode Library Found"},
      {DocumentKind::kJfets, "JFET", "JFET Transistor", "Select JFET Transistor", "No N-channel JFETS found.",
       "No P-channel JFETS found."},
      {DocumentKind::kMosfets, "Mosfet", "Mosfet", "Select MOSFET", "No N-channel MOSFETs found.",
       "No P-channel MOSFETs found."}};
  return kTexts[static_cast<int>(kind)];
}

// `factor` turns the stored value into the unit of the heading: a current of 0.2 with the factor
// 1e3 reads 200 under "Ic[mA]".
ModelColumn Rating(const char* heading, int width, ModelKey key, double M::*member, const char* format,
                   double factor = 1) {
  return {{heading, width, CellStyle::kNumber}, key, [=](const M& model) {
            return Format(format, model.*member * factor);
          }};
}

// Unlike Rating(), leaves the cell empty when the value is 0.
ModelColumn DiodeRating(const char* heading, int width, ModelKey key, double M::*member, const char* format) {
  return {{heading, width, CellStyle::kNumber}, key, [=](const M& model) {
            return model.*member == 0 ? std::string() : Format(format, model.*member);
          }};
}

// A JFET gets no rating columns. The last column has no key, so it takes no part in sorting.
std::vector<ModelColumn> ModelColumns(ModelKind kind) {
  const bool isDiode = kind == ModelKind::kDiode;
  std::vector<ModelColumn> columns = {{{"Part No.", 100}, kName, &M::name},
                                      {{isDiode ? "Mfg." : "Manufacturer", 100}, kManufacturer, &M::manufacturer},
                                      {{isDiode ? "type" : "Polarity", 70}, kType, &M::type}};
  if (isDiode) {
    columns.push_back(DiodeRating("Vbrkdn[V]", 75, kVoltageRating, &M::voltageRating, "%.1f"));
    columns.push_back(DiodeRating("Iave[A]", 65, kCurrentRating, &M::currentRating, "%.2f"));
  } else if (kind == ModelKind::kBipolar) {
    columns.push_back(Rating("Vceo[V]", 70, kVoltageRating, &M::voltageRating, "%.1f"));
    columns.push_back(Rating("Ic[mA]", 70, kCurrentRating, &M::currentRating, "%.0f", 1e3));
  } else if (kind == ModelKind::kMosfet) {
    columns.push_back(Rating("Vds[V]", 60, kVoltageRating, &M::voltageRating, "%.1f"));
    columns.push_back(Rating("Ron[mohm]", 80, kOnResistance, &M::onResistance, "%.0f", 1e3));
    columns.push_back(Rating("Gate Chg[nC]", 100, kGateCharge, &M::gateCharge, "%.0f", 1e9));
  }
  columns.push_back({{"SPICE Model"}, std::nullopt, &M::statement});
  return columns;
}

SortKeyOrder<ModelKey> RightToLeftOrder(const std::vector<ModelColumn>& columns) {
  std::vector<ModelKey> keys;
  for (const ModelColumn& column : columns) {
    // Inserting at the front reverses the columns: for a JFET the keys become type, manufacturer,
    // name.
    if (column.key) keys.insert(keys.begin(), *column.key);
  }
  return SortKeyOrder(keys);
}

}  // namespace

ModelEntries LoadModelDatabase(ModelKind kind, ModelPolarity polarity) {
  const ModelListTexts& texts = TextsOf(kind);
  for (Document* document : TheWorkspace().DocumentsOfKind(texts.documentKind)) {
    // A document without a path has no file yet and is passed over.
    if (document->IsModified() && !document->Path().empty()) document->Save();
  }
  ModelEntries entries;
  ReadStandardDatabase({ModelExtension(kind), texts.filter, texts.fileTitle}, [&](const std::string& path) {
    // Each call replaces the entries, so those of several files are never merged. The result tells
    // whether this file had a model of the wanted polarity.
    entries = ReadModelFile(kind, path, polarity);
    return !entries.empty();
  });
  return entries;
}

std::optional<ModelEntry> PickModel(ModelKind kind, ModelPolarity polarity, std::string_view presentName) {
  const ModelListTexts& texts = TextsOf(kind);
  ModelEntries entries = LoadModelDatabase(kind, polarity);
  if (entries.empty()) {
    // Any polarity other than kP gets the N text. For diodes the two texts are the same.
    MsgBoxF("%s", polarity == ModelPolarity::kP ? texts.noneOfTypeP : texts.noneOfTypeN);
    return std::nullopt;
  }
  const std::vector<ModelColumn> columns = ModelColumns(kind);
  PickList list(texts.listTitle, columns, RightToLeftOrder(columns));
  list.SetSortedItems(std::move(entries));
  // Starts on the model the instance has now, comparing names without regard to case.
  list.ChooseLast([&](const ModelEntry& entry) { return EqualsNoCase(entry.name, presentName); });
  FilterEvents(list.Table(), [&](QEvent& event) {
    const bool copies = event.type() == QEvent::KeyPress && static_cast<QKeyEvent&>(event).matches(QKeySequence::Copy);
    // Copies the model's statement instead of the text of the row. The key counts as handled even
    // when nothing is chosen. The lambda may hold `list` by reference because Run() returns before
    // the list goes away.
    if (copies && list.Chosen()) SetClipboardText(list.Chosen()->statement);
    return copies;
  });
  return list.Run();
}

}  // namespace orvane
