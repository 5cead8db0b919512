// The simulations of one schematic window: its netlist file, its run controller and the results that it shows.
#pragma once

#include "schematic/files/lvs_netlist_file.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "launch/control/run_controller.h"
#include "viewer/raw_doc.h"

namespace orvane {

class CAscDoc;
class CAscView;

// A block's window has no runs of its own: it starts, steers and shows those of its top sheet.
class SchematicRuns : private RunHost {
 public:
  // Adds the commands of a run to the view's.
  explicit SchematicRuns(CAscView& view);

  RunController& Controller() { return controller_; }
  void Run();

  // Each of these is the top sheet's, and null when there is none.
  CRawDoc* LinkedWaveform() const;
  CRawDoc* PlottableWaveform() const;  // Only while it has points and is not busy reading.
  std::shared_ptr<CRawData> OperatingPoint() const;
  CSaveTracesDlg* SaveTracesDialog() const;

  // Writes the netlist of the sheet for the layout-versus-schematic checker of the flavour, beside the schematic, and
  // shows it. Numbers are written with "u" for micro meanwhile.
  void NetlistForLvs(LvsFlavour flavour);

  void OnBlockContextChanged();
  void OnPathChanged();
  void OnDocumentClosed();

 private:
  CAscDoc& Doc() const;
  SchematicRuns* TopRuns() const;
  void AddCommands();
  std::optional<std::string> WriteNetlistFile();
  bool NeverSaved() const;
  std::string DraftNetlistPath();
  void ShowNetlist();
  void DeleteNetlistFile();
  void ShowOperatingPoint(std::shared_ptr<CRawData> data);
  void LoadOperatingPointOfRun();

  std::optional<std::string> PrepareNetlist() override;
  void PrepareRequest(RunRequest& request) override;
  void ShowErrorLog() override;
  void OnResultsDropped() override;
  void OnWaveformLoaded(Document& waveform) override;
  void OnRunFinished(const RunResult& result) override;

  CAscView& view_;
  RunController controller_;
  std::string writtenNetlist_;  // The only netlist file that is this window's to delete.
  std::vector<std::string> netlistMadeFrom_;  // The sheets and symbols that it was made from, which its runs read.
  std::string draftFolder_;     // Of a sheet that was never saved: its netlist and results, while the window lasts.
  std::shared_ptr<CRawData> operatingPoint_;
  bool seeksSteadyState_ = false;
};

}  // namespace orvane
