/*
 * Tells from a path's name alone which kind of document it holds, using one table with a row for
 * each kind. The number of a DocumentKind is the index of its row, so InfoOf and DocumentKindOf
 * convert between the two by plain arithmetic, and a row out of place would give wrong answers
 * without an error. FileTypeIndex goes on from the kind to the coarser group.
 */
#include "platform/file_types.h"

#include <algorithm>

#include "foundation/paths.h"
#include "foundation/text.h"

namespace orvane {
namespace {

// In the order of DocumentKind.
constexpr DocumentKindInfo kKinds[] = {
    {FileType::kSchematic, ".asc .sch", "ASCII Schematic Files(*.asc)", "Draft", "schematic"},
    {FileType::kNetlist, ".cir .net .sp", "ASCII Netlist Deck(*.cir)", "Untitled", "netlist"},
    {FileType::kWaveform, ".raw .fra .fft .imp", "Waveform Files(*.raw)", "Untitled", "waveform"},
    {FileType::kDatabase, ".cap", "Capacitor Files(*.cap)", "Capacitor", "capacitor"},
    {FileType::kDatabase, ".dio", "Diode Files(*.dio)", "Diode", "diode"},
    {FileType::kDatabase, ".ind", "Inductor Files(*.ind)", "Inductor", "inductor"},
    {FileType::kDatabase, ".mos", "Mosfet Files(*.mos)", "Mosfet", "library"},
    {FileType::kDatabase, ".bjt", "Bipolar Files(*.bjt)", "Bipolar", "library"},
    {FileType::kDatabase, ".jft", "JFET Files(*.jft)", "JFET", "library"},
    {FileType::kDatabase, ".res", "Resistor Files(*.res)", "Resistor", "resistor"},
    {FileType::kSymbol, ".asy .sym", "Schematic Symbol Files(*.asy)", "Untitled", "symbol"},
    {FileType::kPlotDefs, ".defs", "Plotting Definitions(plot.defs)", "PlotDefs", "netlist"},
    {FileType::kDatabase, ".bead", "Ferrite Bead Files(*.bead)", "FerriteBead", "library"},
};

bool HasOneOf(std::string_view path, std::string_view extensions) {
  return std::ranges::any_of(SplitWords(extensions), [&](std::string_view one) { return HasExtension(path, one); });
}

}  // namespace

// No range check: the kind must have a row.
const DocumentKindInfo& InfoOf(DocumentKind kind) { return kKinds[static_cast<int>(kind)]; }

std::string DefaultExtension(DocumentKind kind) { return std::string(SplitWords(InfoOf(kind).extensions).front()); }

// The first row with a fitting extension wins: "amp.net" fits row 1, so the result is the kind
// numbered 1.
std::optional<DocumentKind> DocumentKindOf(std::string_view path) {
  const auto* info = std::ranges::find_if(kKinds, [&](const auto& kind) { return HasOneOf(path, kind.extensions); });
  if (info == std::end(kKinds)) return std::nullopt;
  // Of the files ending in .defs, just plot.defs counts, in upper or lower case; "my.defs" has no
  // kind.
  if (info->type == FileType::kPlotDefs && !EqualsNoCase(FileNameOf(path), "plot.defs")) return std::nullopt;
  return static_cast<DocumentKind>(info - kKinds);
}

// Several kinds share a group: "x.dio" is found in row 4 and gives kDatabase.
FileType FileTypeIndex(std::string_view path) {
  const auto kind = DocumentKindOf(path);
  return kind ? InfoOf(*kind).type : FileType::kUnknown;
}

bool IsShellDocument(std::string_view path) { return HasOneOf(path, ".wav .mp3 .pdf .bmp .jpg"); }

}  // namespace orvane
