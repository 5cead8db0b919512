// The document of a waveform file. A run feeds it through WaveformRole, and a schematic probes into it.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/document_roles.h"
#include "viewer/trace_probe.h"
#include "waveform/rawdata/raw_data.h"
#include "waveform/rawdata/step_list.h"

namespace orvane {

class CRawView;

// What the document that a waveform window is linked to may offer it.
class WaveformSource {
 public:
  virtual ~WaveformSource() = default;

  // Called whenever the file has been read anew: the place for RenamePinCurrents.
  virtual void NamePinCurrents(CRawData& data) = 0;
  // Highlights the net of a voltage or the part of a current. Any other text, or none, highlights nothing.
  virtual void HighlightTraceSource(const std::string& /*trace*/) {}
};

// The text that stands in for a plot of a file with only one point.
std::string FormatOnePointReport(const CRawData& data);

class CRawDoc : public Document, public WaveformRole {
 public:
  // There is a data set from the opening on, but every rereading replaces it.
  CRawData& Data() const { return *data_; }
  const std::shared_ptr<CRawData>& SharedData() const { return data_; }
  // Without names when the data are not stepped, or their log is missing.
  const StepList& Steps() const { return steps_; }
  std::string LogFilePath() const;
  // The schematic or netlist whose results these are, or null.
  Document* Source() const { return source_.Get(); }
  // A run is writing the file.
  bool IsLive() const { return live_; }
  // The path by which the run of these results read the file at `path`, if it read it.
  std::optional<std::string> InputAt(const std::string& path) const;

  // While values are read from disk, events are handled, but the data set and the window's panes must be left alone.
  bool IsLoading() const { return data_->IsLoading(); }

  // Plots what FindProbeTrace finds in the active pane; the second time in a row, alone. False when there is nothing.
  bool ProbeTrace(const ProbeTarget& target, bool remove);
  // Offers, as the settings say, to delete the file when the window closes.
  void MarkAsFftResult() { isFftResult_ = true; }

  bool OnOpen(const std::string& path) override;
  bool CanSave() const override { return false; }
  bool SaveModified() override;
  void OnClose() override;

  void LinkToRun(DocumentRef<> source, bool live, std::span<const std::string> inputs) override;
  bool OnRawHeaderWritten(const std::string& rawPath) override;
  bool OnNewPoints(std::span<const std::byte> records, std::int64_t count) override;
  void OnPlotRestart(bool autorange, bool discardValues) override;
  void SetLiveTimeRange(double time) override;
  void AddStep(const std::string& description) override { ParseStepLine(steps_, description); }
  void RefreshViews() override;
  bool ReopenRawFile(const std::string& rawPath) override;
  std::int64_t PointCount() const override { return static_cast<std::int64_t>(data_->PointCount()); }
  bool IsStepped() const override { return data_->Flags().stepped; }
  void OnVisibleTraces() override;
  bool ProbeTraceName(const std::string& name) override;

 private:
  CRawView& RawView() const;
  // The data set stays as it was when the file cannot be read.
  bool ReadFile(const std::string& path, bool growing);
  void ReadSteps();
  void NamePinCurrents();

  std::shared_ptr<CRawData> data_;
  StepList steps_;
  DocumentRef<> source_;
  bool live_ = false;
  std::vector<std::string> runInputs_;
  bool isFftResult_ = false;
};

}  // namespace orvane
