// What documents of one folder offer to folders that cannot include it. Reached with dynamic_cast from Document.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "platform/document.h"

namespace orvane {

// A waveform document, as a run and other programs see it. A run opens it with OpenReason::kRun, and notices by
// itself when the user closes it.
class WaveformRole {
 public:
  virtual ~WaveformRole() = default;

  // `source` is the schematic or netlist whose results these are. The waveform view leaves Run, Halt and the other
  // commands of a run to the source's view, through CommandMap::Forward. `live`: the run is still writing the file.
  // `inputs`: the files that the run read, as far as they are known, over which nothing made of its results is written.
  virtual void LinkToRun(DocumentRef<> source, bool live, std::span<const std::string> inputs) = 0;
  // A plot has begun, or the file was rewritten: forget the steps and read what the file holds so far.
  virtual bool OnRawHeaderWritten(const std::string& rawPath) = 0;
  // `count` more records in the layout of the file. False when there is no memory for them.
  virtual bool OnNewPoints(std::span<const std::byte> records, std::int64_t count) = 0;
  virtual void OnPlotRestart(bool autorange, bool discardValues) = 0;
  // The time axis is to reach at least this far; 0 withdraws that.
  virtual void SetLiveTimeRange(double time) = 0;
  virtual void AddStep(const std::string& description) = 0;
  // After a run that the window followed to its end, and when it stops following: reread the flags, redraw all.
  virtual void RefreshViews() = 0;
  // After a run that it did not follow.
  virtual bool ReopenRawFile(const std::string& rawPath) = 0;

  virtual std::int64_t PointCount() const = 0;
  virtual bool IsStepped() const = 0;
  virtual void OnVisibleTraces() = 0;
  // Plots the variable or expression in the active pane.
  virtual bool ProbeTraceName(const std::string& name) = 0;
};

// A schematic document, for other programs that point at an object of its hierarchy.
class HierarchyRole {
 public:
  virtual ~HierarchyRole() = default;

  // Opens the sheet of a block instance. Null when there is none.
  virtual HierarchyRole* DescendIntoInstance(const std::string& instance) = 0;
  virtual void SetViewMessage(const std::string& text) = 0;
  // Marks the object with this instance path ("X1:X2:R5"), if it lies on this sheet; empty: none.
  virtual void SetCrossProbeText(const std::string& instancePath) = 0;
};

// A symbol document, as the schematic that opens it sees it.
class SymbolRole {
 public:
  virtual ~SymbolRole() = default;

  // The folder of the schematic: where the symbol's own sheet is looked for first.
  virtual void SetSearchDirectory(const std::string& folder) = 0;
};

}  // namespace orvane
