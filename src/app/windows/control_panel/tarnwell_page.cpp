// The page of the design environment: how its cells are netlisted, its layout-versus-schematic netlists, the list of
// attribute names, and layout cross-probing.

#include "app/batch/design_environment.h"
#include "app/windows/control_panel/pages.h"
#include "foundation/files.h"
#include "foundation/messages.h"
#include "platform/text_report.h"
#include "platform/workspace.h"
#include "schematic/attributes/attr_help.h"
#include "schematic/attributes/attr_registry.h"
#include "schematic/attributes/design_environment.h"
#include "schematic/editor/asc_doc.h"
#include "schematic/editor/asc_view.h"

namespace orvane {

bool IsTarnwellPageShown() { return LiveDesignProject().mode != DesignEnvironmentMode::kOff; }

void ShowAttributeInventory() {
  ShowTextReport({.title = "Attribute Inventory", .text = WriteAttributeInventory(AttrRegistry())});
}

// Most values here go through the page's edits, but cross-probing works on the live settings
// directly and so needs its own flag and handler.
void BuildTarnwellPage(SettingsPage& page) {
  Form& form = page.form;
  Form& netlist = form.Group("Tarnwell Netlist Options");
  // Index 1 is hspice; whatever else is stored shows as PSpice, and every other index stores
  // PSpice.
  netlist.Choice(
      "Library:", {"PSpice", "hspice"},
      page.Edit(
          &Settings::tarnwellLibrarySyntax,
          [](TarnwellLibrarySyntax syntax) { return syntax == TarnwellLibrarySyntax::kHspice ? 1 : 0; },
          [](int index) { return index == 1 ? TarnwellLibrarySyntax::kHspice : TarnwellLibrarySyntax::kPspice; }));
  // These two pointers are kept because the netlist buttons below read the checks before the page
  // is accepted.
  bool* allowShrink = page.Edit(&Settings::allowShrink);
  bool* suppressWarnings = page.Edit(&Settings::suppressNetlistWarnings);
  netlist.Check("Allow Shrink", allowShrink);
  netlist.Check("Suppress Netlist Warnings", suppressWarnings);
  form.Button("Attribute Inventory", ShowAttributeInventory);

  // The buttons act at once, on the one schematic that is open, with the two checks as they stand.
  Form& lvs = form.Group("LVS Netlist Generation").Row();
  for (const auto& [text, flavour] :
       {std::pair{"Dracula", LvsFlavour::kDracula}, {"Assura", LvsFlavour::kAssura}, {"Z.R.T.", LvsFlavour::kZrt}}) {
    // The flavour is copied into each handler, since the loop's bindings are gone by the time a
    // button is pressed.
    lvs.Button(text, [=, flavour = flavour] {
      // The netlister is to see the checks as they stand, so they go into the live settings before
      // it runs. They stay there even if the count of schematics then stops the command.
      LiveSettings().allowShrink = *allowShrink;
      LiveSettings().suppressNetlistWarnings = *suppressWarnings;
      const std::vector<CAscDoc*> schematics = TheWorkspace().DocumentsOfType<CAscDoc>();
      // None and several are refused alike, so front() below has exactly one document to return.
      if (schematics.size() != 1) {
        MsgBoxF("There must be exactly one schematic open when you execute this command.");
        return;
      }
      schematics.front()->AscView().Runs().NetlistForLvs(flavour);
    });
  }

  // Applied at once, and kept by a reset.
  auto crossProbing = std::make_shared<bool>(!LiveSettings().layoutCrossProbeHelper.empty());
  // The check gets a bare pointer to the flag; the copy of the shared pointer in the handler keeps
  // the flag alive after this function returns.
  FormField& probe = form.Check("Enable Layout Xprobing", crossProbing.get());
  probe.OnChange([crossProbing, &form] {
    std::string& helper = LiveSettings().layoutCrossProbeHelper;
    // There is no separate setting for on and off: an empty helper path means that cross-probing
    // is off.
    if (!*crossProbing) {
      helper.clear();
      return;
    }
    helper = CrossProbeHelperPath();
    if (!FileExists(helper)) {
      MsgBoxF("Could not file executable for Layout Cross-probing:\n\n  %s", helper);
      *crossProbing = false;
      // The flag was changed from code and not by a click, so the form has to be refreshed to show
      // the tick gone.
      form.Refresh();
    }
  });

  // True is the first choice here, so the conversion runs against the usual order: true gives
  // index 0, false index 1.
  form.Radios("Binary KVD Method", {"Internal Routines", "RILOUT.EXE"},
              page.Edit(
                  &Settings::binarySchematicInternal, [](bool internal) { return internal ? 0 : 1; },
                  [](int index) { return index == 0; }));
  page.onReset = [](Settings& values) { values.binarySchematicInternal = true; };
}

}  // namespace orvane
