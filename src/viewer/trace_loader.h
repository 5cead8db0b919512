// Reads the values of traces from disk for a window: with the progress in the status bar, and a way out of a long read.
#pragma once

#include "viewer/raw_doc.h"

namespace orvane {

class TraceLoader {
 public:
  explicit TraceLoader(CRawDoc& document) : document_(document) {}

  // Reads the variables that are marked as needed. A long read handles events, unless a run is feeding the document.
  bool Load();
  // The read in progress will ask the user whether to stop.
  void RequestAbort() { abortRequested_ = true; }

 private:
  bool ShouldGoOn();

  CRawDoc& document_;
  bool abortRequested_ = false;
};

}  // namespace orvane
