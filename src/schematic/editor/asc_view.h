// The window of a schematic. It shows the sheet and binds the commands; the work is done by its pointer modes, by
// SchematicRuns and by functions over the document.
#pragma once

#include <memory>
#include <string>

#include "schematic/drawing/hit_test.h"
#include "schematic/drawing/sheet_view.h"
#include "schematic/editor/asc_doc.h"
#include "schematic/editor/schematic_runs.h"
#include "schematic/editor/sheet_reports.h"
#include "text/dialogs/sim_command_dialog.h"

namespace orvane {

class ProbeMode;

class CAscView : public SheetView {
 public:
  // Where a context menu was opened, for the commands in it.
  struct RightClick {
    std::string net;  // As the sheet names it; empty beside any net.
    SheetPoint point;
  };

  explicit CAscView(CAscDoc& document);

  CAscDoc& Doc() const { return static_cast<CAscDoc&>(GetDocument()); }
  SchematicRuns& Runs() { return runs_; }
  // Call OnSheetChanged after showing or hiding one.
  SheetReports& Reports() { return reports_; }
  ProbeMode& Probe() const { return *probe_; }
  // Its pages keep what was entered for as long as the window is open.
  CSimCommandDlg& SimCommandDialog() { return simCommandDialog_; }
  const RightClick& LastRightClick() const { return rightClick_; }

  // Ends the tools of all schematic windows, and then starts this one here.
  void StartExclusiveTool(std::shared_ptr<PointerMode> tool);

  // The document calls these.
  void OnSheetChanged();
  void OnBlockContextChanged();

  // By qualified names; an empty one highlights nothing. A net is highlighted in every window that shows it.
  void HighlightPart(const std::string& name);
  static void HighlightNet(const std::string& net);

  // Until the next redraw, shows the values that have no visible window.
  void RevealHiddenAttributes();

  void OnInitialUpdate(const OpenOptions& options) override;
  // Also drops the probe reference and the highlights.
  void ResetMode() override;
  void FindNext(const std::string& text) override;
  bool OnKeyDownFirst(const KeyEvent& event) override;
  bool OnKeyDown(const KeyEvent& event) override;
  // A window that comes to the front takes what another has in hand, and gives it back when it is left.
  void OnActivate(bool active) override;

 private:
  void AddCommands();
  void AddProbeCommands();
  void PlaceDataFlag();

  SheetBox ComputeExtents() const override;
  void DrawContents(SheetPainter& painter) override;
  void OnRightClick(const PointerEvent& event) override;

  std::shared_ptr<ProbeMode> probe_;
  SchematicRuns runs_;
  CSimCommandDlg simCommandDialog_;
  SheetReports reports_;
  RightClick rightClick_;
  std::string searchText_;
  std::string highlightedPart_;
  bool hideDataFlags_ = false;
};

}  // namespace orvane
