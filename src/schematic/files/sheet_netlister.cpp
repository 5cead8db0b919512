/*
 * NetlistSheet appends one sheet's element lines to `out` and records in NetlistNeeds which
 * blocks, subcircuits, library files and element letters those lines call for. It first checks the
 * names and offers to delete overlapping twins, which can change the sheet, and only then walks
 * the instances. A NetlistError thrown on the way ends the netlisting. NetlistNeeds::Add merges
 * the needs of several sheets without repeats.
 */
#include "schematic/files/sheet_netlister.h"

#include <algorithm>
#include <map>
#include <tuple>

#include "expr/bus_names.h"
#include "foundation/messages.h"
#include "foundation/text.h"
#include "schematic/files/element_line.h"
#include "schematic/files/instance.h"
#include "schematic/files/net_names.h"
#include "settings/settings.h"

namespace orvane {
namespace {

void CheckNamesAreDistinct(const SchematicSheet& sheet) {
  NameSet names;
  for (const SchSymbolInst& instance : sheet.instances) {
    const std::string_view name = GetInstName(instance);
    // An instance without pins may go unnamed. One with pins may not share even the empty name, so
    // a second unnamed one is reported as a duplicate.
    const bool needsNoName = name.empty() && GetInstanceSymbolPinCount(instance) == 0;
    if (needsNoName || names.Insert(name)) continue;
    const std::string where = sheet.path.empty() ? "" : " in " + sheet.path;
    throw NetlistError(Format("Netlist error: Duplicated Instance Name, \"%s\"%s", name, where));
  }
}

// For each instance, the first one of the same symbol in the same place: itself, unless it is a duplicate.
std::vector<std::size_t> FindOriginals(const SchematicSheet& sheet) {
  std::map<std::tuple<int, int, Orientation, const SymbolData*>, std::size_t> firstInPlace;
  std::vector<std::size_t> originals;
  for (const SchSymbolInst& instance : sheet.instances) {
    const auto& [orientation, offset] = instance.transform;
    const std::size_t self = originals.size();
    const auto first = firstInPlace.try_emplace({offset.x, offset.y, orientation, instance.symbol}, self).first;
    // Instances without a symbol cannot be compared and count as their own originals. If the first
    // and third of three instances coincide, the result is 0, 1, 0.
    originals.push_back(instance.symbol ? first->second : self);
  }
  return originals;
}

// Keeps the entries that are their own originals, in their old order. `originals` must have been
// computed from this sheet as it stands, since it holds indices into its instances.
void DeleteDuplicateInstances(SchematicSheet& sheet, const std::vector<std::size_t>& originals) {
  std::vector<SchSymbolInst> kept;
  for (std::size_t i = 0; i < originals.size(); ++i) {
    if (originals[i] == i) kept.push_back(std::move(sheet.instances[i]));
  }
  sheet.instances = std::move(kept);
}

// Asks at most once, naming the first overlapping pair whose later member is not a pinless master.
// Yes deletes all duplicates found, including pinless masters, not just the pair named in the
// question.
void OfferToDeleteDuplicates(SchematicSheet& sheet) {
  const std::vector<std::size_t> originals = FindOriginals(sheet);
  for (std::size_t i = 0; i < originals.size(); ++i) {
    if (originals[i] == i || IsPinlessMasterInstance(sheet.instances[i])) continue;
    const std::string question = Format("%sDuplicate overlapping components found: %s and %s\n\n...Delete?\n",
                                        sheet.path.empty() ? "" : sheet.path + ": \n",
                                        GetInstName(sheet.instances[originals[i]]), GetInstName(sheet.instances[i]));
    // Nobody to ask: nothing of the user's drawing is deleted, and the netlist holds both.
    const Answer answer = ShowMessage({.text = question,
                                       .kind = MessageKind::kQuestion,
                                       .buttons = MessageButtons::kYesNoCancel,
                                       .safeAnswer = Answer::kNo,
                                       .unaskedNote = "Kept both of them."});
    // The empty message marks an end that the user chose, so there is nothing more to tell them.
    if (answer == Answer::kCancel) throw NetlistError("");
    if (answer == Answer::kYes) DeleteDuplicateInstances(sheet, originals);
    return;
  }
}

template <typename List, typename Item>
void AddOnce(List& list, const Item& item) {
  if (std::ranges::find(list, item) == list.end()) list.push_back(item);
}

void NoteNeeds(const SchSymbolInst& instance, NetlistNeeds& needs, const SheetLineOptions& options) {
  const char letter = NetlistPrefix(instance, options.folder);
  // Having no SPICE letter is what marks an instance as a block, whose sheet must be netlisted as
  // well.
  if (letter == kNoSpiceLetter) AddOnce(needs.blocks, instance.symbol);
  // The cells of the design environment take their models from the project, and a layout's devices none at all.
  const bool cell = IsDesignEnvironmentOn() && !IsLibrarySymbolInstance(instance);
  if (cell && letter == 'X') AddOnce(needs.subcircuits, instance.symbol);
  // Blocks and cell subcircuits are noted before this return because an LVS netlist needs them
  // too; element letters and library files it does without.
  if (options.lvs) return;
  if (!cell) AddOnce(needs.elementLetters, letter);
  if (letter != 'X') return;
  // The attribute that names the library depends on the instance: spiceModel when its value 2 is
  // the subcircuit, modelFile otherwise.
  const int libraryId = IsValue2SubcktInstance(instance) ? AttrIds().spiceModel : AttrIds().modelFile;
  const std::string library = GetInstanceAttrNetlistText(instance, libraryId);
  if (!library.empty()) AddOnce(needs.libraryFiles, library);
}

}  // namespace

void NetlistNeeds::Add(const NetlistNeeds& other) {
  for (const SymbolData* block : other.blocks) AddOnce(blocks, block);
  for (const SymbolData* subcircuit : other.subcircuits) AddOnce(subcircuits, subcircuit);
  for (const std::string& file : other.libraryFiles) AddOnce(libraryFiles, file);
  for (const char letter : other.elementLetters) AddOnce(elementLetters, letter);
}

void NetlistSheet(SchematicSheet& sheet, ExteriorParts exteriorParts, NetlistNeeds& needs, std::string& out,
                  const SheetLineOptions& options) {
  // Names are checked before twins are offered for deletion, so overlapping instances that share a
  // name end in the error without a question.
  CheckNamesAreDistinct(sheet);
  OfferToDeleteDuplicates(sheet);

  FillerNodes fillers(sheet);
  // Taken after the offer, which may have shortened the list. With reverseCompOrder and three
  // instances the indices run 2, 1, 0.
  const std::size_t count = sheet.instances.size();
  for (std::size_t i = 0; i < count; ++i) {
    const SchSymbolInst& instance = sheet.instances[LiveSettings().reverseCompOrder ? count - 1 - i : i];
    // Jumpers and instances without pins give no element line, and so add no needs either.
    if (GetInstanceSymbolPinCount(instance) == 0 || IsJumper(instance)) continue;
    if (exteriorParts == ExteriorParts::kLeftOut && IsExteriorInstance(instance)) continue;
    AppendElementLines(out, sheet, instance, fillers, options);
    NoteNeeds(instance, needs, options);
  }
}

void RequireSaneBusWidth(std::string_view name) {
  // The syntax test comes first, so plain names are never measured for width.
  if (HasBusSyntax(name) && IsBusTooWide(name)) {
    throw NetlistError(Format("Netlist error:  %s has more than %d members", name, kMaxBusWidth));
  }
}

}  // namespace orvane
