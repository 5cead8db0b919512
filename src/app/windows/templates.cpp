// A new kind of window is added here, and its target to the CMakeLists.txt beside this file.
#include "app/windows/templates.h"

#include "databases/lists/stock_view.h"
#include "schematic/editor/dialogs/color_palette_dialog.h"
#include "schematic/editor/schematic_template.h"
#include "symbol/symbol_template.h"
#include "text/netlist/netlist_view.h"
#include "text/netlist/textlib_view.h"
#include "viewer/waveform_template.h"

namespace orvane {

// Collects the templates that MainFrame hands to its document area. A kind left out here has no
// template to be found there, so its New command is not connected.
WindowKinds AllWindowKinds() {
  WindowKinds kinds;
  kinds.templates.push_back(SchematicTemplate());
  kinds.templates.push_back(WaveformTemplate());
  kinds.templates.push_back(SymbolTemplate());
  kinds.templates.push_back(NetlistTemplate());
  // These kinds share one text view and differ only in the kind passed in.
  for (const DocumentKind kind : {DocumentKind::kDiodes, DocumentKind::kMosfets, DocumentKind::kBipolars,
                                  DocumentKind::kJfets, DocumentKind::kPlotDefs})
    kinds.templates.push_back(TextLibraryTemplate(kind));
  for (const PartKind kind : kPartKinds) kinds.templates.push_back(StockTemplate(kind));
  // Maps a document kind to a palette tab. Symbols share the schematic tab, and whatever is not
  // listed falls to the netlist tab, so a new kind needs a case only if that does not suit it.
  kinds.editColors = [](DocumentKind tab) {
    switch (tab) {
      case DocumentKind::kWaveform: return EditColorPalette(PaletteTab::kWaveForm);
      case DocumentKind::kSchematic:
      case DocumentKind::kSymbol: return EditColorPalette(PaletteTab::kSchematic);
      default: return EditColorPalette(PaletteTab::kNetlist);
    }
  };
  return kinds;
}

}  // namespace orvane
